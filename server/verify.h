// Checking a submitted demo: what its text alone shows (before any replay),
// and the verdict of replaying it headless with the game's own code.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vel::table {

// Limits held before anything is replayed.
inline constexpr size_t kMaxBodyBytes = size_t{256} * 1024;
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

// The parts of that check: the body normalised (a leading byte-order mark
// dropped, CRLF as LF, trailing blanks and blank lines at the end removed,
// one newline at the end); the limits (413 for the body, 422 for the rest);
// and the lowercase hex SHA-256 of some bytes.
std::string normaliseDemo(std::string_view body);
bool withinLimits(size_t bodyBytes, int64_t lastFrame, size_t keyLines, Problem& problem);
std::string sha256Hex(std::string_view bytes);

// The verdict of one replay.
struct Verdict {
  bool accepted = false;
  std::string reason;  // German, for players, when rejected
  std::string detail;  // English
  int64_t differsAt = -1;
  // The entry the replayed game produced (never the submission's claim): the
  // name typed (bytes outside printable ASCII as blanks, which the game
  // shows as nothing; blanks at either end dropped), the score, the level the
  // game ended in, and how many frames the game ran.
  std::string name;
  int32_t score = 0;
  int32_t level = 0;  // 1 to 8
  int64_t frames = 0;
  // The play up to the name prompt, so that the same play under another
  // name is known: how many key lines came before the prompt, and their hash.
  int64_t eventsBeforePrompt = 0;
  std::string playHash;
  // The game itself, whatever keys made it: the hash of the whole world (and
  // the generator) in the frame the game ended, with the frame counted from
  // the game's start. Keys that changed nothing (a repeat of a key already
  // held, a key moved within a stun) or a start a frame later give the same
  // game, and so the same hash.
  std::string gameHash;
  // From verifyInChild: the largest resident size the child reached, in
  // bytes (what a verifier costs in memory), and its CPU time.
  int64_t peakMemoryBytes = 0;
  int64_t cpuMicroseconds = 0;
  // From verifyInChild: the child was killed from outside (SIGKILL that the
  // server did not send: an operator, the system's out-of-memory killer), so
  // the demo was not judged; the rejection says so, and the caller may try
  // again rather than record it.
  bool interrupted = false;
};

// The hash of a submission's first `events` key lines, as playHash.
std::string playHashOf(const Submission& submission, int64_t events);

// Replays the first game of the demo in this process, without drawing. The
// game needs no file: no picture is drawn, no sound played, no save read.
Verdict verifyDemo(const Submission& submission);

// The same, drawing every frame as vel-replay does (with the game's pictures
// and sounds in the working directory), and writing every frame's trace
// line; to show that drawing changes nothing.
struct ReplayMode {
  bool drawing = false;
  std::FILE* trace = nullptr;
};
Verdict verifyDemo(const Submission& submission, const ReplayMode& mode);

// The same in a child process held to CPU-time and memory limits; a child
// that dies or goes over a limit gives a rejection saying so. The memory
// limit is on what the replay adds to the address space the child starts
// with (a server's threads and caches come along with the fork); under
// AddressSanitizer, which needs the address space, none is set. The child is
// killed when it has not answered after wallSeconds.
struct VerifyLimits {
  int cpuSeconds = 30;
  size_t memoryBytes = size_t{256} << 20;
  int wallSeconds = 60;
};

Verdict verifyInChild(const Submission& submission, const VerifyLimits& limits);

// A small process that forks the verifier children in the server's place.
// Forking the server itself would copy the page tables of its address space
// and mark every page copy-on-write, stalling its threads for each replay;
// the launcher is forked once, while the server has one thread and little
// memory. It ends with the server.
class VerifierLauncher {
 public:
  // Forks the launcher with a channel for each of `channels` threads; call
  // before any thread starts. Nothing when it cannot be started.
  static std::unique_ptr<VerifierLauncher> start(int channels);
  ~VerifierLauncher();
  VerifierLauncher(const VerifierLauncher&) = delete;
  VerifierLauncher& operator=(const VerifierLauncher&) = delete;

  // As verifyInChild, through `channel`, which one thread uses at a time.
  // When the launcher is gone, the child is forked here instead.
  Verdict verify(int channel, const Submission& submission, const VerifyLimits& limits);

 private:
  VerifierLauncher(pid_t pid, std::vector<int> channels)
      : pid_(pid), channels_(std::move(channels)) {}
  pid_t pid_;
  std::vector<int> channels_;
};

}  // namespace vel::table
