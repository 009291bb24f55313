// SPDX-License-Identifier: GPL-3.0-or-later
// The window reaching into the headless runner's folder: the check must refuse it.
#include "host/headless/headless_host.h"
