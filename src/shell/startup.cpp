// The program from start-up to the farewell (being written: shows the PC is alive).
#include "shell/startup.h"

#include "platform/console.h"

namespace shell {

void RunProgram()
{
    platform::TextMode(platform::CO40);
    platform::WriteLn("GLIMP-TORVA-NESK");
    platform::ReadKey();
}

}  // namespace shell
