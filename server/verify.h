// Checking a submitted demo: what its text alone shows (before any replay),
// and the verdict of replaying it headless with the game's own code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vel::table {

// Limits held before anything is replayed.
inline constexpr size_t kMaxBodyBytes = 256 * 1024;
inline constexpr int64_t kMaxFrames = 216000;  // an hour of play
inline constexpr size_t kMaxKeyLines = 100000;

// A refusal a client is shown: the HTTP status, a German title a player can
// read, and an English detail.
struct Problem {
  int status = 0;
  std::string title;
  std::string detail;
};

// A submission as its text alone shows it.
struct Submission {
  std::string text;      // the demo, normalised: the bytes stored and served
  std::string demoHash;  // hex digest of `text`: the same demo submitted again
  int64_t endFrame = -1;
};

// Normalises a body (CRLF, a byte-order mark, trailing blanks) and checks what
// can be checked without a replay: a demo of a table game (three empty save
// lines, an end line) within the limits. False with the problem (status 422
// or 413).
bool checkSubmission(std::string_view body, Submission& out, Problem& problem);

// The verdict of one replay.
struct Verdict {
  bool accepted = false;
  std::string reason;  // German, for players, when rejected
  std::string detail;  // English
  int64_t differsAt = -1;
  // The entry the replayed game produced (never the submission's claim).
  std::string name;
  int32_t score = 0;
  int32_t level = 0;  // 1 to 8
  int64_t frames = 0;
  // The play up to the name prompt, so that the same play under another
  // name is known: how many key lines came before the prompt, and their hash.
  int64_t eventsBeforePrompt = 0;
  std::string playHash;
};

// The hash of a submission's first `events` key lines, as playHash.
std::string playHashOf(const Submission& submission, int64_t events);

// Replays the first game of the demo in this process, without drawing.
Verdict verifyDemo(const Submission& submission);

// The same in a child process held to CPU-time and memory limits; a child
// that dies or goes over a limit gives a rejection saying so.
struct VerifyLimits {
  int cpuSeconds = 30;
  size_t memoryBytes = size_t{256} << 20;
};
Verdict verifyInChild(const Submission& submission, const VerifyLimits& limits);

}  // namespace vel::table
