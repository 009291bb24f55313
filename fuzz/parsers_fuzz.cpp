// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the key-script parser and the machine-option parser take any bytes,
// refuse what is malformed with one printable line, and never crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "host/options.h"

namespace {

// One line of printable text, as a message must be.
bool OneLine(const std::string& error)
{
    if (error.empty()) return false;
    for (const char c : error) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E) return false;
    }
    return true;
}

void Check(bool ok)
{
    if (!ok) std::abort();
}

void FuzzKeyScript(const std::string& script)
{
    std::string error;
    const auto steps = host::ParseKeyScript(script, error);
    if (!steps) {
        Check(OneLine(error));
        return;
    }
    for (const host::ScriptStep& s : *steps) {
        Check(s.count >= 1 && s.count <= 999);
        Check(s.ticks <= 999999999 && s.after_ms <= 999999999);
        Check(s.kind != host::ScriptStep::Kind::Shot ||
              (!s.name.empty() && s.name.find('/') == std::string::npos && s.name[0] != '.'));
    }
}

// The bytes as a command line: arguments split at NUL bytes.
void FuzzOptions(const std::string& text)
{
    std::vector<std::string> args;
    std::string arg;
    for (const char c : text) {
        if (c == '\0') {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += c;
        }
    }
    args.push_back(arg);
    std::string error;
    const auto options = host::ParseOptions(args, error);
    if (!options) {
        Check(OneLine(error));
        return;
    }
    Check(options->scale >= 0 && options->scale <= 16);
    Check(options->volume >= 0 && options->volume <= 100);
    Check(options->max_ticks <= 1000000000);
    Check(options->start_time_of_day_us < 24ull * 3600 * 1000000);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1)
        FuzzOptions(rest);
    else
        FuzzKeyScript(rest);
    return 0;
}
