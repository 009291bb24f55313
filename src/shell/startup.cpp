// Start-up, the command line, the cycle of title screen, program menu and games, the farewell.
#include "shell/startup.h"

#include <array>
#include <string>

#include "frame/menus.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/system.h"
#include "shell/display.h"
#include "shell/helpers.h"
#include "shell/title.h"

namespace shell {
namespace {

constexpr size_t MaxParameterLength = 127;
constexpr uint8_t BackspaceChar = 8;

// The game entries by program menu key, 1 to 6.
constexpr std::array<void (*)(), 6> GameEntries = {
    frame::BlimpolaGame,  frame::TanglewickGame, frame::GrumblinsGame,
    frame::FizzletopGame, frame::DeepwallowGame, frame::RumbledumGame,
};

constexpr std::array<std::string_view, 4> DisplayErrorLines = {
    "ERROR... Graphics  card  not  present  or not",
    "         compatible with program requirements",
    "         of CGA, MCGA, EGA, VGA (Colour)",
    "         or Hercules  (Monochrome)",
};

// The usage text after its first line, which carries the maker's notice.
constexpr std::array<std::string_view, 21> UsageLines = {
    "Command format: GTN [ /Palette[Score number] ]",
    "",
    "Palette:",
    "   Select CGA Mode 4 colour palette for a colour monitor",
    "   where Palette = 0  (Background, Green, Red, Yellow)",
    "      or Palette = 1  (Background, Cyan, Magenta, White)",
    "   N.B. The background colour is always set by the program.",
    "        Palette is ignored for a monochrome monitor but must",
    "        be present if scoring is required (Use Palette=0)",
    "",
    "Score Number:",
    "   Invoke scoring for programs GRUMBLINS, FIZZLETOP and DEEPWALLOW",
    "   where Score Number is either V (five) or X (ten)",
    "",
    "DEFAULTS are Palette=0 and no scoring",
    "Examples:",
    "     GTN /1",
    "     will set colour palette 1  (Cyan, Magenta, White)",
    "     GTN /0V",
    "     will set colour palette 0  (Green, Red, Yellow)",
    "     and give a score out of 5  (GRUMBLINS, FIZZLETOP, DEEPWALLOW)",
};

constexpr std::array<std::string_view, 6> GameNames = {
    "BLIMPOLA", "TANGLEWICK", "GRUMBLINS", "FIZZLETOP", "DEEPWALLOW", "RUMBLEDUM",
};

bool ValidParameter(std::string_view p)
{
    if (p.size() != 2 && p.size() != 3) return false;
    if (p[0] != '/' || (p[1] != '0' && p[1] != '1')) return false;
    return p.size() == 2 || std::string_view("VXvx").find(p[2]) != std::string_view::npos;
}

// Upper-cased; the code byte of an extended key is tested as it stands, so PgDn reads as Q.
uint8_t ReadProgramChoice()
{
    return frame::ReadChoice("123456Q", true);
}

// The text-mode program menu, until Q sends the child back to the title screen.
void ProgramMenuLoop()
{
    for (;;) {
        MenuTextMode();
        platform::SetDirectVideo(true);
        platform::SetTextAttr(TextColour);
        platform::ClrScr();
        DrawTextFrame(1, 1, 40, 25, KeyColour);
        platform::Window(10, 5, 39, 23);
        DrawProgramMenu();
        FlushKeys();
        const uint8_t key = ReadProgramChoice();
        platform::SetTextAttr(KeyColour);
        platform::WriteChar(key);
        WaitTicks(4);
        if (key == 'Q') return;
        GameEntries[static_cast<size_t>(key - '1')]();
        FlushKeys();
        WaitTicks(4);
    }
}

void Farewell()
{
    MenuTextMode();
    platform::Window(1, 1, 40, 25);
    DrawTextFrame(1, 1, 40, 25, KeyColour);
    platform::Window(2, 2, 39, 24);
    platform::SetTextAttr(TextColour);
    platform::ClrScr();
    platform::Window(10, 11, 35, 15);
    ShowGoodbye(ProgramName, ProgramVersion);
    WaitTicks(36);  // about two seconds
    platform::TextMode(StartVideoMode);
    platform::NormVideo();
}

}  // namespace

void DetectDisplay()
{
    StartVideoMode = platform::BiosVideoMode();
    const bool mono = StartVideoMode == platform::Mono;
    VideoSegment = mono ? 0xB000 : 0xB800;
    TextColour = mono ? 0x07 : 0x0E;
    KeyColour = mono ? 0x0F : 0x0B;
    AccentColour = mono ? 0x70 : 0x0C;
    GraphDriver = platform::Detect;
    platform::DetectGraph(GraphDriver, GraphMode);
    if (!ColourDriver(GraphDriver) && GraphDriver != HercDriver) {
        for (std::string_view line : DisplayErrorLines) platform::WriteLn(line);
        platform::Halt(0);
    }
    const bool herc = GraphDriver == HercDriver;
    Ink0 = 0;
    Ink1 = 1;
    Ink2 = herc ? 1 : 2;
    Ink3 = herc ? 1 : 3;
}

void RegisterTitleFont()
{
    if (platform::RegisterBGIfont(platform::BuiltinFont::Triplex) < 0) GraphicsAbort("Triplex");
}

void ReadCommandParameter()
{
    if (platform::ParamCount() > 1) ShowUsage();
    if (platform::ParamCount() == 0) {
        CommandParameter = "/0";
        return;
    }
    CommandParameter = platform::ParamStr(1).substr(0, MaxParameterLength);
    if (!ValidParameter(CommandParameter)) ShowUsage();
}

void ShowUsage()
{
    platform::Write(ProgramName);
    platform::Write(" ");
    platform::Write(ProgramVersion);
    platform::Write("  ");
    platform::WriteLn(MakerNotice);
    for (size_t i = 0; i < UsageLines.size(); ++i) {
        if (i + 1 < UsageLines.size())
            platform::WriteLn(UsageLines[i]);
        else
            platform::Write(UsageLines[i]);
    }
    platform::Halt(0);
}

void DrawProgramMenu()
{
    platform::GotoXY(1, 1);
    WriteIn(KeyColour, std::string(ProgramName) + " ");
    WriteIn(AccentColour, ProgramVersion);
    platform::GotoXY(1, 3);
    WriteIn(AccentColour, "PROGRAM MENU");
    platform::WriteLn();
    for (size_t i = 0; i < GameNames.size(); ++i) {
        platform::GotoXY(1, static_cast<uint8_t>(5 + 2 * i));
        WriteIn(KeyColour, std::string(1, static_cast<char>('1' + i)) + "  ");
        WriteIn(TextColour, GameNames[i]);
    }
    platform::GotoXY(1, 17);
    WriteIn(TextColour, "SELECT PROGRAM (");
    WriteIn(KeyColour, "1..6");
    WriteIn(TextColour, ")");
    EndPrompt();
    const uint8_t echo_x = platform::WhereX();
    const uint8_t echo_y = platform::WhereY();
    platform::GotoXY(1, 18);
    WriteIn(TextColour, "Press ");
    WriteIn(KeyColour, "Q ");
    WriteIn(TextColour, "to Quit");
    platform::GotoXY(echo_x, echo_y);
}

void ShowGoodbye(std::string_view name, std::string_view version)
{
    platform::GotoXY(1, 1);
    WriteIn(TextColour, "Goodbye from");
    platform::GotoXY(1, 3);
    WriteIn(static_cast<uint8_t>(KeyColour + BlinkBit), std::string(name) + " ");
    WriteIn(AccentColour, version);
    platform::GotoXY(1, 5);
    WriteIn(AccentColour, std::string(MakerNotice) + "  ");
    platform::WriteChar(BackspaceChar);
}

void RunProgram()
{
    DetectDisplay();
    RegisterTitleFont();
    ReadCommandParameter();
    platform::SetCheckBreak(false);
    platform::SetCheckSnow(true);
    for (;;) {
        FlushKeys();
        EnterGraphics(1);  // blue behind the title
        const uint8_t key = RunTitleScreen();
        SetGamePalette(0);
        platform::CloseGraph();
        if (key == 'Q') break;
        ProgramMenuLoop();
    }
    Farewell();
}

}  // namespace shell
