// SPDX-License-Identifier: GPL-3.0-or-later
// The BIOS key buffer: KeyPressed, ReadKey with its extended-key pairs, the shift flags.
#include "platform/keyboard.h"

#include "platform/bios.h"
#include "platform/console.h"

namespace platform {

// Keys travel from the host to the program through a ring buffer: PushKey writes at tail, ReadKey
// takes from head, and equal indices mean empty. A key whose character is 0 takes two ReadKey
// calls, its scan code waiting in the console's pending_scan between them.
bool PushKey(BiosKey key)
{
    Keyboard& k = Pc().keyboard;
    const uint8_t next = static_cast<uint8_t>((k.tail + 1) % KeyBufferSlots);
    // One slot stays free, as a completely full ring would look empty.
    if (next == k.head) return false;  // the PC beeps and forgets it
    k.buffer[k.tail] = key;
    k.tail = next;
    return true;
}

bool KeyBufferEmpty(const Machine& m)
{
    return m.keyboard.head == m.keyboard.tail;
}

bool KeyPressed()
{
    Machine& m = Pc();
    // The second half of an extended key counts as waiting, without polling the host.
    if (m.console.pending_scan >= 0) return true;
    PollHost(Wait::KeyPressed);
    return !KeyBufferEmpty(m);
}

uint8_t ReadKey()
{
    Machine& m = Pc();
    if (m.console.pending_scan >= 0) {
        const auto scan = static_cast<uint8_t>(m.console.pending_scan);
        m.console.pending_scan = -1;
        return scan;
    }
    while (KeyBufferEmpty(m)) PollHost(Wait::ReadKey);
    Keyboard& k = m.keyboard;
    const BiosKey key = k.buffer[k.head];
    k.head = static_cast<uint8_t>((k.head + 1) % KeyBufferSlots);
    if (key.ch == 0) m.console.pending_scan = key.scan;
    return key.ch;
}

void DiscardKeys()
{
    Keyboard& k = Pc().keyboard;
    k.discarding = true;
    while (KeyPressed()) ReadKey();
    k.discarding = false;
}

uint8_t BiosKeyboardFlags()
{
    PollHost(Wait::ShiftFlags);
    return Pc().keyboard.shift_flags;
}

}  // namespace platform
