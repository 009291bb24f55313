// Writes the suite's icon as PNGs at the sizes desktop menus use: DIR/NxN/NAME.png.
#include <cstdio>
#include <filesystem>
#include <string>

#include "host/headless/png_file.h"
#include "host/icon.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icons DIR NAME\n");
        return 2;
    }
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const std::string n = std::to_string(size);
        const std::filesystem::path dir = std::filesystem::path(argv[1]) / (n + "x" + n);
        std::filesystem::create_directories(dir);
        const std::string path = (dir / (std::string(argv[2]) + ".png")).string();
        if (!host::WritePng(host::DrawIcon(size), path)) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
