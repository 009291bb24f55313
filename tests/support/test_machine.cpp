// SPDX-License-Identifier: GPL-3.0-or-later
// The headless test machine and the scripted child.
#include "support/test_machine.h"

#include <stdexcept>

#include "host/bios_keys.h"
#include "platform/system.h"

namespace testing_support {
namespace {

// Runs program code on the one global machine and lets a test type at it and read back what it
// did. Constructing a TestMachine resets that machine onto host_, so it has to exist before keys
// are queued or Run is called. Every Then overload ends in Append on the host's script, which
// keeps the keys in call order. Screen queries read the video state as it stands at the call,
// while notes and frames come from what the host gathered over time.
host::ScriptStep KeyStep(platform::BiosKey key)
{
    host::ScriptStep step;
    step.key = key;
    return step;
}

}  // namespace

namespace Key {
// A const at namespace scope is private to its file by default; the extern declaration in the
// header is what lets tests link to these.
const platform::BiosKey Esc = host::KeyFor(host::PcKey::Esc);
const platform::BiosKey Enter = host::KeyFor(host::PcKey::Enter);
const platform::BiosKey Space = host::KeyFor(host::PcKey::Space);
const platform::BiosKey Backspace = host::KeyFor(host::PcKey::Backspace);
const platform::BiosKey Tab = host::KeyFor(host::PcKey::Tab);
const platform::BiosKey Up = host::KeyFor(host::PcKey::Up);
const platform::BiosKey Down = host::KeyFor(host::PcKey::Down);
const platform::BiosKey Left = host::KeyFor(host::PcKey::Left);
const platform::BiosKey Right = host::KeyFor(host::PcKey::Right);
const platform::BiosKey Home = host::KeyFor(host::PcKey::Home);
const platform::BiosKey End = host::KeyFor(host::PcKey::End);
const platform::BiosKey PgUp = host::KeyFor(host::PcKey::PgUp);
const platform::BiosKey PgDn = host::KeyFor(host::PcKey::PgDn);
const platform::BiosKey Ins = host::KeyFor(host::PcKey::Ins);
const platform::BiosKey Del = host::KeyFor(host::PcKey::Del);
const platform::BiosKey F1 = host::KeyFor(host::PcKey::F1);
const platform::BiosKey F2 = host::KeyFor(host::PcKey::F2);
const platform::BiosKey F3 = host::KeyFor(host::PcKey::F3);
const platform::BiosKey F4 = host::KeyFor(host::PcKey::F4);
const platform::BiosKey F5 = host::KeyFor(host::PcKey::F5);
const platform::BiosKey F6 = host::KeyFor(host::PcKey::F6);
const platform::BiosKey F7 = host::KeyFor(host::PcKey::F7);
const platform::BiosKey F8 = host::KeyFor(host::PcKey::F8);
const platform::BiosKey F9 = host::KeyFor(host::PcKey::F9);
const platform::BiosKey F10 = host::KeyFor(host::PcKey::F10);
}  // namespace Key

TestMachine::TestMachine(platform::Display display, std::vector<std::string> params,
                         uint64_t start_time_of_day_us, host::HeadlessConfig config)
    : host_(std::move(config))
{
    platform::ResetMachine(display, &host_);
    platform::Pc().clock.start_time_of_day_us = start_time_of_day_us;
    platform::Pc().process.params = std::move(params);
}

TestMachine::~TestMachine()
{
    // Runs before host_ is destroyed, so the global machine is not left holding the address of a
    // dead host.
    platform::ResetMachine(platform::Display::Vga, nullptr);
}

int TestMachine::Run(const std::function<void()>& program)
{
    try {
        program();
        return 0;
    } catch (const platform::ProgramExit& e) {
        // ProgramExit carries the exit code out of the program; any other exception passes through
        // to the test.
        return e.code;
    }
}

std::vector<Note> TestMachine::Notes() const
{
    constexpr double TickUs = 65536.0 * 1e6 / platform::PitClockHz;
    std::vector<Note> notes;
    const auto& log = host_.SpeakerLog();
    for (size_t i = 0; i < log.size(); ++i) {
        // The last tone has no next event, so it runs up to the host's current time and grows if
        // Notes is called later.
        const uint64_t end = i + 1 < log.size() ? log[i + 1].micros : host_.Now();
        Note n;
        n.hz = log[i].hz;
        n.micros = end - log[i].micros;
        // Adding 0.5 before the cast rounds to the nearest tick of about 54925 microseconds: 80000
        // gives 1.96 and so 1, 90000 gives 2.14 and so 2.
        n.ticks = static_cast<uint32_t>(static_cast<double>(n.micros) / TickUs + 0.5);
        notes.push_back(n);
    }
    return notes;
}

int TestMachine::LiveHeapBlocks() const
{
    return platform::LiveHeapBlocks();
}

namespace {
int Columns(const platform::Video& v)
{
    // Text modes 0 and 1 are the 40-column ones.
    return v.text_mode <= 1 ? 40 : 80;
}
}  // namespace

std::string TestMachine::TextRow(int row) const
{
    const platform::Video& v = platform::Pc().video;
    std::string text;
    for (int col = 1; col <= Columns(v); ++col) text += static_cast<char>(CharAt(col, row));
    return text;
}

uint8_t TestMachine::CharAt(int col, int row) const
{
    const platform::Video& v = platform::Pc().video;
    // A cell is two bytes, character then attribute: column 3 of row 2 on an 80-column screen is
    // (80 + 2) * 2 = byte 164, with its attribute at 165.
    return v.text_memory[static_cast<size_t>(((row - 1) * Columns(v) + col - 1) * 2)];
}

uint8_t TestMachine::AttrAt(int col, int row) const
{
    const platform::Video& v = platform::Pc().video;
    return v.text_memory[static_cast<size_t>(((row - 1) * Columns(v) + col - 1) * 2 + 1)];
}

uint8_t TestMachine::PixelAt(int x, int y) const
{
    const platform::Video& v = platform::Pc().video;
    // Without the check, x equal to the width would quietly read the first pixel of the next row.
    if (x < 0 || y < 0 || x >= v.width || y >= v.height) throw std::out_of_range("pixel");
    return v.pixels[static_cast<size_t>(y * v.width + x)];
}

uint32_t Frame::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height)
        throw std::out_of_range("frame pixel");
    return picture.pixels[static_cast<size_t>(y * picture.width + x)];
}

void TestMachine::RecordFrames()
{
    host_.OnFrame([this](uint64_t micros, const host::ScreenImage& picture) {
        frames_.push_back({micros, picture});
    });
}

uint32_t TestMachine::ColourOf(uint8_t index) const
{
    return host::GraphicsColour(platform::Pc().video, host::Phosphor::White, index);
}

Child& Child::Then(platform::BiosKey key)
{
    pc_.Host().Append({KeyStep(key)});
    return *this;
}

Child& Child::Then(char ch)
{
    const auto key = host::CharKey(ch);
    if (!key) throw std::invalid_argument(std::string("no key types '") + ch + "'");
    return Then(*key);
}

Child& Child::Then(const std::string& tokens)
{
    std::string error;
    auto steps = host::ParseKeyScript(tokens, error);
    // Thrown before Append, so a script with one bad token queues none of its keys.
    if (!steps) throw std::invalid_argument(error);
    pc_.Host().Append(std::move(*steps));
    return *this;
}

Child& Child::Then(std::function<std::vector<platform::BiosKey>()> decide)
{
    host::ScriptStep step;
    step.kind = host::ScriptStep::Kind::Later;
    // decide runs when this step is called, not here, so whatever it captures by reference must
    // still be alive then.
    step.later = [decide = std::move(decide)] {
        std::vector<host::ScriptStep> steps;
        for (platform::BiosKey key : decide()) steps.push_back(KeyStep(key));
        return steps;
    };
    pc_.Host().Append({std::move(step)});
    return *this;
}

Child& Child::Then(std::function<platform::BiosKey()> decide)
{
    return Then(std::function<std::vector<platform::BiosKey>()>(
        [decide = std::move(decide)] { return std::vector<platform::BiosKey>{decide()}; }));
}

}  // namespace testing_support
