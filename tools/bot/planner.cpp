// The long run's bot: its goals, its moves towards eggs, nest and squids,
// the creatures it dodges, and its name entries.
#include "tools/bot/planner.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <random>

#include "platform/keys.h"
#include "replay/demo.h"
#include "replay/session.h"
#include "tools/bot/key_writer.h"
#include "tools/bot/touch_predictor.h"

namespace vel {
namespace {

// Just above the egg's contact window: the lowest y from which the floor is
// reached for a pickup.
constexpr int32_t kLowestPickupY = kEggContact.belowY + 1;
// Well inside the nest's reach.
constexpr int32_t kNestScroll = 20;
static_assert(2 * kNestScroll < kNestReachScrollX, "the nest stays in reach while swimming to it");

// The camera position at which the player's sprite begins at world x.
int32_t scrollFor(int32_t worldX) {
  return (worldX - kPlayerScreenX) / 2;
}

int32_t playerX(const WorldState& w) {
  return playerWorldX(w.scrollX);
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

// A held arrow key and when its next auto-repeat is due.
struct Held {
  uint32_t key = 0;
  int64_t nextRepeat = 0;
};

class Bot {
 public:
  Bot(Program& program, HeadlessSession& session, uint32_t seed, int64_t lastFrame)
      : program_(program), session_(session), rng_(seed), lastFrame_(lastFrame) {}

  // Plays one table game: no sound switching, a climb to a level the seed
  // chooses, and the run ends a little after the game and its name entry.
  void playOneTableGame() { tableGame_ = true; }
  int64_t lastFrame() const { return lastFrame_; }

  // Decides the keys of the next frame.
  void afterFrame() {
    const WorldState& w = program_.game.world;
    next_ = frame_ + 1;
    decide(w);
    std::vector<ScriptEvent> events = keys_.take(next_, lastFrame_, lines);
    wasOnTitle_ = w.onTitleScreen != 0;
    wasEntering_ = w.enteringName != 0;
    lastVictoryTimer_ = w.victoryTimer;
    lastLevel_ = w.level;
    lastCarrying_ = w.carryingEgg != 0;
    ++frame_;
    session_.setScript(std::move(events), lastFrame_);
  }

  std::vector<std::string> lines;
  LongRunSummary summary;

 private:
  // Random helpers on the generator's raw output, which the standard fixes
  // for every library, so one seed makes one script everywhere.
  int32_t between(int32_t lo, int32_t hi) {
    return lo + static_cast<int32_t>(rng_() % static_cast<uint32_t>(hi - lo + 1));
  }
  bool chance(uint32_t oneIn) { return rng_() % oneIn == 0; }

  void at(int64_t frame, bool down, uint32_t key) { keys_.at(frame, down, key); }
  void tap(uint32_t key, int64_t frame) {
    at(frame, true, key);
    at(frame + between(1, 4), false, key);
  }
  bool busy() const { return keys_.busy(); }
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
    if (target >= kMaxPlayerY) return 1;
    if (w.playerY < target - 3) return 1;
    if (w.playerY > target + 3) return -1;
    return 0;
  }

  void decide(const WorldState& w) {
    noteChanges(w);
    // Sound off now and then, and on again a while later.
    if (!tableGame_ && (next_ == soundBackAt_ || (soundBackAt_ == 0 && chance(3000)))) {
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
      // Too few points: nothing more to type.
      if (tableGame_ && w.enteringName == 0) lastFrame_ = std::min(lastFrame_, frame_ + 30);
      return;
    }
    if (wasEntering_ && w.enteringName == 0 && w.onTitleScreen != 0) {
      ++summary.nameEntries;
      note("name entered");
      if (tableGame_) lastFrame_ = std::min(lastFrame_, frame_ + between(1, 40));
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
    if (tableGame_) {
      goal_ = chance(20) ? Goal::QuickLoss : Goal::Free;
      startAt_ = 0;
      climbTarget_ = between(0, 2);
    } else if (!victoryDone_ && victoryTries_ < 3 && w.highestLevel == kLastLevel) {
      goal_ = Goal::Victory;
      startAt_ = kLastLevel;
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
        return w.level >= climbTarget_ && kEggCount - w.eggsLeft >= eggsBeforeLoss_ &&
               w.eggsLeft > 0;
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

  int firstTouchNow(const WorldState& w, int dx, int dy) const {
    return firstTouch(w, dx, dy, TouchKinds{avoidFish_, avoidCrabs_});
  }

  // Keeps the wanted move when nothing is foreseen to touch the player on it;
  // otherwise takes the move that puts the touch off longest, the nearest to
  // the wanted one among equals.
  void dodge(const WorldState& w, int& dx, int& dy) {
    if (w.stunned != 0 || !dodging_) return;
    int best = firstTouchNow(w, dx, dy);
    if (best > kTouchHorizon) return;
    int bestCost = 0;
    const int wantX = dx;
    const int wantY = dy;
    for (int mx = -1; mx <= 1; ++mx) {
      for (int my = -1; my <= 1; ++my) {
        const int touch = firstTouchNow(w, mx, my);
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
                                    std::abs(w.playerY - std::min(w.fishY[i], kMaxPlayerY)) / 2) +
                           fishPenalty_;
      if (cost < fishCost) {
        fish = i;
        fishCost = cost;
      }
    }
    if (fish >= 0 && fishCost < crabCost) {
      avoidFish_ = false;
      dx = towardScroll(w, scrollFor(w.fishX[fish]), 6);
      dy = towardY(w, std::min(w.fishY[fish], kMaxPlayerY - 1));
    } else {
      avoidCrabs_ = false;
      followCrab(w, crab, dx, dy);
    }
  }

  Program& program_;
  HeadlessSession& session_;
  std::mt19937 rng_;
  int64_t lastFrame_;
  int64_t frame_ = 0;
  int64_t next_ = 1;
  KeyWriter keys_;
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
  bool tableGame_ = false;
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

}  // namespace

TableGame playTableGame(uint32_t seed) {
  // Far more than a game to the fourth level takes; the bot ends the run
  // soon after the game.
  constexpr int64_t kMaxFrames = 60000;
  HeadlessSession session;
  session.withoutDrawing();
  session.program->savesInMemory = true;
  session.setScript({}, kMaxFrames);
  Bot bot(*session.program, session, seed, kMaxFrames);
  bot.playOneTableGame();
  std::string end;
  session.onFrame = [&](int64_t frame) {
    bot.afterFrame();
    if (frame >= bot.lastFrame() && end.empty()) {
      end = "end " + std::to_string(frame) + " " +
            checksumText(worldChecksum(frame, *session.program)) + "\n";
    }
  };
  session.run();
  TableGame game;
  game.demo = "# A table game played by the bot, seed " + std::to_string(seed) + "\ndemo " +
              std::to_string(kDemoVersion) + "\n";
  for (const char* file : kDemoSaveFiles) game.demo += std::string("save ") + file + " -\n";
  game.demo += "sound on\n";
  for (const std::string& line : bot.lines) game.demo += line + "\n";
  game.demo += end;
  game.summary = bot.summary;
  return game;
}

LongRun playLongRun(uint32_t seed, int64_t frames) {
  HeadlessSession session;
  session.setScript({}, frames);
  Bot bot(*session.program, session, seed, frames);
  session.onFrame = [&bot](int64_t) { bot.afterFrame(); };
  session.run();
  return LongRun{std::move(bot.lines), bot.summary};
}

}  // namespace vel
