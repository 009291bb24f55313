// SPDX-License-Identifier: GPL-3.0-or-later
// The one emulated PC, its power-on state and its video mode switch.
#include "platform/machine.h"

#include "platform/host.h"
#include "platform/round_report.h"

namespace platform {

// Holds the state of the whole machine and changes it in bulk: ResetMachine attaches the host and
// restores power-on values, SetVideoHardware switches modes, and PollHost and NowMicros pass
// requests on to the host. The host may be null; then nothing is polled and time reads 0.
Machine ThePc;

void ResetMachine(Display display, Host* host)
{
    Machine& m = Pc();
    const bool mono = display == Display::Hercules || display == Display::Mda;
    m.display = display;
    m.host = host;
    // The serial goes on counting through a reset, so a host that presented the screen of a run
    // before (a kiosk starting the program again) sees the new one as changed.
    const uint64_t serial = m.video.serial;
    m.video = Video{};
    m.video.serial = serial + 1;
    m.video.text_mode = mono ? 7 : 3;
    for (size_t i = 0; i < m.video.text_memory.size(); i += 2) {
        m.video.text_memory[i] = ' ';
        m.video.text_memory[i + 1] = 0x07;
    }
    m.console = Console{};
    m.keyboard = Keyboard{};
    m.speaker = Speaker{};
    m.clock = Clock{};
    m.process = Process{};
    ResetReports();
    m.bgi = BgiState{};
}

void SetVideoHardware(VideoKind kind, uint8_t text_mode)
{
    Machine& m = Pc();
    Video& v = m.video;
    v.kind = kind;
    v.changed_once = true;
    v.cursor_col = 0;
    v.cursor_row = 0;
    // The graphics cases leave text_mode and text_memory alone, so the number of the last text
    // mode survives until a switch back.
    switch (kind) {
        case VideoKind::Text:
            v.text_mode = text_mode;
            for (size_t i = 0; i < v.text_memory.size(); i += 2) {
                v.text_memory[i] = ' ';
                v.text_memory[i + 1] = 0x07;
            }
            break;
        case VideoKind::CgaGraphics:
            v.width = CgaWidth;
            v.height = CgaHeight;
            v.pixels.fill(0);
            break;
        case VideoKind::HercGraphics:
            v.width = HercWidth;
            v.height = HercHeight;
            v.pixels.fill(0);
            break;
    }
    Console& c = m.console;
    // A window that still fits is kept. Going from 80 to 40 columns, a right edge of 79 fails the
    // test and the window becomes columns 0 to 39, rows 0 to 24.
    if (c.win_right >= TextColumns(v) || c.win_bottom >= TextRows(v)) {
        c.win_left = 0;
        c.win_top = 0;
        c.win_right = static_cast<uint8_t>(TextColumns(v) - 1);
        c.win_bottom = static_cast<uint8_t>(TextRows(v) - 1);
    }
    ScreenChanged();
    if (m.host != nullptr) m.host->VideoModeChanged(m);
}

int TextColumns(const Video& v)
{
    if (v.kind != VideoKind::Text) return v.width / 8;
    return v.text_mode <= 1 ? 40 : 80;
}

int TextRows(const Video& v)
{
    // Graphics rows are 8 pixels high and a partial row is dropped: 348 lines give 43 rows.
    return v.kind == VideoKind::Text ? 25 : v.height / 8;
}

void PollHost(Wait why)
{
    Machine& m = Pc();
    // Reports go out before the poll, and only on key waits; a shift-flag query leaves them
    // pending.
    if (why == Wait::KeyPressed || why == Wait::ReadKey) DeliverReports();
    if (m.host != nullptr) m.host->Poll(m, why);
}

uint64_t NowMicros()
{
    Machine& m = Pc();
    return m.host != nullptr ? m.host->Microseconds() : 0;
}

}  // namespace platform
