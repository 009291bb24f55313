// SPDX-License-Identifier: GPL-3.0-or-later
// Code page 437 characters as Unicode, for the text captures.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// The UTF-8 form of one code page 437 character (control codes as their pictographs).
std::string Cp437ToUtf8(uint8_t code);

}  // namespace host
