/*
 * Appends one frame of a trace to `out` as a single JSON object ended by a newline, so each call
 * adds one line. The object holds the frame, the sound list, a "state" object and, when `blits` is
 * given, a list of blits. The three helpers build it: `number` writes integers, `array` writes
 * fixed-size arrays, and `key` writes field names with their separating commas.
 */
#include "tools/replay/trace.h"

namespace vel {
namespace {

// Every value is widened to int64_t first, so a field prints the same way whatever its integer
// type.
void number(std::string& out, int64_t value) {
  out += std::to_string(value);
}

// N comes from the array's own type, so each fixed-size array prints whole, e.g. {3,5} becomes
// "[3,5]".
template <typename T, size_t N>
void array(std::string& out, const T (&values)[N]) {
  out += '[';
  for (size_t i = 0; i < N; ++i) {
    if (i != 0) out += ',';
    number(out, static_cast<int64_t>(values[i]));
  }
  out += ']';
}

// Writes the comma before the name, so only the first key of an object may pass `first` as true.
void key(std::string& out, const char* name, bool first = false) {
  if (!first) out += ',';
  out += '"';
  out += name;
  out += "\":";
}

}  // namespace

void appendTraceLine(std::string& out, int64_t frame, const std::vector<int>& sounds,
                     const WorldState& w, int32_t soundOn, uint32_t rngState,
                     const std::vector<TracedBlit>* blits) {
  out += "{\"frame\":";
  number(out, frame);
  out += ",\"sounds\":[";
  for (size_t i = 0; i < sounds.size(); ++i) {
    if (i != 0) out += ',';
    number(out, sounds[i]);
  }
  out += "],\"state\":{";

// `#name` makes the JSON key the WorldState member's own name, so the two cannot drift apart.
#define VEL_FIELD(name) (key(out, #name), number(out, static_cast<int64_t>(w.name)))
#define VEL_ARRAY(name) (key(out, #name), array(out, w.name))
  // Passes true because it opens the "state" object and must not be preceded by a comma.
  key(out, "scrollX", true);
  number(out, w.scrollX);
  VEL_FIELD(playerY);
  VEL_FIELD(swimDx);
  VEL_FIELD(swimDy);
  VEL_FIELD(facingRight);
  VEL_FIELD(energy);
  VEL_FIELD(stunned);
  VEL_FIELD(stunTimer);
  VEL_FIELD(carryingEgg);
  VEL_FIELD(level);
  VEL_FIELD(score);
  VEL_FIELD(eggsLeft);
  VEL_FIELD(eggsSaved);
  VEL_FIELD(highestLevel);
  VEL_FIELD(startLevel);
  VEL_FIELD(animCounter);
  VEL_FIELD(introTimer);
  VEL_FIELD(eggLostTimer);
  VEL_FIELD(victoryTimer);
  VEL_FIELD(crabBiteCooldown);
  VEL_FIELD(blueInkTimer);
  VEL_FIELD(redInkTimer);
  VEL_FIELD(onTitleScreen);
  VEL_FIELD(enteringName);
  VEL_FIELD(nameLength);
  VEL_ARRAY(nameBuffer);
  VEL_ARRAY(floorTiles);
  VEL_ARRAY(backdropColumns);
  VEL_ARRAY(decorSlots);
  VEL_ARRAY(eggX);
  VEL_ARRAY(eggPresent);
  VEL_ARRAY(fishX);
  VEL_ARRAY(fishY);
  VEL_ARRAY(fishDx);
  VEL_ARRAY(fishDy);
  VEL_ARRAY(fishKind);
  VEL_ARRAY(fishActive);
  VEL_ARRAY(sharkX);
  VEL_ARRAY(sharkY);
  VEL_ARRAY(sharkDx);
  VEL_ARRAY(sharkDy);
  VEL_ARRAY(sharkActive);
  VEL_ARRAY(crabX);
  VEL_ARRAY(crabDx);
  VEL_ARRAY(crabActive);
  VEL_ARRAY(octoX);
  VEL_ARRAY(octoY);
  VEL_ARRAY(octoDx);
  VEL_ARRAY(octoDy);
  VEL_ARRAY(octoActive);
  VEL_FIELD(blueSquidX);
  VEL_FIELD(redSquidX);
  VEL_FIELD(blueSquidUsed);
  VEL_FIELD(redSquidUsed);
#undef VEL_FIELD
#undef VEL_ARRAY

  key(out, "highscoreNames");
  out += '[';
  // Each entry is itself an array, so this writes an array of kHighscoreEntries arrays.
  for (int i = 0; i < kHighscoreEntries; ++i) {
    if (i != 0) out += ',';
    array(out, w.highscores.highscoreNames[i]);
  }
  out += ']';
  key(out, "highscoreScores");
  array(out, w.highscores.highscoreScores);
  key(out, "soundOn");
  number(out, soundOn);
  key(out, "rngState");
  number(out, rngState);
  out += '}';

  // With a null pointer the "blits" key is left out entirely.
  if (blits != nullptr) {
    out += ",\"blits\":[";
    for (size_t i = 0; i < blits->size(); ++i) {
      const TracedBlit& b = (*blits)[i];
      if (i != 0) out += ',';
      out += "[\"";
      out += slotInfo(b.slot).name;
      out += "\",";
      // Each of the six values gets a trailing comma and `pop_back` drops the last one, giving
      // e.g. ["slot",0,0,16,16,40,8].
      for (int64_t v : {b.source.left, b.source.top, b.source.right, b.source.bottom, b.x, b.y}) {
        number(out, v);
        out += ',';
      }
      out.pop_back();
      out += ']';
    }
    out += ']';
  }
  out += "}\n";
}

}  // namespace vel
