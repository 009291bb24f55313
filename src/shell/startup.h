// SPDX-License-Identifier: GPL-3.0-or-later
// The program from start-up to the farewell: display check, command line, the main cycle.
#pragma once

#include <string_view>

namespace shell {

// Runs the program on the PC as it stands; ends by Halt (ProgramExit) or by returning (exit 0).
void RunProgram();

// Reads the start video mode and picks the text colours; finds the graphics driver. A display
// without CGA-class or Hercules graphics gets four lines and exit code 0.
void DetectDisplay();

// Makes the Triplex font known to the graphics library; failure ends with exit code 1.
void RegisterTitleFont();

// Takes the command line into CommandParameter; more than one parameter or a malformed one
// shows the usage text.
void ReadCommandParameter();

// Writes the usage text and ends the program with exit code 0.
[[noreturn]] void ShowUsage();

// The program menu in the window (10, 5)-(39, 23); the cursor is left where the choice is echoed.
void DrawProgramMenu();

// The farewell lines in the window (10, 11)-(35, 15), the name blinking.
void ShowGoodbye(std::string_view name, std::string_view version);

}  // namespace shell
