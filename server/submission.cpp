// The submission check: the body normalised, then everything its text alone
// shows, before anything is replayed.
#include <openssl/evp.h>

#include <algorithm>

#include "server/table_game.h"
#include "server/verify.h"

namespace vel::table {
namespace {

// Content refusals are status 422; only an oversized body gets 413, which withinLimits builds
// itself.
Problem problem422(std::string title, std::string detail) {
  return Problem{422, std::move(title), std::move(detail)};
}

// Demos are the game's own ASCII text (comments may hold more): anything
// that is not UTF-8 text, or holds control characters other than the tab,
// cannot be stored or served as text, so it is refused rather than mangled.
bool isText(std::string_view text, size_t& badAt) {
  // Walks the text one character at a time; on failure badAt is the offset of the first byte of
  // the offending character, not of the bad continuation byte within it.
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      // Newline and tab pass, but a carriage return inside a line is refused; normaliseDemo only
      // strips one at the end of a line.
      if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) {
        badAt = i;
        return false;
      }
      ++i;
      continue;
    }
    // A multi-byte sequence: its length, its lowest value, and continuation
    // bytes only; no overlong forms, no surrogates, nothing past U+10FFFF.
    size_t length = 0;
    uint32_t value = 0;
    uint32_t lowest = 0;
    if ((c & 0xE0) == 0xC0) {
      length = 2;
      value = c & 0x1F;
      lowest = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
      value = c & 0x0F;
      lowest = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
      value = c & 0x07;
      lowest = 0x10000;
    } else {
      badAt = i;
      return false;
    }
    // A sequence cut off by the end of the text.
    if (i + length > text.size()) {
      badAt = i;
      return false;
    }
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) {
        badAt = i;
        return false;
      }
      value = value << 6 | (next & 0x3F);
    }
    // For example, C3 A9 gives 0x03 << 6 | 0x29 = 0xE9, which is at least 0x80 and passes; the
    // overlong C0 80 gives 0, below 0x80, and is refused.
    if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      badAt = i;
      return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

// On a digest failure the result is an empty string; otherwise SHA-256's 32 bytes become 64
// lowercase hex digits, high nibble first.
std::string sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    return {};
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(size_t{2} * length);
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xF];
  }
  return hex;
}

// Demos that differ only in a byte order mark, CRLF endings, trailing blanks or trailing blank
// lines normalise to the same text and so the same demoHash. For example, "a \r\n\r\nb\n\n\n"
// becomes "a\n\nb\n". Blank lines between or before text lines are kept, and every line ends in
// '\n'.
std::string normaliseDemo(std::string_view body) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (body.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    body.remove_prefix(kByteOrderMark.size());
  }
  std::string text;
  text.reserve(body.size() + 1);
  size_t blankLines = 0;  // held back until a line with text follows
  while (!body.empty()) {
    const size_t end = body.find('\n');
    std::string_view line = body.substr(0, end);
    // A last line without a newline is still taken, and gets one appended below.
    body.remove_prefix(end == std::string_view::npos ? body.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.empty()) {
      ++blankLines;
      continue;
    }
    // Blank lines held back are written only when text follows, so trailing ones vanish.
    text.append(blankLines, '\n');
    blankLines = 0;
    text += line;
    text += '\n';
  }
  return text;
}

// Each limit is checked on its own, and callers pass 0 for a limit they leave unchecked. Only the
// first one exceeded is reported.
bool withinLimits(size_t bodyBytes, int64_t lastFrame, size_t keyLines, Problem& problem) {
  if (bodyBytes > kMaxBodyBytes) {
    problem = Problem{413, "Die Aufzeichnung ist zu groß (höchstens 256 KiB).",
                      "the body holds " + std::to_string(bodyBytes) + " bytes, more than " +
                          std::to_string(kMaxBodyBytes)};
    return false;
  }
  if (lastFrame > kMaxFrames) {
    problem = problem422("Die Aufzeichnung ist zu lang (höchstens eine Stunde Spiel).",
                         "its last frame " + std::to_string(lastFrame) + " is past frame " +
                             std::to_string(kMaxFrames));
    return false;
  }
  if (keyLines > kMaxKeyLines) {
    problem = problem422("Die Aufzeichnung hat zu viele Tastendrücke (höchstens 100 000).",
                         "it holds " + std::to_string(keyLines) + " key lines, more than " +
                             std::to_string(kMaxKeyLines));
    return false;
  }
  return true;
}

// The text check comes first, so the parser only ever sees valid UTF-8. The later checks assume a
// parsed demo.
bool readTableGame(const std::string& text, Script& script, Problem& problem) {
  size_t badAt = 0;
  if (!isText(text, badAt)) {
    problem = problem422("Keine gültige Aufzeichnung.",
                         "byte " + std::to_string(badAt) + " is not UTF-8 text");
    return false;
  }
  ScriptError error;
  if (!parseScript(text, script, error)) {
    problem = problem422("Keine gültige Aufzeichnung.",
                         "line " + std::to_string(error.line) + ": " + error.message);
    return false;
  }
  if (!script.isDemo()) {
    problem = problem422("Kein Spiel für die Bestenliste: Das ist keine Aufzeichnung eines Spiels.",
                         "a key script, not a demo (no 'demo' line)");
    return false;
  }
  // The body's size is held as it comes, before it is normalised.
  const int64_t lastFrame = std::max(script.demo.endFrame, lastScriptFrame(script.events));
  // The last frame is the greater of the end line's frame and the last event's frame, so an event
  // after the end line still counts against kMaxFrames.
  if (!withinLimits(0, lastFrame, script.events.size(), problem)) return false;
  for (int i = 0; i < kDemoSaveCount; ++i) {
    if (script.demo.saves[i].present) {
      problem = problem422(
          "Kein Spiel für die Bestenliste: Es begann mit gespeicherten Ständen statt wie nach "
          "einer frischen Installation.",
          std::string("the demo starts from a save file ") + kDemoSaveFiles[i] +
              "; a table game starts with none");
      return false;
    }
  }
  // A negative endFrame means the parser found no end line.
  if (script.demo.endFrame < 0) {
    problem = problem422("Kein beendetes Spiel: Die Aufzeichnung bricht ohne ihr Ende ab.",
                         "the demo has no end line (cut short)");
    return false;
  }
  return true;
}

// out is reset only after the size check passes. On a later refusal it holds the normalised text
// but no hash.
bool checkSubmission(std::string_view body, Submission& out, Problem& problem) {
  // The size first, on the body as it came, before any work on it.
  if (!withinLimits(body.size(), 0, 0, problem)) return false;
  out = Submission{};
  out.text = normaliseDemo(body);
  Script script;
  if (!readTableGame(out.text, script, problem)) return false;
  // The hash is taken over the normalised text, so the variants that normaliseDemo merges count as
  // one identical demo.
  out.demoHash = sha256Hex(out.text);
  out.endFrame = script.demo.endFrame;
  return true;
}

// Negative counts hash no lines, and counts past the end hash all of them. Lines are concatenated
// through scriptLine, so the hash depends on the lines as scriptLine renders them, not on the
// submitted bytes.
std::string playHashOfEvents(const Script& script, int64_t events) {
  const auto count = static_cast<size_t>(
      std::clamp<int64_t>(events, 0, static_cast<int64_t>(script.events.size())));
  std::string lines;
  for (size_t i = 0; i < count; ++i) lines += scriptLine(script.events[i]);
  return sha256Hex(lines);
}

std::string playHashOf(const Submission& submission, int64_t events) {
  Script script;
  ScriptError error;
  // A demo that no longer parses gives an empty string, never a 64-digit hash.
  if (!parseScript(submission.text, script, error)) return {};
  return playHashOfEvents(script, events);
}

}  // namespace vel::table
