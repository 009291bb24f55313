// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the suite's icon as PNGs: at the sizes desktop menus use, DIR/NxN/NAME.png, or, with
// --page, at the sizes an installed web page wants, DIR/icon-N.png.
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "host/headless/png_file.h"
#include "host/icon.h"

namespace {

bool Write(int size, const std::filesystem::path& path)
{
    std::filesystem::create_directories(path.parent_path());
    if (host::WritePng(host::DrawIcon(size), path.string())) return true;
    std::fprintf(stderr, "make_icons: cannot write %s\n", path.string().c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string_view(argv[1]) == "--page") {
        for (int size : {192, 512})
            if (!Write(size,
                       std::filesystem::path(argv[2]) / ("icon-" + std::to_string(size) + ".png")))
                return 1;
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icons DIR NAME | make_icons --page DIR\n");
        return 2;
    }
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const std::string n = std::to_string(size);
        if (!Write(size, std::filesystem::path(argv[1]) / (n + "x" + n) /
                             (std::string(argv[2]) + ".png")))
            return 1;
    }
    return 0;
}
