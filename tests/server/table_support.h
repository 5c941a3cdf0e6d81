// Table games for the verifier's tests: recorded through the game's own demo
// recorder from a list of key lines, headless, with no save files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "replay/script.h"

namespace vel::test {

// Records the keys (script lines, "FRAME down|up KEY") as the game records a
// demo, from a fresh start, up to and including `lastFrame`.
std::string recordTableGame(const std::vector<std::string>& keyLines, int64_t lastFrame);

// The key lines of a demo, in order.
std::vector<std::string> keyLinesOf(const std::string& demo);

// A demo's text with `from` replaced by `to` (once; the test fails when
// `from` is not there).
std::string replaced(std::string text, const std::string& from, const std::string& to);

}  // namespace vel::test
