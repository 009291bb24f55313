// gtn: machine options, then a host, then the program on the emulated PC, then its exit code.
#include <csignal>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "common/display.h"
#include "host/options.h"
#ifdef __EMSCRIPTEN__
#include "host/page/web_host.h"
#else
#include "host/headless/headless_host.h"
#include "host/window/sdl_host.h"
#endif
#include "platform/console.h"
#include "platform/machine.h"
#include "shell/startup.h"

namespace {

uint64_t LocalTimeOfDayMicros()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return ((static_cast<uint64_t>(local.tm_hour) * 60 + local.tm_min) * 60 + local.tm_sec) *
           1000000;
}

// Powers the PC on with a host, runs the program to its end and silences the speaker.
int RunSystem(platform::Host& host, const host::Options& options, uint64_t time_of_day_us)
{
    platform::ResetMachine(options.display, &host);
    platform::Pc().clock.start_time_of_day_us = time_of_day_us;
    platform::Pc().process.params = options.params;
    int code = 0;
    try {
        shell::RunProgram();
    } catch (const platform::ProgramExit& e) {
        code = e.code;
    }
    platform::NoSound();
    return code;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string error;
    const auto options = host::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::cerr << error << '\n';
#ifdef __EMSCRIPTEN__
        host::ShowRefusedAddress(error);
#endif
        return 2;
    }
    if (options->help) {
        std::cout << host::HelpText();
        return 0;
    }
    if (options->version) {
        std::cout << common::ProgramName << ' ' << common::ProgramVersion << '\n';
        return 0;
    }

    int code = 0;
#ifdef __EMSCRIPTEN__
    // The page: its own keys, canvas and audio graph, the local time of day.
    host::WebHost web(*options);
    code = RunSystem(
        web, *options,
        options->start_time_given ? options->start_time_of_day_us : LocalTimeOfDayMicros());
    std::cout.flush();
    web.ShowToTheEnd();
#else
    if (options->headless) {
        auto steps = host::LoadKeyScript(options->keys, error);
        if (!steps) {
            std::cerr << "gtn: " << error << " in --keys (try gtn --help)\n";
            return 2;
        }
        host::HeadlessConfig config{
            options->shots,     options->trace,    options->wav,
            options->max_ticks, options->phosphor, options->frames,
            options->video,     options->colours,  static_cast<float>(options->volume) / 100,
            options->cone};
        config.keep_speaker_log = false;
        host::HeadlessHost headless(config);
        if (headless.OutputLost()) return host::ExitOutputLost;
        headless.Append(std::move(*steps));
        code = RunSystem(headless, *options, options->start_time_of_day_us);
        code = headless.Finish(code);
    } else {
        // The window opens at the first video mode change, so the texts written
        // before it reach standard output even where no window can be opened.
        auto sdl = host::CreateSdlHost(*options);
        try {
            code = RunSystem(
                *sdl, *options,
                options->start_time_given ? options->start_time_of_day_us : LocalTimeOfDayMicros());
        } catch (const host::NoDisplay& e) {
            std::cout.flush();
            std::cerr << "gtn: " << e.what() << "; gtn --headless runs without a display\n";
            return 1;
        }
    }
#endif
    std::cout.flush();
    return code;
}
