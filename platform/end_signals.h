// What must not outlive the process when it is told to end (SIGINT, SIGTERM):
// scratch folders and files written aside. They are listed ahead, as whole
// paths, so that the signal handler only has to unlink and rmdir them, which
// is safe inside a handler.
#pragma once
#include <filesystem>

namespace vel {

// Removes `path` (a file, or an empty folder once the files listed before it
// have gone) when an ending signal comes through endOnSignals; entries go in
// the order they were listed. Returns a number that forgetAtEnd takes.
int removeAtEnd(const std::filesystem::path& path, bool folder);
// Takes an entry off the list (the object that owned it removed it itself).
void forgetAtEnd(int entry);

// From now on SIGINT and SIGTERM remove what is listed, then end the process
// as the signal would have. A handler the window system put there before is
// kept, and restoreSignals puts it back: the game takes the signals over only
// while a call that blocks runs (a message box), which would never notice
// the window system's way of telling it to end.
void endOnSignals();
void restoreSignals();

// Removes what is listed now; what the handler does.
void removeListedNow();

}  // namespace vel
