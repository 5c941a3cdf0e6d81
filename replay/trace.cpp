// Writing the JSON Lines trace: every field of the world, the effects and
// the blits of a frame.
#include "replay/trace.h"

namespace vel {
namespace {

void number(std::string& out, int64_t value) {
  out += std::to_string(value);
}

template <typename T, size_t N>
void array(std::string& out, const T (&values)[N]) {
  out += '[';
  for (size_t i = 0; i < N; ++i) {
    if (i != 0) out += ',';
    number(out, static_cast<int64_t>(values[i]));
  }
  out += ']';
}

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

  bool first = true;
#define VEL_TRACE_FIELD(type, name)          \
  key(out, #name, first);                    \
  number(out, static_cast<int64_t>(w.name)); \
  first = false;
#define VEL_TRACE_ARRAY(type, name, size) \
  key(out, #name, first);                 \
  array(out, w.name);                     \
  first = false;
  VEL_WORLD_FIELDS(VEL_TRACE_FIELD, VEL_TRACE_ARRAY)
#undef VEL_TRACE_FIELD
#undef VEL_TRACE_ARRAY

  key(out, "highscoreNames");
  out += '[';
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

  if (blits != nullptr) {
    out += ",\"blits\":[";
    for (size_t i = 0; i < blits->size(); ++i) {
      const TracedBlit& b = (*blits)[i];
      if (i != 0) out += ',';
      out += "[\"";
      out += slotInfo(b.slot).name;
      out += "\",";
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
