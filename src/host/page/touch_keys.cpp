// SPDX-License-Identifier: GPL-3.0-or-later
// The keys the screen takes, handed to the page, which shows them as touch buttons.
#include <emscripten.h>

#include <string>

#include "host/page/web_host.h"

// clang-format off

// The set as lines of "key TAB cap TAB does"; touch.js draws a button for each.
EM_JS(void, GtnWantKeys, (const char* list), {
    if (typeof GtnTouch !== 'undefined') GtnTouch.want(UTF8ToString(list));
});

// clang-format on

namespace host {

void WebHost::KeysWanted(std::span<const platform::WantedKey> keys)
{
    std::string list;
    for (const platform::WantedKey& k : keys)
        list.append(k.key).append("\t").append(k.cap).append("\t").append(k.does).append("\n");
    GtnWantKeys(list.c_str());
}

}  // namespace host
