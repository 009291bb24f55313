// SPDX-License-Identifier: GPL-3.0-or-later
// The wanted-key channel from the program to the host.
#include "platform/wanted_keys.h"

#include "platform/host.h"
#include "platform/machine.h"

namespace platform {

void WantKeys(std::span<const WantedKey> keys)
{
    if (Host* host = Pc().host) host->KeysWanted(keys);
}

std::string WantedKeysLine(std::span<const WantedKey> keys)
{
    std::string line;
    for (const WantedKey& k : keys) {
        if (!line.empty()) line += "; ";
        line.append(k.key).append("|").append(k.cap).append("|").append(k.does);
    }
    return line;
}

}  // namespace platform
