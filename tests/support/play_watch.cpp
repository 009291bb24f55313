// Watching a game play: looks, pixels and images, tones in whole ticks, and the spying host.
#include "support/play_watch.h"

namespace testing_support {

Decide Look(std::function<void()> look)
{
    return [look = std::move(look)] {
        look();
        return Keys{};
    };
}

Decide MarkTones(TestMachine& pc, size_t& mark)
{
    return Look([&pc, &mark] { mark = pc.SpeakerLog().size(); });
}

uint8_t ViewPixel(const TestMachine& pc, int x, int y)
{
    return pc.PixelAt(x + PlayViewLeft, y + PlayViewTop);
}

int ImageWidth(const platform::Image& image)
{
    return image.Data()[0] | image.Data()[1] << 8;
}

int ImageHeight(const platform::Image& image)
{
    return image.Data()[2] | image.Data()[3] << 8;
}

uint8_t ImagePixel(const platform::Image& image, int col, int row)
{
    return image.Data()[4 + row * ImageWidth(image) + col];
}

bool ImageShownAt(const TestMachine& pc, const platform::Image& image, int x, int y, uint8_t under)
{
    if (image.Empty()) return false;
    for (int row = 0; row < ImageHeight(image); ++row)
        for (int col = 0; col < ImageWidth(image); ++col)
            if (ViewPixel(pc, x + col, y + row) != (ImagePixel(image, col, row) ^ under))
                return false;
    return true;
}

std::ostream& operator<<(std::ostream& os, const Tone& t)
{
    return os << '{' << t.hz << ", " << t.ticks << '}';
}

std::vector<Tone> TonesSince(TestMachine& pc, size_t from)
{
    const uint64_t tod = pc.Pc().clock.start_time_of_day_us;
    auto tick = [tod](uint64_t us) { return (tod + us) * platform::PitClockHz / 65536 / 1000000; };
    const auto& log = pc.SpeakerLog();
    std::vector<Tone> tones;
    for (size_t i = from; i < log.size(); ++i) {
        const uint64_t end = i + 1 < log.size() ? log[i + 1].micros : pc.Host().Now();
        const bool blip = tones.empty() && end - log[i].micros < 20000;
        if (!blip) tones.push_back({log[i].hz, tick(end) - tick(log[i].micros)});
    }
    return tones;
}

HostSpy::HostSpy(TestMachine& pc) : pc_(pc)
{
    pc_.Pc().host = this;
}

HostSpy::~HostSpy()
{
    pc_.Pc().host = &pc_.Host();
}

uint64_t HostSpy::Microseconds()
{
    return pc_.Host().Microseconds();
}

void HostSpy::Sleep(uint32_t micros)
{
    if (on_sleep) on_sleep(micros);
    pc_.Host().Sleep(micros);
}

void HostSpy::Poll(platform::Machine& m, platform::Wait why)
{
    if (on_poll) on_poll(why);
    pc_.Host().Poll(m, why);
}

void HostSpy::SpeakerChanged(uint64_t micros, uint16_t hz)
{
    pc_.Host().SpeakerChanged(micros, hz);
    if (on_tone) on_tone(hz);
}

void HostSpy::VideoModeChanged(const platform::Machine& m)
{
    pc_.Host().VideoModeChanged(m);
}

}  // namespace testing_support
