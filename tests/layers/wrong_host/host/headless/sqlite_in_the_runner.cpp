// SPDX-License-Identifier: GPL-3.0-or-later
// SQLite used outside the journal's folder: the check must refuse it.
#include <sqlite3.h>
