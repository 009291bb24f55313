// SPDX-License-Identifier: GPL-3.0-or-later
// The page reaching for the native journal: its build has no SQLite, and the check must say so.
#include "host/journal/journal.h"
