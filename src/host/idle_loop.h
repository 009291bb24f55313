// SPDX-License-Identifier: GPL-3.0-or-later
// When a waiting program may sleep: once it has gone round its polling loop with nothing new.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace host {

// A program's waiting loop may look at several things in turn (the ticks, a key, the Shift
// keys). The host sleeps once a round of that loop, when a kind of look comes again with
// nothing new since the last: not at each look, or one round would take a tick per look in it.
class IdleLoop {
   public:
    // A poll of kind `why` on the machine `m`; `news` when the program sounded or got a key
    // since the last one (a drawing since then counts too). True when the host should sleep
    // now, until the next thing that could change.
    bool ShouldSleep(platform::Wait why, bool news, const platform::Machine& m)
    {
        if (m.video.serial != serial_) news = true;
        serial_ = m.video.serial;
        const auto bit = static_cast<uint8_t>(1u << static_cast<unsigned>(why));
        if (news || (looked_ & bit) == 0) {
            looked_ = news ? bit : static_cast<uint8_t>(looked_ | bit);
            return false;
        }
        looked_ = 0;
        return true;
    }

   private:
    uint8_t looked_ = 0;   // one bit a kind of poll, since the last news or sleep
    uint64_t serial_ = 0;  // the screen's serial at the last poll
};

}  // namespace host
