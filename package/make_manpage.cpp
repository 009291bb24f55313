// SPDX-License-Identifier: GPL-3.0-or-later
// Fills the manual page's template with what --help says: the usage line and the machine options.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "host/options.h"

namespace {

// Escapes what troff would take for its own: backslashes and leading dots or quotes, and
// hyphens, which must stay minus signs so that the options can be searched and pasted.
std::string Troff(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

std::string OptionsSection()
{
    std::string out;
    for (const host::OptionHelp& o : host::MachineOptionHelp()) {
        const std::string_view usage = o.usage;
        const size_t eq = usage.find('=');
        out += ".TP\n";
        if (eq == std::string_view::npos)
            out += "\\fB" + Troff(usage) + "\\fR\n";
        else
            out += "\\fB" + Troff(usage.substr(0, eq + 1)) + "\\fI" + Troff(usage.substr(eq + 1)) +
                   "\\fR\n";
        out += Troff(o.text) + "\n";
    }
    return out;
}

void Replace(std::string& text, const std::string& key, const std::string& value)
{
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: make_manpage TEMPLATE VERSION OUT\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream page;
    page << in.rdbuf();
    if (!in) {
        std::cerr << "make_manpage: cannot read " << argv[1] << '\n';
        return 1;
    }
    std::string text = page.str();
    Replace(text, "@VERSION@", argv[2]);
    Replace(text, "@MACHINE_OPTIONS@\n", OptionsSection());
    std::ofstream out(argv[3]);
    out << text;
    out.close();
    if (!out) {
        std::cerr << "make_manpage: cannot write " << argv[3] << '\n';
        return 1;
    }
    return 0;
}
