// Text the program shows instead of playing: its help, its version, a
// refused command line, a demo it cannot read or write.
#pragma once
#include <string>
#include <string_view>

namespace vel {

// Shows TEXT in a message box titled "Vel" (an error's box with the error
// icon); false when there is no display to show it on. The desktop backend
// gives one; this folder cannot.
using MessageBoxShower = bool (*)(std::string_view text, bool error);

// The one place that decides where such a text goes, so that the player
// always sees it: standard output, or standard error for an error, as
// usual; and a message box wherever nobody would read those.
//
// - On Windows a program with a window has no standard streams when it is
//   started from Explorer, a shortcut or a file dropped onto it: the text
//   goes to the console it was started from, if any, and into a message box
//   otherwise (shown here, BOX is not needed).
// - Elsewhere an error also goes into BOX when standard error is no
//   terminal (the game started from a menu or a file manager, where
//   standard error ends in a log nobody reads). Help and version, asked for
//   on purpose, stay on the streams.
void showProgramText(std::string_view text, bool error, MessageBoxShower box = nullptr);

// TEXT laid out for a message box, whose font is proportional and which
// wraps long lines itself: an option list's lines ("  --scale N   show ...",
// whose columns need a fixed-width font) become "--scale N: show ...", and a
// sentence broken after a comma is joined again. Nothing else changes.
std::string messageBoxLayout(std::string_view text);

}  // namespace vel
