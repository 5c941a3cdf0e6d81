// The verifier: a submitted demo replayed headless with the game's own code,
// frame by frame without drawing, and the entry taken from the replayed game.
#include "server/verify.h"

#include <algorithm>
#include <utility>

#include "replay/demo.h"
#include "replay/session.h"
#include "replay/trace.h"
#include "server/table_game.h"

namespace vel::table {
namespace {

Verdict rejected(std::string reason, std::string detail) {
  Verdict v;
  v.reason = std::move(reason);
  v.detail = std::move(detail);
  return v;
}

// What the replay saw of the demo's first game.
struct Watch {
  int64_t gameStart = -1;  // the first frame of the first game
  int64_t gameEnd = -1;    // the frame it ended in
  bool prompted = false;   // the name prompt showed when it ended
  bool named = false;
  std::string name;
  int32_t score = 0;
  int32_t level = 0;
  std::string gameHash;
};

std::string typedName(const WorldState& w) {
  const int32_t length = std::clamp<int32_t>(w.nameLength, 0, kNameBufferBytes);
  std::string name;
  for (int32_t i = 0; i < length; ++i) {
    const auto c = static_cast<char>(w.nameBuffer[i]);
    name += c >= 0x21 && c <= 0x7E ? c : ' ';
  }
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

}  // namespace

Verdict verifyDemo(const Submission& submission) {
  return verifyDemo(submission, ReplayMode{});
}

Verdict verifyDemo(const Submission& submission, const ReplayMode& mode) {
  // Checked again: the verdict must not rest on a caller having checked.
  Script script;
  Problem problem;
  if (!readTableGame(submission.text, script, problem)) {
    return rejected(problem.title, problem.detail);
  }
  const int64_t endFrame = script.demo.endFrame;

  HeadlessSession session;
  if (!mode.drawing) session.withoutDrawing();
  // A table game starts as on a fresh install, and what it saves is nobody's.
  session.program->savesInMemory = true;
  session.program->soundBank.soundOn = script.demo.soundOn ? 1 : 0;
  session.traceTo(mode.trace, false);
  session.setScript(script.events, endFrame);

  Watch watch;
  DemoChecker checker(script.demo);
  session.program->onNameEntered = [&watch](const WorldState& w) {
    // Only the first game's name counts: a second game starts from the level
    // the first reached, which is no fresh start.
    if (watch.named || watch.gameEnd < 0) return;
    watch.named = true;
    watch.name = typedName(w);
    watch.score = w.score;
    watch.level = w.level + 1;
  };
  bool onTitleBefore = true;
  session.onFrame = [&](int64_t frame) {
    const WorldState& w = session.program->game.world;
    const bool onTitle = w.onTitleScreen != 0;
    if (!onTitle && onTitleBefore && watch.gameStart < 0) watch.gameStart = frame;
    if (onTitle && !onTitleBefore && watch.gameEnd < 0) {
      watch.gameEnd = frame;
      watch.prompted = w.enteringName != 0;
      std::string line;
      appendTraceLine(line, watch.gameEnd - watch.gameStart, {}, w,
                      session.program->soundBank.soundOn, session.program->game.rng.state(),
                      nullptr);
      watch.gameHash = sha256Hex(line);
    }
    onTitleBefore = onTitle;
    // The whole demo is checked, a later game included: its check lines and
    // its end line prove every frame the first game was played in.
    checker.afterFrame(frame, *session.program);
    if (checker.differsAt() >= 0) session.setScript({}, frame);
  };
  const int exitCode = session.run();
  if (mode.trace != nullptr) std::fflush(mode.trace);

  if (checker.differsAt() >= 0) {
    const int64_t at = checker.differsAt();
    Verdict v =
        rejected("Die Aufzeichnung weicht ab ab Bild " + std::to_string(at) + ".",
                 "the world at frame " + std::to_string(at) +
                     " differs from the demo's (checksum " + checksumText(checker.checksumSeen()) +
                     ", the demo says " + checksumText(checker.checksumExpected()) + ")");
    v.differsAt = at;
    return v;
  }
  if (!checker.endTrue()) {
    if (exitCode != 0 && checker.trueTo() < 0) {
      return rejected("Die Prüfung ist gescheitert: Das Spiel ließ sich nicht starten.",
                      "the game did not start (exit code " + std::to_string(exitCode) + ")");
    }
    // The game ended (Escape) before the demo's last frame: what follows
    // could not be checked, so neither can the demo.
    Verdict v =
        rejected("Die Aufzeichnung weicht ab ab Bild " + std::to_string(session.framesRun) + ".",
                 "the game ended at frame " + std::to_string(session.framesRun - 1) +
                     ", before the demo's last frame " + std::to_string(endFrame));
    v.differsAt = session.framesRun;
    return v;
  }
  if (watch.gameStart < 0 || watch.gameEnd < 0) {
    return rejected("Kein beendetes Spiel: In der Aufzeichnung endet kein Spiel.",
                    watch.gameStart < 0 ? "no game starts in the demo"
                                        : "the game is still running at the demo's last frame " +
                                              std::to_string(endFrame));
  }
  if (!watch.prompted) {
    return rejected("Kein Name: Das Spiel endete mit zu wenigen Punkten für die Namenseingabe.",
                    "the game ended at frame " + std::to_string(watch.gameEnd) +
                        " with too few points for the name prompt");
  }
  if (!watch.named || watch.name.empty()) {
    return rejected("Kein Name: Am Ende des Spiels wurde kein Name eingegeben.",
                    watch.named ? "the name typed at the prompt is empty"
                                : "the demo ends before a name was entered at the prompt");
  }

  Verdict v;
  v.accepted = true;
  v.name = watch.name;
  v.score = watch.score;
  v.level = watch.level;
  v.frames = watch.gameEnd - watch.gameStart + 1;
  // The keys of frames up to the one the game ended in were pressed in play;
  // those after it were typed at the prompt.
  const auto beforePrompt =
      std::find_if(script.events.begin(), script.events.end(),
                   [&watch](const ScriptEvent& e) { return e.frame > watch.gameEnd; });
  v.eventsBeforePrompt = beforePrompt - script.events.begin();
  v.playHash = playHashOfEvents(script, v.eventsBeforePrompt);
  v.gameHash = watch.gameHash;
  return v;
}

}  // namespace vel::table
