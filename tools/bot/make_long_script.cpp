// vel-make-long-script: plays the game on the headless platform with a small
// seeded bot and writes the keys it pressed as a vel-replay script. The bot
// looks at the world after every frame and decides the keys of the next one,
// the way a player at a keyboard would: held arrows repeat their key-down
// every few frames, letters and Space are short taps.
//
// The run is planned to cover a lot of the game: a game started at the last
// level and played to the victory (when "Level.sav" offers it), a game
// climbing from the first level to the fourth and then lost on purpose, a
// game lost at once with no points, and free games until the frames run out.
// The program is never closed: the script ends with the game still running,
// and the replay ends at --frames.
//
//   vel-make-long-script --assets DIR [--level-sav FILE] [--seed N] [--frames N] --out FILE
//
// DIR holds Graphics/ and Sounds/ (build-*/game). The run happens in a fresh
// temporary folder holding copies of them and of FILE as "Level.sav", so the
// save files the game writes stay there. The same arguments give the same
// script, byte for byte.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/bmp_decoder.h"
#include "platform/headless/headless_platform.h"
#include "platform/keys.h"
#include "tools/replay/key_names.h"

namespace {

using namespace vel;
namespace fs = std::filesystem;

constexpr int32_t kFloorY = 410;
constexpr int32_t kLowestPickupY = 401;
// Well inside the nest's reach, which ends at scrollX 50.
constexpr int32_t kNestScroll = 20;
constexpr int32_t kLastLevelIndex = 7;

// The camera position at which the player's sprite begins at world x.
int32_t scrollFor(int32_t worldX) {
  return (worldX - 288) / 2;
}

int32_t playerX(const WorldState& w) {
  return 2 * w.scrollX + 288;
}

enum class Goal { Victory, Climb, QuickLoss, Free };

const char* goalText(Goal goal) {
  switch (goal) {
    case Goal::Victory:
      return "play the last level to the victory";
    case Goal::Climb:
      return "climb a few levels, then lose on purpose";
    case Goal::QuickLoss:
      return "lose at once without a point";
    case Goal::Free:
      return "free play";
  }
  return "";
}

struct Timed {
  int64_t frame;
  bool down;
  uint32_t key;
};

// A held arrow key and when its next auto-repeat is due.
struct Held {
  uint32_t key = 0;
  int64_t nextRepeat = 0;
};

struct Summary {
  int games = 0;
  int gameOvers = 0;
  int victories = 0;
  int nameEntries = 0;
  int unqualified = 0;
  int32_t highestLevel = 0;
};

class Bot : public FrameObserver {
 public:
  Bot(Program& program, HeadlessWindows& windows, uint32_t seed, int64_t lastFrame)
      : program_(program), windows_(windows), rng_(seed), lastFrame_(lastFrame) {}

  void afterFrame() override {
    const WorldState& w = program_.game.world;
    next_ = frame_ + 1;
    decide(w);
    std::vector<ScriptEvent> events;
    std::vector<Timed> later;
    for (const Timed& t : scheduled_) {
      if (t.frame != next_) {
        later.push_back(t);
        continue;
      }
      if (next_ > lastFrame_) continue;
      events.push_back(ScriptEvent{
          next_, t.down ? ScriptEvent::Kind::KeyDown : ScriptEvent::Kind::KeyUp, t.key});
      lines.push_back(std::to_string(next_) + (t.down ? " down " : " up ") + keyName(t.key));
    }
    scheduled_ = std::move(later);
    wasOnTitle_ = w.onTitleScreen != 0;
    wasEntering_ = w.enteringName != 0;
    lastVictoryTimer_ = w.victoryTimer;
    lastLevel_ = w.level;
    lastCarrying_ = w.carryingEgg != 0;
    ++frame_;
    windows_.setScript(std::move(events), lastFrame_);
    windows_.setNextFrame(frame_);
  }

  std::vector<std::string> lines;
  Summary summary;

 private:
  // Random helpers on the generator's raw output, which the standard fixes
  // for every library, so one seed makes one script everywhere.
  int32_t between(int32_t lo, int32_t hi) {
    return lo + static_cast<int32_t>(rng_() % static_cast<uint32_t>(hi - lo + 1));
  }
  bool chance(uint32_t oneIn) { return rng_() % oneIn == 0; }

  void at(int64_t frame, bool down, uint32_t key) { scheduled_.push_back(Timed{frame, down, key}); }
  void tap(uint32_t key, int64_t frame) {
    at(frame, true, key);
    at(frame + between(1, 4), false, key);
  }
  bool busy() const { return !scheduled_.empty(); }
  void note(const std::string& text) {
    lines.push_back("# " + std::to_string(frame_) + ": " + text);
  }

  // Holds the wanted arrow of one axis: a change releases the old key and
  // presses the new one; a key kept down repeats as the keyboard does.
  void holdAxis(Held& held, uint32_t want) {
    if (held.key != want) {
      const bool rollover = held.key != 0 && want != 0 && chance(16);
      // Pressing the new key before letting go of the old one stops the axis
      // until the next repeat, as on a real keyboard.
      if (rollover) at(next_, true, want);
      if (held.key != 0) at(next_, false, held.key);
      if (want != 0 && !rollover) at(next_, true, want);
      held.key = want;
      held.nextRepeat = next_ + between(12, 25);
    } else if (want != 0 && next_ >= held.nextRepeat) {
      at(next_, true, want);
      held.nextRepeat = next_ + between(3, 8);
    }
  }

  void hold(int dx, int dy) {
    holdAxis(horizontal_, dx < 0 ? vk::kLeft : dx > 0 ? vk::kRight : 0);
    holdAxis(vertical_, dy < 0 ? vk::kUp : dy > 0 ? vk::kDown : 0);
  }

  void releaseAll() { hold(0, 0); }

  // Starts swimming once the camera is more than `tolerance` off the target
  // and, once swimming, goes on until it is right there, so that following a
  // slow crab does not flip the key every frame.
  int towardScroll(const WorldState& w, int32_t target, int32_t tolerance) {
    const int32_t off = target - w.scrollX;
    const int moving = horizontal_.key == vk::kRight ? 1 : horizontal_.key == vk::kLeft ? -1 : 0;
    if (moving != 0 && off * moving > 1) return moving;
    if (off > tolerance) return 1;
    if (off < -tolerance) return -1;
    return 0;
  }

  int towardY(const WorldState& w, int32_t target) {
    if (target >= kFloorY) return 1;
    if (w.playerY < target - 3) return 1;
    if (w.playerY > target + 3) return -1;
    return 0;
  }

  void decide(const WorldState& w) {
    noteChanges(w);
    // Sound off now and then, and on again a while later.
    if (next_ == soundBackAt_ || (soundBackAt_ == 0 && chance(3000))) {
      tap(vk::kF5, next_);
      soundBackAt_ = next_ == soundBackAt_ ? 0 : next_ + between(100, 600);
    }
    if (w.onTitleScreen != 0 && w.enteringName != 0) {
      enterName(w);
    } else if (w.onTitleScreen != 0) {
      title(w);
    } else {
      play(w);
    }
  }

  void noteChanges(const WorldState& w) {
    if (frame_ == 0) return;
    summary.highestLevel = std::max(summary.highestLevel, w.level);
    if (wasOnTitle_ && w.onTitleScreen == 0) {
      ++summary.games;
      note("game " + std::to_string(summary.games) + " starts at level " +
           std::to_string(w.level + 1) + ": " + goalText(goal_));
      startLevelPlan(w);
      return;
    }
    if (!wasOnTitle_ && w.onTitleScreen != 0) {
      const bool won = lastVictoryTimer_ == 1 && w.victoryTimer == 0;
      if (won) {
        ++summary.victories;
        if (goal_ == Goal::Victory) victoryDone_ = true;
      } else {
        ++summary.gameOvers;
      }
      std::string text = won ? "the victory ends the game" : "game over";
      text += " at level " + std::to_string(w.level + 1) + " with " + std::to_string(w.score) +
              " points";
      if (w.enteringName != 0) {
        text += ", the name prompt shows";
      } else {
        ++summary.unqualified;
        text += ", too few for the table";
      }
      note(text);
      gameEnded(w);
      return;
    }
    if (wasEntering_ && w.enteringName == 0 && w.onTitleScreen != 0) {
      ++summary.nameEntries;
      note("name entered");
    }
    if (w.onTitleScreen != 0) return;
    if (w.victoryTimer > lastVictoryTimer_) {
      note("the victory begins");
      startLevelPlan(w);
    } else if (w.level != lastLevel_) {
      note("level " + std::to_string(w.level + 1) + " begins");
      startLevelPlan(w);
    }
    if (!lastCarrying_ && w.carryingEgg != 0) {
      // Near the nest the egg is worth taking home; far from it, losing it to
      // a crab or a fish is quicker, and picking them all up is what moves
      // the game on.
      deliver_ = goal_ != Goal::QuickLoss && (w.scrollX < deliverReach_ || chance(10));
      fishPenalty_ = between(20, 120) + 30 * w.level;
    }
  }

  void gameEnded(const WorldState& w) {
    releaseAll();
    titleWait_ = between(20, 200);
    nameTyped_ = false;
    if (goal_ == Goal::Victory) ++victoryTries_;
    if (goal_ == Goal::Climb && w.level >= climbTarget_) climbDone_ = true;
    if (goal_ == Goal::QuickLoss && w.enteringName == 0) quickLossDone_ = true;
    goalChosen_ = false;
  }

  void startLevelPlan(const WorldState& w) {
    introWait_ = chance(4) ? between(0, 400) : 0;
    cruiseY_ = between(300, 398);
    visitBlue_ = goal_ != Goal::QuickLoss && (w.level == 1 || w.level >= 3) &&
                 (goal_ == Goal::Victory || !chance(4));
    visitRed_ = goal_ != Goal::QuickLoss && w.level >= 2 && (goal_ == Goal::Victory || !chance(4));
    eggsBeforeLoss_ = between(0, 4);
    // Some levels are played carelessly, which gets the player hit more.
    dodging_ = goal_ == Goal::Victory || !chance(4);
  }

  void chooseGoal(const WorldState& w) {
    goalChosen_ = true;
    if (!victoryDone_ && victoryTries_ < 3 && w.highestLevel == kLastLevelIndex) {
      goal_ = Goal::Victory;
      startAt_ = kLastLevelIndex;
    } else if (!climbDone_) {
      goal_ = Goal::Climb;
      startAt_ = 0;
      climbTarget_ = 3;
    } else if (!quickLossDone_) {
      goal_ = Goal::QuickLoss;
      startAt_ = 0;
    } else {
      goal_ = Goal::Free;
      startAt_ = between(0, w.highestLevel);
      climbTarget_ = startAt_ + between(0, 3);
    }
    deliverReach_ = goal_ == Goal::Victory ? 900 : between(300, 900);
  }

  void title(const WorldState& w) {
    releaseAll();
    if (!goalChosen_) chooseGoal(w);
    if (busy()) return;
    if (titleWait_ > 0) {
      --titleWait_;
      // Arrows on the title only choose which way the fish will face.
      if (chance(120)) tap(chance(2) ? vk::kLeft : vk::kRight, next_);
      return;
    }
    if (w.startLevel < startAt_) {
      tap(vk::kUp, next_ + between(0, 6));
    } else if (w.startLevel > startAt_) {
      tap(vk::kDown, next_ + between(0, 6));
    } else {
      tap(vk::kSpace, next_ + between(0, 10));
    }
  }

  void enterName(const WorldState& /*w*/) {
    releaseAll();
    if (nameTyped_) return;
    nameTyped_ = true;
    int64_t t = next_ + between(10, 80);
    const int letters = chance(6) ? 0 : between(1, 7);
    for (int i = 0; i < letters; ++i) {
      // Now and then a digit, which the prompt does not take.
      if (chance(8)) {
        tap('0' + static_cast<uint32_t>(between(0, 9)), t);
        t += between(4, 15);
      }
      tap('A' + static_cast<uint32_t>(between(0, 25)), t);
      t += between(4, 20);
    }
    if (letters < 7) tap(vk::kEnter, t);
  }

  bool losingNow(const WorldState& w) const {
    switch (goal_) {
      case Goal::QuickLoss:
        return true;
      case Goal::Climb:
      case Goal::Free:
        return w.level >= climbTarget_ && 10 - w.eggsLeft >= eggsBeforeLoss_ && w.eggsLeft > 0;
      case Goal::Victory:
        return false;
    }
    return false;
  }

  void play(const WorldState& w) {
    if (distraction_ > 0) {
      --distraction_;
      hold(distractX_, distractY_);
      return;
    }
    if (chance(300)) {
      distraction_ = between(3, 40);
      distractX_ = between(-1, 1);
      distractY_ = between(-1, 1);
    }
    // Stray keys, which do nothing during play.
    if (chance(700))
      tap(chance(2) ? vk::kSpace : 'A' + static_cast<uint32_t>(between(0, 25)), next_);
    if (w.introTimer > 0 && introWait_ > 0) {
      --introWait_;
      hold(0, 0);
      return;
    }
    int dx = 0;
    int dy = 0;
    avoidFish_ = true;
    avoidCrabs_ = true;
    if (losingNow(w)) {
      avoidCrabs_ = false;
      followNearestCrab(w, dx, dy);
    } else if (w.carryingEgg != 0) {
      if (deliver_) {
        dx = towardScroll(w, kNestScroll, kNestScroll);
        dy = w.scrollX < 150 ? 1 : towardY(w, cruiseY_);
      } else {
        loseEgg(w, dx, dy);
      }
    } else if (visitBlue_ && w.blueSquidUsed == 0) {
      goDownTo(w, w.blueSquidX, 20, dx, dy);
    } else if (visitRed_ && w.redSquidUsed == 0) {
      goDownTo(w, w.redSquidX, 20, dx, dy);
    } else {
      int best = -1;
      for (int i = 0; i < kEggCount; ++i) {
        if (w.eggPresent[i] == 0) continue;
        if (best < 0 || std::abs(w.eggX[i] - playerX(w)) < std::abs(w.eggX[best] - playerX(w))) {
          best = i;
        }
      }
      if (best >= 0) goDownTo(w, w.eggX[best], 5, dx, dy);
    }
    dodge(w, dx, dy);
    hold(dx, dy);
  }

  // Frames until the first touch if the player swims (dx, dy) and every
  // creature keeps its course; kHorizon + 1 when none is foreseen. The
  // windows are those in which each creature touches the player, widened by a
  // few pixels, since courses change.
  static constexpr int kHorizon = 14;
  int firstTouch(const WorldState& w, int dx, int dy) const {
    int32_t s = w.scrollX;
    int32_t y = w.playerY;
    for (int t = 1; t <= kHorizon; ++t) {
      s = std::clamp(s + 2 * dx, 0, kMaxScrollX);
      y = std::clamp(y + 2 * dy, 0, kFloorY);
      const int32_t left = 2 * s;
      const bool still = w.introTimer > t;
      auto at = [&](int32_t v, int32_t d) { return still ? v : v + d * t; };
      if (avoidFish_) {
        for (int i = 0; i < kFishSlots; ++i) {
          if (w.fishActive[i] == 0) continue;
          const int32_t fx = at(w.fishX[i], w.fishDx[i]);
          const int32_t fy = at(w.fishY[i], w.fishDy[i]);
          if (left + 250 < fx && fx < left + 326 && y - 26 < fy && fy < y + 26) return t;
        }
      }
      for (int i = 0; i < kSharkSlots; ++i) {
        if (w.sharkActive[i] == 0) continue;
        const int32_t sx = at(w.sharkX[i], w.sharkDx[i]);
        const int32_t sy = at(w.sharkY[i], w.sharkDy[i]);
        if (left + 220 < sx && sx < left + 356 && y - 26 < sy && sy < y + 26) return t;
      }
      for (int i = 0; i < kOctoSlots; ++i) {
        if (w.octoActive[i] == 0) continue;
        const int32_t ox = at(w.octoX[i], w.octoDx[i]);
        const int32_t oy = at(w.octoY[i], w.octoDy[i]);
        if (left + 160 < ox && ox < left + 296 && y - 86 < oy && oy < y + 16) return t;
      }
      if (avoidCrabs_ && y > 398) {
        for (int i = 0; i < kCrabSlots; ++i) {
          if (w.crabActive[i] == 0) continue;
          const int32_t cx = at(w.crabX[i], w.crabDx[i]);
          if (left + 250 < cx && cx < left + 326) return t;
        }
      }
    }
    return kHorizon + 1;
  }

  // Keeps the wanted move when nothing is foreseen to touch the player on it;
  // otherwise takes the move that puts the touch off longest, the nearest to
  // the wanted one among equals.
  void dodge(const WorldState& w, int& dx, int& dy) {
    if (w.stunned != 0 || !dodging_) return;
    int best = firstTouch(w, dx, dy);
    if (best > kHorizon) return;
    int bestCost = 0;
    const int wantX = dx;
    const int wantY = dy;
    for (int mx = -1; mx <= 1; ++mx) {
      for (int my = -1; my <= 1; ++my) {
        const int touch = firstTouch(w, mx, my);
        const int cost = std::abs(mx - wantX) + std::abs(my - wantY);
        if (touch > best || (touch == best && cost < bestCost)) {
          best = touch;
          bestCost = cost;
          dx = mx;
          dy = my;
        }
      }
    }
  }

  // Swims at cruising height to where the player's sprite begins at worldX,
  // and down to the floor on the last stretch.
  void goDownTo(const WorldState& w, int32_t worldX, int32_t tolerance, int& dx, int& dy) {
    const int32_t target = scrollFor(worldX);
    dx = towardScroll(w, target, tolerance);
    dy = std::abs(w.scrollX - target) < 60 ? 1 : towardY(w, cruiseY_);
  }

  int nearestCrab(const WorldState& w) const {
    int best = -1;
    for (int i = 0; i < kCrabSlots; ++i) {
      if (w.crabActive[i] == 0) continue;
      if (best < 0 || std::abs(w.crabX[i] - playerX(w)) < std::abs(w.crabX[best] - playerX(w))) {
        best = i;
      }
    }
    return best;
  }

  void followCrab(const WorldState& w, int crab, int& dx, int& dy) {
    if (crab < 0) return;
    goDownTo(w, w.crabX[crab], 6, dx, dy);
  }

  void followNearestCrab(const WorldState& w, int& dx, int& dy) {
    followCrab(w, nearestCrab(w), dx, dy);
  }

  // Loses the carried egg to whatever is quickest to reach: a crab on the
  // floor, or a fish, whose stun costs time of its own.
  void loseEgg(const WorldState& w, int& dx, int& dy) {
    const int crab = nearestCrab(w);
    int32_t crabCost = INT32_MAX;
    if (crab >= 0) {
      crabCost = std::abs(w.scrollX - scrollFor(w.crabX[crab])) / 2 +
                 std::max(0, kLowestPickupY - w.playerY) / 2;
    }
    int fish = -1;
    int32_t fishCost = INT32_MAX;
    for (int i = 0; i < kFishSlots; ++i) {
      if (w.fishActive[i] == 0) continue;
      const int32_t cost = std::max(std::abs(w.scrollX - scrollFor(w.fishX[i])) / 2,
                                    std::abs(w.playerY - std::min(w.fishY[i], kFloorY)) / 2) +
                           fishPenalty_;
      if (cost < fishCost) {
        fish = i;
        fishCost = cost;
      }
    }
    if (fish >= 0 && fishCost < crabCost) {
      avoidFish_ = false;
      dx = towardScroll(w, scrollFor(w.fishX[fish]), 6);
      dy = towardY(w, std::min(w.fishY[fish], kFloorY - 1));
    } else {
      avoidCrabs_ = false;
      followCrab(w, crab, dx, dy);
    }
  }

  Program& program_;
  HeadlessWindows& windows_;
  std::mt19937 rng_;
  int64_t lastFrame_;
  int64_t frame_ = 0;
  int64_t next_ = 1;
  std::vector<Timed> scheduled_;
  Held horizontal_;
  Held vertical_;

  bool wasOnTitle_ = true;
  bool wasEntering_ = false;
  int32_t lastVictoryTimer_ = 0;
  int32_t lastLevel_ = 0;
  bool lastCarrying_ = false;

  Goal goal_ = Goal::Free;
  bool goalChosen_ = false;
  int32_t startAt_ = 0;
  int32_t climbTarget_ = 0;
  int32_t deliverReach_ = 600;
  int victoryTries_ = 0;
  bool victoryDone_ = false;
  bool climbDone_ = false;
  bool quickLossDone_ = false;
  int titleWait_ = 60;
  bool nameTyped_ = false;

  int introWait_ = 0;
  int32_t cruiseY_ = 350;
  bool visitBlue_ = false;
  bool visitRed_ = false;
  int32_t eggsBeforeLoss_ = 0;
  bool deliver_ = false;
  int32_t fishPenalty_ = 60;
  bool dodging_ = true;
  bool avoidFish_ = true;
  bool avoidCrabs_ = true;
  int distraction_ = 0;
  int64_t soundBackAt_ = 0;
  int distractX_ = 0;
  int distractY_ = 0;
};

int usage(const char* why) {
  std::fprintf(stderr,
               "vel-make-long-script: %s\nusage: vel-make-long-script --assets DIR "
               "[--level-sav FILE] [--seed N] [--frames N] --out FILE\n",
               why);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string assets;
  std::string levelSav;
  std::string out;
  uint32_t seed = 1;
  int64_t frames = 50000;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return usage(("missing value for " + arg).c_str());
    const std::string value = argv[++i];
    if (arg == "--assets") {
      assets = value;
    } else if (arg == "--level-sav") {
      levelSav = value;
    } else if (arg == "--out") {
      out = value;
    } else if (arg == "--seed" || arg == "--frames") {
      char* end = nullptr;
      const long long number = std::strtoll(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || number < 1) {
        return usage((arg + " needs a whole number from 1 up").c_str());
      }
      if (arg == "--seed") {
        seed = static_cast<uint32_t>(number);
      } else {
        frames = number;
      }
    } else {
      return usage(("unknown option " + arg).c_str());
    }
  }
  if (assets.empty() || out.empty()) return usage("--assets and --out are needed");

  const fs::path outPath = fs::absolute(out);
  const fs::path work =
      fs::temp_directory_path() / ("vel-long-script-" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  fs::copy(fs::path(assets) / "Graphics", work / "Graphics", fs::copy_options::recursive);
  fs::copy(fs::path(assets) / "Sounds", work / "Sounds", fs::copy_options::recursive);
  if (!levelSav.empty()) fs::copy_file(levelSav, work / "Level.sav");
  const fs::path previous = fs::current_path();
  fs::current_path(work);

  HeadlessWindows windows;
  HeadlessPresenter presenter;
  BmpImageDecoder images;
  HeadlessSound sound;
  windows.setScript({}, frames);
  Platform platform{windows, presenter, images, sound};
  auto program = std::make_unique<Program>(platform);
  Bot bot(*program, windows, seed, frames);
  program->setFrameObserver(&bot);
  program->run(1);
  program.reset();

  fs::current_path(previous);
  fs::remove_all(work);

  std::ostringstream command;
  command << "vel-make-long-script --assets GAME_DIR";
  if (!levelSav.empty()) command << " --level-sav " << levelSav;
  command << " --seed " << seed << " --frames " << frames << " --out " << out;
  const Summary& s = bot.summary;
  std::ofstream file(outPath, std::ios::binary);
  file << "# A long run made by a bot that plays the game: eggs fetched, delivered or\n"
          "# lost to crabs and fish, squids nudged, names typed, sound switched.\n"
          "# Made with: "
       << command.str() << "\n# Replay it with --frames " << frames
       << " in a folder holding Graphics/, Sounds/ and the Level.sav\n"
          "# that lies beside this script (if any). Comments below give what the bot saw\n"
          "# after the frame they name; levels are counted from 1, as the game shows them.\n"
       << "# Reached: " << s.games << " games, highest level " << s.highestLevel + 1 << ", "
       << s.victories << " victories, " << s.gameOvers << " game overs, " << s.nameEntries
       << " names entered, " << s.unqualified << " scores too low for the table.\n";
  for (const std::string& line : bot.lines) file << line << '\n';
  file.close();
  std::fprintf(stderr,
               "%s: %zu lines; %d games, highest level %d, %d victories, %d game overs, %d names, "
               "%d unqualified\n",
               out.c_str(), bot.lines.size(), s.games, s.highestLevel + 1, s.victories, s.gameOvers,
               s.nameEntries, s.unqualified);
  return file ? 0 : 1;
}
