// SPDX-License-Identifier: GPL-3.0-or-later
// A shared host file that depends on one host: the check must refuse it.
#include "host/page/page_keys.h"
