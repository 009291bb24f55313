// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, the command line, the cycle of title screen, program menu and games, the farewell.
#include "shell/startup.h"

#include <array>
#include <string>

#include "common/display.h"
#include "common/helpers.h"
#include "frame/menus.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/system.h"
#include "platform/wanted_keys.h"
#include "shell/title.h"

namespace shell {
namespace {

// Takes the program from display check to farewell. RunProgram settles the display, the title font
// and the command line, then alternates the title screen with the program menu until Q is pressed
// on the title. DetectDisplay stores the start video mode, the text colours and the inks in
// common, and the later screens draw with them, so it has to run first. The title needs graphics
// mode while the menu and the farewell are text, so graphics are closed before either is drawn.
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

// The order is shared: name i goes with key '1' + i in DrawProgramMenu, ProgramMenuKeys and
// GameEntries, so moving a name here alone would start a different game from the one shown.
constexpr std::array<std::string_view, 6> GameNames = {
    "BLIMPOLA", "TANGLEWICK", "GRUMBLINS", "FIZZLETOP", "DEEPWALLOW", "RUMBLEDUM",
};

// The program menu's keys, for a host that shows them as buttons.
constexpr std::array<platform::WantedKey, 7> ProgramMenuKeys = {{
    {"1", "1", GameNames[0]},
    {"2", "2", GameNames[1]},
    {"3", "3", GameNames[2]},
    {"4", "4", GameNames[3]},
    {"5", "5", GameNames[4]},
    {"6", "6", GameNames[5]},
    {"q", "Q", "Quit"},
}};

// Accepts a slash, then 0 or 1, then optionally V or X in either case: /1 and /0v pass, while /2,
// /0Z and /0VX do not.
bool ValidParameter(std::string_view p)
{
    // The length is settled first, so the indexing below stays in range even for an empty
    // parameter.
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
        // Mode, colours and frame are set up again on each pass, so the menu does not depend on
        // the screen a game leaves behind.
        common::MenuTextMode();
        platform::SetDirectVideo(true);
        platform::SetTextAttr(common::TextColour);
        platform::ClrScr();
        // Frame coordinates count from the current window, so the frame is drawn before the window
        // is narrowed to the menu's area.
        common::DrawTextFrame(1, 1, 40, 25, common::KeyColour);
        platform::Window(10, 5, 39, 23);
        DrawProgramMenu();
        common::FlushKeys();
        platform::WantKeys(ProgramMenuKeys);
        const uint8_t key = ReadProgramChoice();
        platform::SetTextAttr(common::KeyColour);
        // The echo lands where DrawProgramMenu left the cursor, so nothing between the two may
        // write text or move it.
        platform::WriteChar(key);
        common::WaitTicks(4);
        if (key == 'Q') return;
        // Q has already returned, so '1' to '6' give indexes 0 to 5. There is no range check here:
        // the keys ReadProgramChoice accepts and the size of GameEntries must change together.
        GameEntries[key - '1']();
        common::FlushKeys();
        common::WaitTicks(4);
    }
}

void Farewell()
{
    common::MenuTextMode();
    platform::Window(1, 1, 40, 25);
    common::DrawTextFrame(1, 1, 40, 25, common::KeyColour);
    // One cell in from the frame on each side, so that ClrScr clears the inside and leaves the
    // border standing.
    platform::Window(2, 2, 39, 24);
    platform::SetTextAttr(common::TextColour);
    platform::ClrScr();
    platform::Window(10, 11, 35, 15);
    ShowGoodbye(common::ProgramName, common::ProgramVersion);
    // The farewell takes no keys.
    platform::WantKeys({});
    common::WaitTicks(36);  // about two seconds
    // Comes after the wait, because setting a text mode clears the screen. It brings back the mode
    // DetectDisplay recorded.
    platform::TextMode(common::StartVideoMode);
    platform::NormVideo();
}

}  // namespace

void DetectDisplay()
{
    // Read before anything changes the mode, since Farewell returns to this value.
    common::StartVideoMode = platform::BiosVideoMode();
    const bool mono = common::StartVideoMode == platform::Mono;
    // Monochrome text memory starts at segment B000, colour text memory at B800.
    common::VideoSegment = mono ? 0xB000 : 0xB800;
    common::TextColour = mono ? 0x07 : 0x0E;
    common::KeyColour = mono ? 0x0F : 0x0B;
    common::AccentColour = mono ? 0x70 : 0x0C;
    // Detect asks the library to choose; the call replaces it with the driver and mode it found.
    common::GraphDriver = platform::Detect;
    platform::DetectGraph(common::GraphDriver, common::GraphMode);
    if (!common::ColourDriver(common::GraphDriver) && common::GraphDriver != common::HercDriver) {
        for (std::string_view line : DisplayErrorLines) platform::WriteLn(line);
        platform::Halt(0);
    }
    const bool herc = common::GraphDriver == common::HercDriver;
    common::Ink0 = 0;
    common::Ink1 = 1;
    // Hercules has one colour besides the background, so inks 1 to 3 all become 1 there. Shapes
    // told apart only by ink 2 against ink 3 merge, which is why the title drawing picks other
    // inks on Hercules.
    common::Ink2 = herc ? 1 : 2;
    common::Ink3 = herc ? 1 : 3;
}

void RegisterTitleFont()
{
    // A negative result is the library's error code. The font must be registered before the first
    // title screen selects it.
    if (platform::RegisterBGIfont(platform::BuiltinFont::Triplex) < 0)
        common::GraphicsAbort("Triplex");
}

void ReadCommandParameter()
{
    // ShowUsage does not return, so the code below sees at most one parameter. A space inside the
    // parameter, as in "/0 V", makes two and ends here.
    if (platform::ParamCount() > 1) ShowUsage();
    if (platform::ParamCount() == 0) {
        common::CommandParameter = "/0";
        return;
    }
    // The cut cannot turn a bad parameter into a good one, as anything longer than three
    // characters is refused next.
    common::CommandParameter = platform::ParamStr(1).substr(0, MaxParameterLength);
    if (!ValidParameter(common::CommandParameter)) ShowUsage();
}

void ShowUsage()
{
    platform::Write(common::ProgramName);
    platform::Write(" ");
    platform::Write(common::ProgramVersion);
    platform::Write("  ");
    platform::WriteLn(common::MakerNotice);
    for (size_t i = 0; i < UsageLines.size(); ++i) {
        // The last line goes out without a line break, leaving the cursor at its end.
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
    common::WriteIn(common::KeyColour, std::string(common::ProgramName) + " ");
    common::WriteIn(common::AccentColour, common::ProgramVersion);
    platform::GotoXY(1, 3);
    common::WriteIn(common::AccentColour, "PROGRAM MENU");
    platform::WriteLn();
    for (size_t i = 0; i < GameNames.size(); ++i) {
        // Six names take rows 5, 7 and so on to 15 of the window, which leaves row 17 for the
        // prompt.
        platform::GotoXY(1, 5 + 2 * i);
        common::WriteIn(common::KeyColour, std::string(1, static_cast<char>('1' + i)) + "  ");
        common::WriteIn(common::TextColour, GameNames[i]);
    }
    platform::GotoXY(1, 17);
    common::WriteIn(common::TextColour, "SELECT PROGRAM (");
    common::WriteIn(common::KeyColour, "1..6");
    common::WriteIn(common::TextColour, ")");
    common::EndPrompt();
    // The Q line below moves the cursor, so the spot after the prompt is kept here and restored at
    // the end for the caller's echo.
    const uint8_t echo_x = platform::WhereX();
    const uint8_t echo_y = platform::WhereY();
    platform::GotoXY(1, 18);
    common::WriteIn(common::TextColour, "Press ");
    common::WriteIn(common::KeyColour, "Q ");
    common::WriteIn(common::TextColour, "to Quit");
    platform::GotoXY(echo_x, echo_y);
}

void ShowGoodbye(std::string_view name, std::string_view version)
{
    platform::GotoXY(1, 1);
    common::WriteIn(common::TextColour, "Goodbye from");
    platform::GotoXY(1, 3);
    // KeyColour is 0x0B or 0x0F and leaves the blink bit clear, so adding the bit sets it without
    // disturbing the colour.
    common::WriteIn(common::KeyColour + common::BlinkBit, std::string(name) + " ");
    common::WriteIn(common::AccentColour, version);
    platform::GotoXY(1, 5);
    common::WriteIn(common::AccentColour, std::string(common::MakerNotice) + "  ");
    platform::WriteChar(BackspaceChar);
}

void RunProgram()
{
    DetectDisplay();
    RegisterTitleFont();
    ReadCommandParameter();
    // Ctrl-Break no longer ends the program, so it leaves through Q and the farewell with the
    // start mode restored.
    platform::SetCheckBreak(false);
    platform::SetCheckSnow(true);
    for (;;) {
        common::FlushKeys();
        common::EnterGraphics(1);  // blue behind the title
        const uint8_t key = RunTitleScreen();
        common::SetGamePalette(0);
        platform::CloseGraph();
        // Only Q on the title ends the cycle. Q in the menu returns from ProgramMenuLoop and
        // brings the title back, so leaving from the menu takes Q twice.
        if (key == 'Q') break;
        ProgramMenuLoop();
    }
    Farewell();
}

}  // namespace shell
