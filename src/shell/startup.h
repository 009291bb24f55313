// The program from start-up to the farewell.
#pragma once

namespace shell {

// Runs the program on the PC as it stands; ends by Halt (ProgramExit) or by returning (exit 0).
void RunProgram();

}  // namespace shell
