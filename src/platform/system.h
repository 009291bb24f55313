// SPDX-License-Identifier: GPL-3.0-or-later
// Process services: parameters, exit, random numbers, heap blocks.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The number of command-line parameters the system was given.
int ParamCount();
// Parameter i (1-based); 0 gives the program's name; out of range gives "".
std::string ParamStr(int i);

// Ends the program with an exit code, unwinding to main (or to a test).
[[noreturn]] void Halt(int code = 0);

// Seeds the generator from the time of day (hours, minutes, seconds, hundredths).
void Randomize();
// A uniform value in 0..n-1; 0 when n is 0.
uint16_t Random(uint16_t n);

// a-z become capitals; every other code is returned unchanged.
uint8_t UpCase(uint8_t ch);

// Heap blocks, counted so that a test can see that everything was released.
void* GetMem(uint32_t size);
void FreeMem(void* block, uint32_t size);
int LiveHeapBlocks();

// An owned heap block (a captured image, say) that frees itself.
class Image {
   public:
    Image() = default;
    explicit Image(uint32_t size) : data_(static_cast<uint8_t*>(GetMem(size))), size_(size) {}
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    Image(Image&& other) noexcept : data_(other.data_), size_(other.size_)
    {
        other.data_ = nullptr;
        other.size_ = 0;
    }
    Image& operator=(Image&& other) noexcept
    {
        if (this != &other) {
            Release();
            data_ = other.data_;
            size_ = other.size_;
            other.data_ = nullptr;
            other.size_ = 0;
        }
        return *this;
    }
    ~Image() { Release(); }

    // Frees the block now; the image is empty afterwards.
    void Release()
    {
        if (data_ != nullptr) FreeMem(data_, size_);
        data_ = nullptr;
        size_ = 0;
    }
    uint8_t* Data() { return data_; }
    const uint8_t* Data() const { return data_; }
    uint32_t Size() const { return size_; }
    bool Empty() const { return data_ == nullptr; }

   private:
    uint8_t* data_ = nullptr;
    uint32_t size_ = 0;
};

}  // namespace platform
