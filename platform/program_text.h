// Text the program shows instead of playing: its help, its version, a
// refused command line.
#pragma once
#include <string_view>

namespace vel {

// Standard output, or standard error for an error, as usual. On Windows a
// program with a window has neither when it is started from Explorer or a
// shortcut: the text goes to the console it was started from, if any, and
// into a message box otherwise, so that the player always sees it.
void showProgramText(std::string_view text, bool error);

}  // namespace vel
