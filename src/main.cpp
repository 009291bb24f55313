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
#include "host/journal/journal.h"
#include "host/journal/report.h"
#include "host/window/sdl_host.h"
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
    // A run ended in a round's closing picture or tune still hands over that round's end.
    platform::DeliverReports();
    platform::NoSound();
    return code;
}

#ifndef __EMSCRIPTEN__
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
#ifndef __EMSCRIPTEN__
    if (options->report || !options->forget.empty()) return JournalCommand(*options);
#endif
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
        code = RunSystem(headless, *options, options->start_time_of_day_us);
        if (journal) journal->Close();
        code = headless.Finish(code);
    } else {
        // The window opens at the first video mode change, so the texts written
        // before it reach standard output even where no window can be opened.
        auto sdl = host::CreateSdlHost(*options);
        auto journal = host::JournalFor(
            *options, CommandLine(argc, argv),
            [] { return host::LocalTimeText(std::time(nullptr)); }, std::cerr);
        sdl->KeepJournal(journal.get());
        try {
            code = RunSystem(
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
