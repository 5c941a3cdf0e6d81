// Whole frames as the replay tool records them, compared with golden traces
// and pictures: the title, level intros, play at several camera positions and
// the victory. Each scenario is a script in tests/fixtures/render whose
// comments name the frames to compare ("# check: 0 40") and, optionally, the
// level the save file holds ("# saved level: 3"); the golden lines of those
// frames are in NAME.jsonl and hashes of their pictures in NAME.shots.
//
// After an intended change of the game's picture or rules, run the test with
// VEL_UPDATE_GOLDENS=1 to write the goldens again, and look at them before
// committing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "support/test_support.h"

namespace vel::test {
namespace {

namespace fs = std::filesystem;

struct Scenario {
  std::vector<int64_t> checkFrames;
  int32_t savedLevel = -1;
};

Scenario readScenario(const std::string& script) {
  Scenario scenario;
  std::istringstream lines(script);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string hash, word;
    words >> hash >> word;
    if (hash != "#") continue;
    if (word == "check:") {
      int64_t frame = 0;
      while (words >> frame) scenario.checkFrames.push_back(frame);
    } else if (word == "saved") {
      words >> word >> scenario.savedLevel;
    }
  }
  return scenario;
}

std::string fnv1a(const std::string& bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// The trace's lines by frame number.
std::map<int64_t, std::string> linesByFrame(const std::string& trace) {
  std::map<int64_t, std::string> out;
  std::istringstream lines(trace);
  std::string line;
  while (std::getline(lines, line)) {
    long long frame = -1;
    if (std::sscanf(line.c_str(), "{\"frame\":%lld,", &frame) == 1) out[frame] = line;
  }
  return out;
}

// Where two lines first part, with a little of each around it.
std::string firstDifference(const std::string& expected, const std::string& actual) {
  size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  const size_t from = at < 80 ? 0 : at - 80;
  return "first difference at character " + std::to_string(at) + "\n  expected: ..." +
         expected.substr(from, 200) + "\n  actual:   ..." + actual.substr(from, 200);
}

class GoldenTest : public ::testing::TestWithParam<const char*> {};

TEST_P(GoldenTest, ReplayMatchesTheGoldens) {
  const std::string name = GetParam();
  const fs::path fixtures = fs::path(VEL_FIXTURES) / "render";
  const fs::path scriptFile = fixtures / (name + ".script");
  const Scenario scenario = readScenario(readFileText(scriptFile));
  ASSERT_FALSE(scenario.checkFrames.empty()) << scriptFile;

  ScratchDir dir;
  if (scenario.savedLevel >= 0) {
    const int32_t level = scenario.savedLevel;
    std::ofstream(dir / "Level.sav", std::ios::binary)
        .write(reinterpret_cast<const char*>(&level), sizeof level);
  }
  int64_t lastFrame = 0;
  std::string command = replayCommand() + " --dir " + dir.path().string() + " --blits";
  for (const int64_t frame : scenario.checkFrames) {
    lastFrame = std::max(lastFrame, frame);
    command += " --shot " + std::to_string(frame) + ":" +
               (dir / (std::to_string(frame) + ".bmp")).string();
  }
  command += " --frames " + std::to_string(lastFrame) + " --trace " +
             (dir / "trace.jsonl").string() + " " + scriptFile.string();
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;

  const std::map<int64_t, std::string> trace = linesByFrame(readFileText(dir / "trace.jsonl"));
  std::string lines;
  std::string shots;
  for (const int64_t frame : scenario.checkFrames) {
    ASSERT_TRUE(trace.count(frame) == 1) << "frame " << frame << " did not run";
    lines += trace.at(frame) + "\n";
    const std::string picture = readFileText(dir / (std::to_string(frame) + ".bmp"));
    ASSERT_EQ(picture.size(), 54u + 640u * 480u * 3u) << "frame " << frame;
    shots += std::to_string(frame) + " " + fnv1a(picture) + "\n";
  }

  const fs::path linesFile = fixtures / (name + ".jsonl");
  const fs::path shotsFile = fixtures / (name + ".shots");
  if (std::getenv("VEL_UPDATE_GOLDENS") != nullptr) {
    std::ofstream(linesFile, std::ios::binary) << lines;
    std::ofstream(shotsFile, std::ios::binary) << shots;
    GTEST_SKIP() << "wrote " << linesFile << " and " << shotsFile;
  }

  const std::map<int64_t, std::string> expected = linesByFrame(readFileText(linesFile));
  for (const int64_t frame : scenario.checkFrames) {
    ASSERT_TRUE(expected.count(frame) == 1) << "no golden line for frame " << frame;
    const std::string& want = expected.at(frame);
    const std::string& got = trace.at(frame);
    EXPECT_TRUE(want == got) << name << ", frame " << frame << ": " << firstDifference(want, got);
  }
  // The pictures also depend on the art: a changed drawing needs the goldens
  // written again (VEL_UPDATE_GOLDENS=1), after a look at the new frames.
  EXPECT_EQ(readFileText(shotsFile), shots) << name;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, GoldenTest,
                         ::testing::Values("title", "intro_level3", "swim", "victory"));

}  // namespace
}  // namespace vel::test
