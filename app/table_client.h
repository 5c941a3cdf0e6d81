// Sending a recorded table game to a highscore table and waiting for its
// verdict: the desktop's side of the table's API.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace vel {

struct TableOutcome {
  enum class Kind { Accepted, Rejected, NoAnswer };
  Kind kind = Kind::NoAnswer;
  // Accepted: the entry the server's own replay produced, and its place.
  int64_t place = 0;
  std::string name;
  int64_t score = 0;
  // Rejected: the server's reason for players (German) and its English
  // detail; the frame the replay differed at, or -1. NoAnswer: why, in
  // English.
  std::string reason;
  std::string detail;
  int64_t frame = -1;
};

// The table's address from the command line or the settings, without a
// trailing slash; empty where neither names one.
std::string tableAddress(const std::string& fromOption, const std::string& fromSettings);

// Posts DEMO to the table at BASE and asks for its verdict until it has one
// (a few seconds apart, at most `patienceSeconds` in all). `stop`, when set
// from another thread, gives up at the next wait.
TableOutcome submitToTable(const std::string& base, const std::string& demo,
                           const std::atomic<bool>* stop = nullptr, int patienceSeconds = 300);

// The outcome as a line for the terminal (English), and the verdict the game
// shows over its last picture (German; KEPT_AT is where the demo lies).
std::string outcomeLine(const TableOutcome& outcome);
std::string verdictText(const TableOutcome& outcome, const std::string& keptAt);

// TEXT (UTF-8) in the letters the game's font has, broken into lines of at
// most WIDTH characters, at blanks where it can: umlauts and sharp s as the
// font spells them (its own texts write ue as >), anything else it has no
// glyph for as a blank.
std::vector<std::string> gameLines(const std::string& text, size_t width);

}  // namespace vel
