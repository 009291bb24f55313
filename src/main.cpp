// SPDX-License-Identifier: GPL-3.0-or-later
// gtn: machine options, then a host, then the program on the emulated PC, then its exit code.
#include <csignal>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/display.h"
#include "host/options.h"
#ifdef __EMSCRIPTEN__
#include "host/page/web_host.h"
#else
#include "host/headless/headless_host.h"
#include "host/journal/journal.h"
#include "host/journal/report.h"
#include "host/window/sdl_host.h"
#include "host/window/settings.h"
#endif
#include "platform/console.h"
#include "platform/machine.h"
#include "platform/round_report.h"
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

// How one run of the program ended: its exit code, and whether the program ended itself (by
// returning or by Halt) rather than the host ending it.
struct RunEnd {
    int code = 0;
    bool by_program = false;
};

// Powers the PC on with a host, runs the program to its end and silences the speaker.
RunEnd RunSystem(platform::Host& host, const host::Options& options, uint64_t time_of_day_us)
{
    platform::ResetMachine(options.display, &host);
    platform::Pc().clock.start_time_of_day_us = time_of_day_us;
    platform::Pc().process.params = options.params;
    RunEnd end;
    try {
        shell::RunProgram();
        end.by_program = true;
    } catch (const platform::ProgramExit& e) {
        end = {e.code, e.halted};
    }
    // A run ended in a round's closing picture or tune still hands over that round's end.
    platform::DeliverReports();
    platform::NoSound();
    return end;
}

#ifndef __EMSCRIPTEN__
// Runs the program. In kiosk mode a program that ends itself with code 0 after its screen opened
// (Q at the title, through the farewell) is started again, as a PC set to restart it would, so
// only the host ends the run: the window's close, Ctrl+Alt+Q, a signal, the key script's end.
// A run that never opened its screen (the usage text, a display it cannot use) is not repeated.
int RunUntilTheHostEnds(platform::Host& host, const host::Options& options,
                        uint64_t time_of_day_us)
{
    for (;;) {
        const RunEnd end = RunSystem(host, options, time_of_day_us);
        const bool screen_opened = platform::Pc().video.changed_once;
        if (!options.kiosk || !end.by_program || end.code != 0 || !screen_opened) return end.code;
    }
}

// --report and --forget: the journal's own commands, run instead of the program.
int JournalCommand(const host::Options& options)
{
    const std::string path = host::JournalPathFor(options, false);
    if (path.empty()) {
        std::cerr << "gtn: no journal to read (--journal=off, or no home folder)\n";
        return 1;
    }
    if (!options.forget.empty()) {
        const long long rounds = host::ForgetPlayer(path, options.forget, std::cerr);
        if (rounds < 0) return 1;
        std::cout << "gtn: forgot " << rounds << " rounds of " << host::Printable(options.forget)
                  << '\n';
        return 0;
    }
    const std::string out =
        options.report_file.empty() ? std::string(host::DefaultReportFile) : options.report_file;
    if (!host::WriteReport(path, out, std::cerr)) return 1;
    std::cout << "gtn: the report is in " << host::Printable(out) << '\n';
    return 0;
}

std::string CommandLine(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    std::string error;
    const std::vector<std::string> args(argv + 1, argv + argc);
#ifdef __EMSCRIPTEN__
    const auto options = host::ParseOptions(args, error);
#else
    // The settings files under the command line; each bad setting costs one line, not the run.
    const auto loaded = host::LoadOptions(args, host::DefaultSettingsPaths(), error);
    if (loaded)
        for (const std::string& problem : loaded->problems) std::cerr << problem << '\n';
    const auto options = loaded ? std::optional<host::Options>(loaded->options) : std::nullopt;
#endif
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

#ifndef __EMSCRIPTEN__
    if (options->settings) {
        std::cout << loaded->report;
        return 0;
    }
    if (options->report || !options->forget.empty()) return JournalCommand(*options);
#endif

    int code = 0;
#ifdef __EMSCRIPTEN__
    // The page: its own keys, canvas and audio graph, the local time of day.
    host::WebHost web(*options);
    code = RunSystem(
               web, *options,
               options->start_time_given ? options->start_time_of_day_us : LocalTimeOfDayMicros())
               .code;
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
        // The rows' dates run on virtual time from the start date and time of day.
        const std::string date = options->start_date.empty()
                                     ? host::LocalTimeText(std::time(nullptr)).substr(0, 10)
                                     : options->start_date;
        const uint64_t start_us = options->start_time_of_day_us;
        host::HeadlessHost* runner = nullptr;
        auto journal = host::JournalFor(
            *options, CommandLine(argc, argv),
            [&runner, date, start_us] {
                return host::VirtualTimeText(date, start_us, runner ? runner->Now() : 0);
            },
            std::cerr);
        config.journal = journal.get();
        host::HeadlessHost headless(config);
        runner = &headless;
        if (headless.OutputLost()) return host::ExitOutputLost;
        headless.Append(std::move(*steps));
        code = RunUntilTheHostEnds(headless, *options, options->start_time_of_day_us);
        if (journal) journal->Close();
        code = headless.Finish(code);
    } else {
        // The window opens at the first video mode change, so the texts written
        // before it reach standard output even where no window can be opened.
        host::Options window = *options;
        window.fullscreen = window.fullscreen || window.kiosk;
        auto sdl = host::CreateSdlHost(window);
        auto journal = host::JournalFor(
            *options, CommandLine(argc, argv),
            [] { return host::LocalTimeText(std::time(nullptr)); }, std::cerr);
        sdl->KeepJournal(journal.get());
        try {
            code = RunUntilTheHostEnds(
                *sdl, *options,
                options->start_time_given ? options->start_time_of_day_us : LocalTimeOfDayMicros());
            if (journal) journal->Close();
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
