// SPDX-License-Identifier: GPL-3.0-or-later
// A drawing that wrongly reaches up to the shell: the layer check must refuse it.
#include "shell/title.h"
