// SPDX-License-Identifier: GPL-3.0-or-later
// The journal leaning on one host: it serves both native hosts, so the check must refuse it.
#include "host/window/sdl_host.h"
