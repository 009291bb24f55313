// SPDX-License-Identifier: GPL-3.0-or-later
// An animated PNG written as the run goes: one picture held back at a time, never the whole run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/screen_image.h"

namespace host {

// Streams pictures into an APNG of a fixed size at a fixed frame rate. Each
// picture is scaled to the canvas (nearest pixel) and lasts until the next
// one; only the part that changed since the frame before is stored.
class ApngWriter {
   public:
    ApngWriter(const std::string& path, int width, int height, uint32_t fps);
    ~ApngWriter();
    ApngWriter(const ApngWriter&) = delete;
    ApngWriter& operator=(const ApngWriter&) = delete;

    // False once the file could not be opened or written.
    bool Ok() const { return ok_; }
    // The picture the viewer sees from `micros` of the run on.
    void Add(uint64_t micros, const ScreenImage& picture);
    // Ends the file at `end_us`: the last picture lasts until then. False on a write error.
    bool Finish(uint64_t end_us);

   private:
    uint64_t FrameAt(uint64_t micros) const;
    // Writes the held picture, shown for `frames` frames.
    void WriteHeld(uint64_t frames);
    void WriteFrame(int x, int y, int w, int h, uint16_t frames);
    void WriteChunk(const char* type, const std::vector<uint8_t>& data);
    std::vector<uint8_t> Compress(int x, int y, int w, int h);

    std::unique_ptr<FILE, int (*)(FILE*)> file_;
    bool ok_ = false;
    int width_ = 0;
    int height_ = 0;
    uint32_t fps_ = 60;
    uint32_t frames_written_ = 0;
    uint32_t sequence_ = 0;        // the running number of fcTL and fdAT chunks
    bool holding_ = false;         // a picture waits for the next one to know its length
    uint64_t held_frame_ = 0;      // the frame it starts at
    std::vector<uint32_t> held_;   // its pixels on the canvas
    std::vector<uint32_t> shown_;  // the canvas as the frames written so far leave it
    std::vector<uint32_t> column_map_;  // the picture column each canvas column shows
    int column_map_width_ = -1;         // the picture width the map is for
};

// The canvas for a display's pictures: 720x348 for Hercules, else 640x400,
// where CGA pixels and text dots show at twice their size.
void VideoCanvas(bool hercules, int& width, int& height);

}  // namespace host
