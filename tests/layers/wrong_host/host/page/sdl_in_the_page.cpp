// SPDX-License-Identifier: GPL-3.0-or-later
// A window's file put in the page's folder: the page's build has no SDL, and the check must say so.
#include <SDL.h>
