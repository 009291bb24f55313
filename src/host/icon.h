// SPDX-License-Identifier: GPL-3.0-or-later
// The suite's icon, drawn at any size: for the window and for the desktop's menus.
#pragma once

#include "host/screen_image.h"

namespace host {

// The icon as a size x size image with alpha (0xAARRGGBB): a yellow domino ball with three
// pips over a cyan gun, on a blue tile with rounded corners, in the CGA's own colours.
ScreenImage DrawIcon(int size);

}  // namespace host
