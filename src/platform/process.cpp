// SPDX-License-Identifier: GPL-3.0-or-later
// Process services: the command line, Halt, UpCase and the counted heap blocks.
#include <algorithm>
#include <cstdio>

#include "platform/machine.h"
#include "platform/system.h"

namespace platform {

int ParamCount()
{
    return static_cast<int>(Pc().process.params.size());
}

std::string ParamStr(int i)
{
    const auto& params = Pc().process.params;
    if (i == 0) return "GTN";
    if (i < 0 || i > static_cast<int>(params.size())) return "";
    return params[static_cast<size_t>(i - 1)];
}

void Halt(int code)
{
    std::fflush(stdout);
    throw ProgramExit{code, true};
}

uint8_t UpCase(uint8_t ch)
{
    return ch >= 'a' && ch <= 'z' ? static_cast<uint8_t>(ch - 32) : ch;
}

// The heap hands out whole 8-byte granules, as the PC's did, zeroed, so even
// a block of size 0 (the ImageSize of a box too large to capture) holds the
// header of an empty image and PutImage of it draws nothing.
constexpr uint64_t HeapGranuleBytes = 8;

void* GetMem(uint32_t size)
{
    ++Pc().process.live_blocks;
    const uint64_t granules =
        std::max<uint64_t>(1, (size + HeapGranuleBytes - 1) / HeapGranuleBytes);
    return new uint8_t[granules * HeapGranuleBytes]();
}

// The size is the caller's promise, as on the PC; the block knows its own.
void FreeMem(void* block, uint32_t /*size*/)
{
    if (block == nullptr) return;
    --Pc().process.live_blocks;
    delete[] static_cast<uint8_t*>(block);
}

int LiveHeapBlocks()
{
    return Pc().process.live_blocks;
}

}  // namespace platform
