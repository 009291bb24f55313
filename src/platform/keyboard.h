// SPDX-License-Identifier: GPL-3.0-or-later
// The BIOS key buffer as the hosts fill it.
#pragma once

#include "platform/machine.h"

namespace platform {

// Types a key into the BIOS buffer; false (and the key dropped) when 15 keys wait already.
bool PushKey(BiosKey key);

// True when no key waits in the buffer.
bool KeyBufferEmpty(const Machine& m);

}  // namespace platform
