// The verifier: what a submission's text alone shows, and the verdict of
// replaying it, on table games recorded through the game's own recorder.
#include "server/verify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "replay/demo.h"
#include "replay/session.h"
#include "server/table_support.h"
#include "support/test_support.h"
#include "tools/bot/planner.h"

namespace vel::table {
namespace {

using test::keyLinesOf;
using test::recordTableGame;
using test::replaced;

std::string fixture(const std::string& name) {
  return test::readFileText(std::filesystem::path(VEL_FIXTURES) / "table" / name);
}

Submission submitted(const std::string& body) {
  Submission submission;
  Problem problem;
  EXPECT_TRUE(checkSubmission(body, submission, problem)) << problem.detail;
  return submission;
}

Verdict verified(const std::string& body) {
  return verifyDemo(submitted(body));
}

// The frame of a key line.
int64_t frameOf(const std::string& keyLine) {
  return std::stoll(keyLine.substr(0, keyLine.find(' ')));
}

// The table game of the fixtures, and its play and its name keys apart.
struct Game {
  std::string demo = fixture("long-game.demo");
  Verdict verdict = verified(demo);
  std::vector<std::string> keys = keyLinesOf(demo);
  std::vector<std::string> play() const {
    return {keys.begin(), keys.begin() + verdict.eventsBeforePrompt};
  }
  int64_t firstNameFrame() const { return frameOf(keys.at(verdict.eventsBeforePrompt)); }
};

const Game& game() {
  static const Game g;
  return g;
}

std::vector<std::string> plus(std::vector<std::string> keys, const std::vector<std::string>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

TEST(Verifier, ARealTableGameIsAcceptedWithTheNameAndScoreTheGamePutInItsTable) {
  const Game& g = game();
  ASSERT_TRUE(g.verdict.accepted) << g.verdict.detail;

  // The same demo played as vel-replay plays it, drawing, with its saves in a
  // folder: the name and score the game put into its own highscore table.
  Script script;
  ScriptError error;
  ASSERT_TRUE(parseScript(g.demo, script, error));
  test::ScratchDir saves(false);
  test::WorkingDir inGame(VEL_GAME_DIR);
  HeadlessSession session;
  session.program->saveFolder = saves.path();
  session.setScript(script.events, script.demo.endFrame);
  ASSERT_EQ(session.run(), 0);
  const HighscoreTable& table = session.world().highscores;
  int entry = 0;
  while (entry < kHighscoreEntries && table.highscoreScores[entry] != g.verdict.score) ++entry;
  ASSERT_LT(entry, kHighscoreEntries) << "the score " << g.verdict.score << " is in no entry";
  std::string name(reinterpret_cast<const char*>(table.highscoreNames[entry]));
  name.erase(name.find_last_not_of(' ') + 1);  // the prompt's unused blanks
  EXPECT_FALSE(name.empty());
  EXPECT_EQ(g.verdict.name, name);
  EXPECT_GT(g.verdict.score, 0);
  EXPECT_GE(g.verdict.level, 1);
  EXPECT_LE(g.verdict.level, 8);
  EXPECT_GT(g.verdict.frames, 1000);
  EXPECT_LE(g.verdict.frames, script.demo.endFrame);
  EXPECT_EQ(g.verdict.differsAt, -1);
  EXPECT_EQ(g.verdict.playHash.size(), 64u);
}

// A table game played by hand in the desktop window (`vel --compete`, with
// the check lines of today's recorder): five eggs home, three lost to fish
// and a crab, the energy bitten away in the first level, and "FINNE" typed at
// the prompt, as the game itself showed and sent it.
TEST(Verifier, AGamePlayedByHandInTheWindowIsAcceptedAsItWasPlayed) {
  const Verdict verdict = verified(fixture("played-by-hand.demo"));
  ASSERT_TRUE(verdict.accepted) << verdict.detail;
  EXPECT_EQ(verdict.name, "FINNE");
  EXPECT_EQ(verdict.score, 50);
  EXPECT_EQ(verdict.level, 1);
  EXPECT_EQ(verdict.frames, 11686);
  EXPECT_EQ(verdict.differsAt, -1);

  // A repeat of a key already held moved a frame later changes nothing in
  // the game: its keys are another play, but the game is the same one.
  const std::string moved =
      replaced(fixture("played-by-hand.demo"), "\n3002 down left\n", "\n3003 down left\n");
  const Verdict same = verified(moved);
  ASSERT_TRUE(same.accepted) << same.detail;
  EXPECT_NE(same.playHash, verdict.playHash);
  EXPECT_EQ(same.gameHash, verdict.gameHash);
  EXPECT_EQ(same.gameHash.size(), 64U);
  // Another game has another hash.
  EXPECT_NE(game().verdict.gameHash, verdict.gameHash);
}

TEST(Verifier, AChangedKeyIsRejectedAtTheFirstCheckedFrameThatDiffers) {
  const Game& g = game();
  Script script;
  ScriptError error;
  ASSERT_TRUE(parseScript(g.demo, script, error));
  const int64_t end = script.demo.endFrame;
  // A key of the play a frame later: the game goes another way.
  const std::string& key = g.keys.at(g.keys.size() / 2);
  const int64_t keyFrame = frameOf(key);
  const std::string moved = std::to_string(keyFrame + 1) + key.substr(key.find(' '));
  // The fixture is of the first format, with the end line alone to check; the
  // same game recorded today carries a check line every so many frames.
  const std::string checked = recordTableGame(g.keys, end);
  ASSERT_NE(checked.find("\ncheck "), std::string::npos);
  // The world goes astray at the moved key; the first check line at or
  // after it is where that is seen.
  const int64_t firstCheckAfter = (keyFrame / kDemoCheckInterval + 1) * kDemoCheckInterval;
  const struct {
    const char* what;
    std::string demo;
    int64_t earliest;
    int64_t latest;
  } cases[] = {
      {"the end line alone", g.demo, end, end},
      {"check lines", checked, firstCheckAfter, end - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(verified(c.demo).accepted);
    const Verdict v = verified(replaced(c.demo, "\n" + key + "\n", "\n" + moved + "\n"));
    EXPECT_FALSE(v.accepted);
    EXPECT_GE(v.differsAt, c.earliest) << v.detail;
    EXPECT_LE(v.differsAt, c.latest) << v.detail;
    EXPECT_EQ(v.reason, "Die Aufzeichnung weicht ab ab Bild " + std::to_string(v.differsAt) + ".");
  }
}

TEST(Verifier, OnlyTheFirstGameOfADemoCounts) {
  const Game& g = game();
  const int64_t at = g.firstNameFrame();
  // A second game after the name: it starts from the level the first reached,
  // so it is no fresh start and counts for nothing, but the demo is whole.
  const Verdict v =
      verified(recordTableGame(plus(g.keys, {std::to_string(at + 300) + " down space",
                                             std::to_string(at + 302) + " up space",
                                             std::to_string(at + 330) + " down left"}),
                               at + 900));
  ASSERT_TRUE(v.accepted) << v.detail;
  EXPECT_EQ(v.name, g.verdict.name);
  EXPECT_EQ(v.score, g.verdict.score);
  EXPECT_EQ(v.level, g.verdict.level);
  EXPECT_EQ(v.frames, g.verdict.frames);
  EXPECT_EQ(v.playHash, g.verdict.playHash);
}

TEST(Verifier, TheSamePlayUnderAnotherNameHasTheSamePlayHash) {
  const Game& g = game();
  const int64_t at = g.firstNameFrame();
  const std::string other = recordTableGame(
      plus(g.play(), {std::to_string(at) + " down v", std::to_string(at + 3) + " down e",
                      std::to_string(at + 6) + " down l", std::to_string(at + 9) + " down enter"}),
      at + 20);
  const Verdict v = verified(other);
  ASSERT_TRUE(v.accepted) << v.detail;
  EXPECT_EQ(v.name, "VEL");
  EXPECT_NE(v.name, g.verdict.name);
  EXPECT_EQ(v.score, g.verdict.score);
  EXPECT_EQ(v.eventsBeforePrompt, g.verdict.eventsBeforePrompt);
  EXPECT_EQ(v.playHash, g.verdict.playHash);
  EXPECT_EQ(v.playHash, playHashOf(submitted(other), v.eventsBeforePrompt));
  // One key of the play more, and it is another play.
  EXPECT_NE(playHashOf(submitted(other), v.eventsBeforePrompt - 1), v.playHash);
}

TEST(Verifier, NormalisingGivesTheSameDemoAndHashForCrlfAByteOrderMarkAndTrailingBlanks) {
  const Game& g = game();
  std::string messy = "\xEF\xBB\xBF";
  for (char c : g.demo) messy += c == '\n' ? std::string(" \t\r\n") : std::string(1, c);
  messy += "\r\n  \r\n\n";
  const Submission clean = submitted(g.demo);
  const Submission normalised = submitted(messy);
  EXPECT_EQ(normalised.text, g.demo);
  EXPECT_EQ(normalised.demoHash, clean.demoHash);
  EXPECT_EQ(clean.demoHash, sha256Hex(g.demo));
  EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // A blank line inside stays, a missing last newline is added.
  EXPECT_EQ(normaliseDemo("a  \r\n\r\nb\t"), "a\n\nb\n");
}

// Every way a submission is refused: by its text alone (status 413 or 422,
// before any replay) or by the replay (status 0 here).
struct Refusal {
  const char* what;
  std::string body;
  int status;
  std::string title;   // the start of the German title or reason
  std::string detail;  // a part of the English detail
};

std::vector<Refusal> refusals() {
  const Game& g = game();
  const int64_t at = g.firstNameFrame();
  const std::string endLine = g.demo.substr(g.demo.rfind("end "));
  const std::string cut = g.demo.substr(0, g.demo.size() - endLine.size());
  std::string big = g.demo;
  while (big.size() <= kMaxBodyBytes) big.insert(0, "# " + std::string(98, 'x') + "\n");
  return {
      {"a demo that starts from saves",
       replaced(g.demo, "save Level.sav -", "save Level.sav BwAAAA=="), 422,
       "Kein Spiel für die Bestenliste", "save file Level.sav"},
      {"a demo with an empty save file",
       replaced(g.demo, "save Highscore.sav -", "save Highscore.sav ."), 422,
       "Kein Spiel für die Bestenliste", "save file Highscore.sav"},
      {"a demo cut short", cut, 422, "Kein beendetes Spiel", "no end line"},
      {"a key script", "1 down space\n20 down right\n", 422, "Kein Spiel für die Bestenliste",
       "not a demo"},
      {"a demo of another format", "demo 9\n", 422, "Keine gültige Aufzeichnung", "line 1"},
      {"a broken line", replaced(g.demo, "sound on", "sound loud"), 422,
       "Keine gültige Aufzeichnung", "sound on|off"},
      {"bytes that are not text", replaced(g.demo, "\ndemo 1\n", "\n# \xFF\xFE\ndemo 1\n"), 422,
       "Keine gültige Aufzeichnung", "not UTF-8"},
      {"a body over 256 KiB", big, 413, "Die Aufzeichnung ist zu groß", "more than 262144"},
      {"a last frame past an hour", cut + "end 216001 0123456789abcdef\n", 422,
       "Die Aufzeichnung ist zu lang", "past frame 216000"},
      {"no name typed (Enter alone)",
       recordTableGame(plus(g.play(), {std::to_string(at) + " down enter"}), at + 20), 0,
       "Kein Name", "name typed at the prompt is empty"},
      {"a demo that ends at the name prompt", recordTableGame(g.play(), at + 20), 0, "Kein Name",
       "before a name was entered"},
      {"a demo that ends during the game",
       recordTableGame({g.keys.begin(), g.keys.begin() + 40}, frameOf(g.keys.at(40))), 0,
       "Kein beendetes Spiel", "still running"},
      {"a demo in which no game starts", recordTableGame({"5 down left", "9 up left"}, 300), 0,
       "Kein beendetes Spiel", "no game starts"},
      // The bot loses this one at once.
      {"a game with too few points for the name prompt", playTableGame(2).demo, 0, "Kein Name",
       "too few points"},
  };
}

TEST(Verifier, EachRefusalHasItsReason) {
  for (const Refusal& r : refusals()) {
    SCOPED_TRACE(r.what);
    Submission submission;
    Problem problem;
    const bool taken = checkSubmission(r.body, submission, problem);
    if (r.status != 0) {
      ASSERT_FALSE(taken);
      EXPECT_EQ(problem.status, r.status);
      EXPECT_EQ(problem.title.rfind(r.title, 0), 0u) << problem.title;
      EXPECT_NE(problem.detail.find(r.detail), std::string::npos) << problem.detail;
      // The replay refuses the same on its own.
      if (r.status == 422) {
        Submission unchecked;
        unchecked.text = normaliseDemo(r.body);
        const Verdict v = verifyDemo(unchecked);
        EXPECT_FALSE(v.accepted);
        EXPECT_EQ(v.reason, problem.title);
      }
      continue;
    }
    ASSERT_TRUE(taken) << problem.detail;
    const Verdict v = verifyDemo(submission);
    EXPECT_FALSE(v.accepted);
    EXPECT_EQ(v.differsAt, -1) << v.detail;
    EXPECT_EQ(v.reason.rfind(r.title, 0), 0u) << v.reason;
    EXPECT_NE(v.detail.find(r.detail), std::string::npos) << v.detail;
  }
}

TEST(Verifier, EachLimitIsHeldJustPastIt) {
  struct Case {
    size_t bytes;
    int64_t lastFrame;
    size_t keyLines;
    int status;
  };
  for (const Case& c :
       {Case{kMaxBodyBytes, kMaxFrames, kMaxKeyLines, 0}, Case{kMaxBodyBytes + 1, 0, 0, 413},
        Case{0, kMaxFrames + 1, 0, 422}, Case{0, 0, kMaxKeyLines + 1, 422}}) {
    Problem problem;
    EXPECT_EQ(withinLimits(c.bytes, c.lastFrame, c.keyLines, problem), c.status == 0);
    EXPECT_EQ(problem.status, c.status);
  }
}

TEST(Verifier, InAChildTheVerdictIsTheSameAndAChildOverALimitIsRejectedSayingSo) {
  const Game& g = game();
  const Submission submission = submitted(g.demo);
  const Verdict child = verifyInChild(submission, VerifyLimits{});
  ASSERT_TRUE(child.accepted) << child.detail;
  EXPECT_EQ(child.name, g.verdict.name);
  EXPECT_EQ(child.score, g.verdict.score);
  EXPECT_EQ(child.level, g.verdict.level);
  EXPECT_EQ(child.frames, g.verdict.frames);
  EXPECT_EQ(child.eventsBeforePrompt, g.verdict.eventsBeforePrompt);
  EXPECT_EQ(child.playHash, g.verdict.playHash);
  EXPECT_GT(child.peakMemoryBytes, 0);

  // A rejection comes back whole.
  const Verdict refused = verifyInChild(submitted(recordTableGame(g.play(), 0)), VerifyLimits{});
  EXPECT_FALSE(refused.accepted);
  EXPECT_EQ(refused.reason.rfind("Kein", 0), 0u) << refused.reason;

  if (!test::kAddressSanitizer) {
    // The same game with a long comment, whose copy alone is more than the
    // child may add, verified from a small process of its own (this one's
    // heap may hold enough free memory for the copy).
    test::ScratchDir dir(false);
    std::string padded = g.demo;
    padded.insert(0, "# " + std::string(200 << 10, 'x') + "\n");
    std::ofstream(dir / "padded.demo", std::ios::binary) << padded;
    const auto probe = [&dir](size_t memoryBytes) {
      const std::string command = std::string(VEL_VERIFY_PROBE) + " " +
                                  (dir / "padded.demo").string() + " " +
                                  std::to_string(memoryBytes) + " >" + (dir / "out.txt").string();
      EXPECT_EQ(std::system(command.c_str()), 0);
      return test::readFileText(dir / "out.txt");
    };
    EXPECT_EQ(probe(64 << 10), "Die Prüfung brauchte zu viel Speicher.\n");
    EXPECT_EQ(probe(size_t{64} << 20), "accepted\n");
  }
}

}  // namespace
}  // namespace vel::table
