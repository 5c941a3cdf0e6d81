// vel-synth RECIPE OUT.wav
//
// Synthesises one sound effect from a recipe and writes it as a RIFF WAVE
// file: PCM, 22050 Hz, 16-bit, stereo, the mixer's own format, so nothing is
// converted when the game loads it.
//
// A recipe is plain text, one statement per line; '#' at the start of a line
// or after a space starts a comment.
//
//   peak 0.6        the loudest sample, as a share of full scale (default 0.5,
//                   at most 0.7: effects overlap in the mixer and need headroom).
//                   The whole sound is scaled to reach exactly this peak, so
//                   voice volumes only matter relative to each other.
//   length 0.45     the sound's length in seconds (default: where the last voice
//                   ends; at most 2). Every voice must end within it.
//
//   WAVE START LENGTH PITCH VOLUME [OPTION=VALUE ...]
//                   one voice (a note or a burst of noise):
//     WAVE          sine, triangle, square, saw or noise
//     START LENGTH  in seconds
//     PITCH         a frequency in Hz (440) or a note name (A4, C#5, Bb3), or a
//                   glide from one to the other (880>220), exponential so it
//                   falls or rises evenly by ear. For noise it is the cut-off of
//                   the low-pass filter the noise runs through: high is hiss,
//                   low is rumble, and a glide sweeps the colour.
//     VOLUME        the voice's loudness, relative to the other voices
//   options:
//     attack=S      rise from silence over S seconds (default 0.005, at least 0.001)
//     release=S     fall to silence over the last S seconds (default 0.02, at least 0.002)
//     decay=R       after the attack the level falls as e^(-R t): 0 holds (default),
//                   30 is a short knock, 3 a long ring
//     vibrato=F:D   the pitch wobbles F times a second by the share D (0.05 = 5 %)
//     lowpass=HZ    a low-pass filter, to soften square and saw waves
//     pan=P         -1 left, 0 middle (default), 1 right
//     seed=N        the noise generator's seed (default: the voice's number)
//
// Every voice fades in and out, and the whole sound starts and ends on an
// exact zero, so nothing clicks. The noise comes from a fixed-seed integer
// generator: the same recipe always gives the same bytes. A recipe with an
// error is refused with its file and line; no output is written then.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numbers>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "artbuild/file_out.h"

namespace {

constexpr int kRate = 22050;
constexpr double kPi = std::numbers::pi;
constexpr double kMaxPeak = 0.7;
constexpr double kMaxLength = 2.0;
// The fade over the whole sound's first and last samples: the last guard
// against a click, whatever the voices do.
constexpr double kEdgeFade = 0.002;

enum class Wave { kSine, kTriangle, kSquare, kSaw, kNoise };

struct Voice {
  int line = 0;
  Wave wave = Wave::kSine;
  double start = 0, length = 0;
  double pitch0 = 0, pitch1 = 0;
  double volume = 0;
  double attack = 0.005, release = 0.02, decay = 0;
  double vibratoRate = 0, vibratoDepth = 0;
  double lowpass = 0;  // 0: none
  double pan = 0;
  uint32_t seed = 0;
};

struct Recipe {
  double peak = 0.5;
  std::optional<double> length;
  std::vector<Voice> voices;
};

// ---------------------------------------------------------------------------
// Reading a recipe

class RecipeError : public std::runtime_error {
 public:
  RecipeError(int line, const std::string& what) : std::runtime_error(what), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

double number(std::string_view text, int line, const char* what) {
  const std::string s(text);
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s.c_str(), &end);
  if (s.empty() || end != s.c_str() + s.size() || errno != 0 || !std::isfinite(v))
    throw RecipeError(line, std::string(what) + " must be a number, not '" + s + "'");
  return v;
}

// A frequency in Hz, or a note name: letter, optional # or b, octave (A4 = 440 Hz).
double frequency(std::string_view text, int line) {
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'G') {
    static constexpr int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    int semitone = kSemitone[text[0] - 'A'];
    size_t i = 1;
    if (i < text.size() && (text[i] == '#' || text[i] == 'b'))
      semitone += text[i++] == '#' ? 1 : -1;
    if (i + 1 == text.size() && text[i] >= '0' && text[i] <= '8') {
      const int midi = 12 * (text[i] - '0' + 1) + semitone;
      return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    }
    throw RecipeError(line, "'" + std::string(text) + "' is not a note name such as A4 or C#5");
  }
  const double hz = number(text, line, "a pitch");
  if (hz < 1 || hz > kRate / 2.0)
    throw RecipeError(line, "a pitch must lie between 1 and " + std::to_string(kRate / 2) + " Hz");
  return hz;
}

Wave waveNamed(std::string_view name, int line) {
  if (name == "sine") return Wave::kSine;
  if (name == "triangle") return Wave::kTriangle;
  if (name == "square") return Wave::kSquare;
  if (name == "saw") return Wave::kSaw;
  if (name == "noise") return Wave::kNoise;
  throw RecipeError(line, "unknown statement or wave '" + std::string(name) +
                              "' (peak, length, sine, triangle, square, saw, noise)");
}

void setOption(Voice& v, std::string_view word, int line) {
  const size_t eq = word.find('=');
  if (eq == std::string_view::npos)
    throw RecipeError(line, "'" + std::string(word) + "' is not an option of the form name=value");
  const std::string_view key = word.substr(0, eq), value = word.substr(eq + 1);
  if (key == "attack") {
    v.attack = number(value, line, "attack");
    if (v.attack < 0.001) throw RecipeError(line, "attack must be at least 0.001 s, or it clicks");
  } else if (key == "release") {
    v.release = number(value, line, "release");
    if (v.release < 0.002)
      throw RecipeError(line, "release must be at least 0.002 s, or it clicks");
  } else if (key == "decay") {
    v.decay = number(value, line, "decay");
    if (v.decay < 0) throw RecipeError(line, "decay must not be negative");
  } else if (key == "vibrato") {
    const size_t colon = value.find(':');
    if (colon == std::string_view::npos)
      throw RecipeError(line, "vibrato takes RATE:DEPTH, such as vibrato=6:0.02");
    v.vibratoRate = number(value.substr(0, colon), line, "the vibrato rate");
    v.vibratoDepth = number(value.substr(colon + 1), line, "the vibrato depth");
    if (v.vibratoRate < 0 || v.vibratoDepth < 0 || v.vibratoDepth >= 1)
      throw RecipeError(line, "vibrato needs a rate of 0 or more and a depth from 0 to below 1");
  } else if (key == "lowpass") {
    v.lowpass = frequency(value, line);
  } else if (key == "pan") {
    v.pan = number(value, line, "pan");
    if (v.pan < -1 || v.pan > 1) throw RecipeError(line, "pan must lie between -1 and 1");
  } else if (key == "seed") {
    const double s = number(value, line, "seed");
    if (s < 1 || s > 4294967295.0 || s != std::floor(s))
      throw RecipeError(line, "seed must be a whole number from 1 to 4294967295");
    v.seed = static_cast<uint32_t>(s);
  } else {
    throw RecipeError(line, "unknown option '" + std::string(key) +
                                "' (attack, release, decay, vibrato, lowpass, pan, seed)");
  }
}

// A '#' starts a comment at the start of a line or after a space, so the
// sharp of a note name such as C#5 is not taken for one.
std::string withoutComment(const std::string& line) {
  for (size_t i = 0; i < line.size(); ++i)
    if (line[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1]))))
      return line.substr(0, i);
  return line;
}

Recipe parseRecipe(std::istream& in) {
  Recipe r;
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    text = withoutComment(text);
    std::istringstream words(text);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;

    if (w[0] == "peak" || w[0] == "length") {
      if (w.size() != 2) throw RecipeError(line, w[0] + " takes one number");
      const double v = number(w[1], line, w[0].c_str());
      if (w[0] == "peak") {
        if (v <= 0 || v > kMaxPeak)
          throw RecipeError(line, "peak must lie above 0 and at most 0.7");
        r.peak = v;
      } else {
        if (v <= 0 || v > kMaxLength)
          throw RecipeError(line, "length must lie above 0 and at most 2 seconds");
        r.length = v;
      }
      continue;
    }

    Voice v;
    v.line = line;
    v.wave = waveNamed(w[0], line);
    if (w.size() < 5) throw RecipeError(line, "a voice needs WAVE START LENGTH PITCH VOLUME");
    v.start = number(w[1], line, "the start");
    v.length = number(w[2], line, "the length");
    const size_t glide = w[3].find('>');
    v.pitch0 = frequency(std::string_view(w[3]).substr(0, glide), line);
    v.pitch1 = glide == std::string::npos ? v.pitch0 : frequency(w[3].substr(glide + 1), line);
    v.volume = number(w[4], line, "the volume");
    v.seed = static_cast<uint32_t>(r.voices.size() + 1);
    for (size_t i = 5; i < w.size(); ++i) setOption(v, w[i], line);

    if (v.start < 0) throw RecipeError(line, "a voice cannot start before 0");
    if (v.volume <= 0) throw RecipeError(line, "the volume must be above 0");
    if (v.attack + v.release > v.length)
      throw RecipeError(line, "the voice is shorter than its attack and release together");
    r.voices.push_back(v);
  }
  if (r.voices.empty()) throw RecipeError(0, "the recipe has no voices");

  double end = 0;
  for (const Voice& v : r.voices) end = std::max(end, v.start + v.length);
  if (!r.length) {
    if (end > kMaxLength) throw RecipeError(0, "the sound would last longer than 2 seconds");
    r.length = end;
  }
  for (const Voice& v : r.voices)
    if (v.start + v.length > *r.length + 1e-9)
      throw RecipeError(v.line, "the voice ends after the sound's length");
  return r;
}

// ---------------------------------------------------------------------------
// Rendering

// Marsaglia's xorshift32: tiny, integer-only and the same everywhere.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed != 0 ? seed : 1) {}
  double next() {  // in [-1, 1)
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_ >> 8) / 8388608.0 - 1.0;
  }

 private:
  uint32_t state_;
};

// A low-pass filter of two one-pole stages (12 dB per octave): steep enough
// that low noise sounds dull and not merely quieter.
class Lowpass {
 public:
  void setCutoff(double hz) { a_ = 1.0 - std::exp(-2.0 * kPi * hz / kRate); }
  double operator()(double in) {
    first_ += a_ * (in - first_);
    second_ += a_ * (first_ - second_);
    return second_;
  }
  // What white noise must be multiplied by after the filter to keep its
  // loudness (its power gain is a^4 (1 + p^2) / (1 - p^2)^3 with p = 1 - a).
  double noiseMakeUp() const {
    const double p = 1.0 - a_, q = 1.0 - p * p;
    return std::sqrt(q * q * q / (a_ * a_ * a_ * a_ * (1.0 + p * p)));
  }

 private:
  double a_ = 1.0, first_ = 0.0, second_ = 0.0;
};

// Smooths the jump of a square or saw wave over one sample on either side, so
// high notes do not fold back as harsh aliases.
double polyBlep(double phase, double dt) {
  if (phase < dt) {
    const double t = phase / dt;
    return t + t - t * t - 1.0;
  }
  if (phase > 1.0 - dt) {
    const double t = (phase - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

double oscillator(Wave wave, double phase, double dt) {
  switch (wave) {
    case Wave::kSine:
      return std::sin(2.0 * kPi * phase);
    case Wave::kTriangle:
      return phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
    case Wave::kSquare: {
      const double shifted = phase + 0.5 - std::floor(phase + 0.5);
      return (phase < 0.5 ? 1.0 : -1.0) + polyBlep(phase, dt) - polyBlep(shifted, dt);
    }
    case Wave::kSaw:
      return 2.0 * phase - 1.0 - polyBlep(phase, dt);
    case Wave::kNoise:
      break;
  }
  return 0.0;
}

struct Stereo {
  std::vector<double> left, right;
};

void renderVoice(const Voice& v, Stereo& out) {
  const long first = std::lround(v.start * kRate);
  const long count = std::lround(v.length * kRate);
  const double attackSamples = v.attack * kRate, releaseSamples = v.release * kRate;
  // Equal loudness across the field; the middle gives both sides full level.
  const double angle = (v.pan + 1.0) * kPi / 4.0;
  const double gainLeft = std::cos(angle) * std::numbers::sqrt2;
  const double gainRight = std::sin(angle) * std::numbers::sqrt2;

  Noise noise(v.seed);
  Lowpass filter;
  if (v.lowpass > 0) filter.setCutoff(v.lowpass);
  double phase = 0;
  for (long i = 0; i < count; ++i) {
    const long at = first + i;
    if (at >= static_cast<long>(out.left.size())) break;
    const double t = static_cast<double>(i) / kRate;
    const double along = count > 1 ? static_cast<double>(i) / static_cast<double>(count - 1) : 0.0;
    double pitch = v.pitch0 * std::pow(v.pitch1 / v.pitch0, along);
    pitch *= 1.0 + v.vibratoDepth * std::sin(2.0 * kPi * v.vibratoRate * t);

    double sample;
    if (v.wave == Wave::kNoise) {
      // The pitch is the filter's cut-off; the make-up keeps dull noise about
      // as loud as bright noise at the same volume.
      filter.setCutoff(pitch);
      sample = filter(noise.next()) * filter.noiseMakeUp();
    } else {
      const double dt = pitch / kRate;
      sample = oscillator(v.wave, phase, dt);
      phase += dt;
      phase -= std::floor(phase);
      sample = filter(sample);
    }

    const double rise = std::min(1.0, static_cast<double>(i) / attackSamples);
    const double fall = std::min(1.0, static_cast<double>(count - 1 - i) / releaseSamples);
    const double level = v.volume * rise * fall * std::exp(-v.decay * t);
    out.left[at] += sample * level * gainLeft;
    out.right[at] += sample * level * gainRight;
  }
}

std::vector<int16_t> renderRecipe(const Recipe& r) {
  const size_t frames = static_cast<size_t>(std::lround(*r.length * kRate));
  Stereo mix{std::vector<double>(frames, 0.0), std::vector<double>(frames, 0.0)};
  for (const Voice& v : r.voices) renderVoice(v, mix);

  double top = 0;
  for (size_t i = 0; i < frames; ++i)
    top = std::max({top, std::abs(mix.left[i]), std::abs(mix.right[i])});
  if (top < 1e-6) throw RecipeError(0, "the recipe makes no sound");

  const double edge = kEdgeFade * kRate;
  std::vector<int16_t> samples;
  samples.reserve(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    const double fade =
        std::min({1.0, static_cast<double>(i) / edge, static_cast<double>(frames - 1 - i) / edge});
    const double scale = r.peak / top * fade * 32767.0;
    samples.push_back(static_cast<int16_t>(std::lround(mix.left[i] * scale)));
    samples.push_back(static_cast<int16_t>(std::lround(mix.right[i] * scale)));
  }
  return samples;
}

// ---------------------------------------------------------------------------
// Output

void put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>((v >> 8) & 0xff));
}
void put32(std::string& out, uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

std::string encodeWav(const std::vector<int16_t>& interleaved) {
  const uint32_t dataBytes = static_cast<uint32_t>(interleaved.size()) * 2;
  std::string out;
  out += "RIFF";
  put32(out, 36 + dataBytes);
  out += "WAVEfmt ";
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, 2);  // channels
  put32(out, kRate);
  put32(out, kRate * 4);  // bytes per second
  put16(out, 4);          // bytes per frame
  put16(out, 16);         // bits per sample
  out += "data";
  put32(out, dataBytes);
  for (const int16_t s : interleaved) put16(out, static_cast<uint16_t>(s));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vel-synth RECIPE OUT.wav\n");
    return 2;
  }
  const std::string recipePath = argv[1], outPath = argv[2];
  try {
    std::ifstream in(recipePath);
    if (!in) throw std::runtime_error("cannot read " + recipePath + ": " + std::strerror(errno));
    Recipe recipe;
    try {
      recipe = parseRecipe(in);
      vel::art::writeFile(outPath, encodeWav(renderRecipe(recipe)));
    } catch (const RecipeError& e) {
      const std::string where =
          e.line() > 0 ? recipePath + ":" + std::to_string(e.line()) : recipePath;
      throw std::runtime_error(where + ": " + e.what());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vel-synth: %s\n", e.what());
    return 1;
  }
  return 0;
}
