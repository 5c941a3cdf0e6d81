// The table's API as the desktop game uses it: one POST with the demo, then
// its submission asked for until it has a verdict.
#include "app/table_client.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/http_client.h"

namespace vel {
namespace {

using json = nlohmann::json;

// An empty queue verifies a game in well under a second; a busy one is
// asked less often.
constexpr auto kFirstWait = std::chrono::milliseconds(100);
// Wait between polls doubles from kFirstWait up to this cap; a busy POST is retried after twice
// this, 4 s.
constexpr auto kLongestWait = std::chrono::milliseconds(2000);

// Parsing without exceptions: a body that is not JSON, or JSON that is not an object, becomes an
// empty object, so the field readers below return their fallbacks instead of failing.
json parsed(const HttpReply& reply) {
  json document = json::parse(reply.body, nullptr, false);
  return document.is_object() ? document : json::object();
}

std::string textField(const json& document, const char* key) {
  const auto it = document.find(key);
  return it != document.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only integer JSON numbers count; a float, a string or a missing key gives the fallback, so "id":
// "7" reads as -1.
int64_t numberField(const json& document, const char* key, int64_t fallback) {
  const auto it = document.find(key);
  return it != document.end() && it->is_number_integer() ? it->get<int64_t>() : fallback;
}

TableOutcome noAnswer(std::string why) {
  TableOutcome outcome;
  outcome.kind = TableOutcome::Kind::NoAnswer;
  outcome.reason = std::move(why);
  return outcome;
}

// Sleeps in short steps, so that a stop is heard; false when stopped.
bool wait(std::chrono::milliseconds span, const std::atomic<bool>* stop) {
  const auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) {
    if (stop != nullptr && stop->load()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return stop == nullptr || !stop->load();
}

// What a refusal says: the title for players, the detail for the log.
TableOutcome refused(const HttpReply& reply) {
  const json problem = parsed(reply);
  TableOutcome outcome;
  outcome.kind = TableOutcome::Kind::Rejected;
  outcome.reason = textField(problem, "title");
  outcome.detail = textField(problem, "detail");
  // A refusal body with no title still tells the player something: the HTTP status, e.g. 400.
  if (outcome.reason.empty()) outcome.reason = "Fehler " + std::to_string(reply.status);
  return outcome;
}

}  // namespace

std::string tableAddress(const std::string& fromOption, const std::string& fromSettings) {
  std::string address = fromOption.empty() ? fromSettings : fromOption;
  while (!address.empty() && address.back() == '/') address.pop_back();
  return address;
}

TableOutcome submitToTable(const std::string& base, const std::string& demo,
                           const std::atomic<bool>* stop, int patienceSeconds) {
  // One deadline covers both the POST retries and the polling, so a long busy spell leaves less
  // time for the verdict.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(patienceSeconds);
  auto patient = [&] { return std::chrono::steady_clock::now() < deadline; };

  HttpRequest post;
  post.method = "POST";
  post.url = base + "/api/v1/submissions";
  post.body = demo;
  HttpReply reply;
  for (;;) {
    reply = httpSend(post);
    // A status of 0 means no HTTP reply came at all; the client's error text is passed on.
    if (reply.status == 0) return noAnswer(reply.error);
    // A full queue or too many submissions from here: asked again later.
    if (reply.status != 429 && reply.status != 503) break;
    if (!patient() || !wait(kLongestWait * 2, stop)) {
      return noAnswer("the table is busy (status " + std::to_string(reply.status) + ")");
    }
  }
  // 503 never gets here, because the loop above retries it; any other 5xx is the server's failure,
  // not a verdict on the demo.
  if (reply.status >= 500)
    return noAnswer("the table failed (status " + std::to_string(reply.status) + ")");
  if (reply.status != 200 && reply.status != 202) return refused(reply);

  // A 200 or 202 must carry a non-negative integer id; without it there is nothing to poll.
  const json submitted = parsed(reply);
  const int64_t id = numberField(submitted, "id", -1);
  if (id < 0) return noAnswer("the table's answer names no submission");
  HttpRequest ask;
  ask.url = base + "/api/v1/submissions/" + std::to_string(id);
  auto pause = kFirstWait;
  for (;;) {
    // The first poll comes after 100 ms, then 200, 400, 800, 1600, then every 2000 ms.
    if (!wait(pause, stop)) return noAnswer("stopped before the verdict came");
    pause = std::min(pause * 2, kLongestWait);
    reply = httpSend(ask);
    if (reply.status == 0) return noAnswer(reply.error);
    // Non-200 poll replies are retried until the deadline, since the submission may not be
    // readable yet.
    if (reply.status != 200) {
      if (!patient()) return noAnswer("no verdict (status " + std::to_string(reply.status) + ")");
      continue;
    }
    const json state = parsed(reply);
    const std::string status = textField(state, "status");
    if (status == "accepted") {
      TableOutcome outcome;
      outcome.kind = TableOutcome::Kind::Accepted;
      const auto entry = state.find("entry");
      if (entry != state.end() && entry->is_object()) {
        outcome.place = numberField(*entry, "rank", 0);
        outcome.name = textField(*entry, "name");
        outcome.score = numberField(*entry, "score", 0);
      }
      return outcome;
    }
    if (status == "rejected") {
      TableOutcome outcome;
      outcome.kind = TableOutcome::Kind::Rejected;
      outcome.reason = textField(state, "reason");
      outcome.detail = textField(state, "detail");
      outcome.frame = numberField(state, "frame", -1);
      return outcome;
    }
    // A status other than accepted or rejected, including a missing one, means still pending.
    if (!patient()) return noAnswer("no verdict in " + std::to_string(patienceSeconds) + " s");
  }
}

std::string outcomeLine(const TableOutcome& outcome) {
  switch (outcome.kind) {
    case TableOutcome::Kind::Accepted:
      return "accepted: place " + std::to_string(outcome.place) + ", " + outcome.name + ", " +
             std::to_string(outcome.score) + " points";
    case TableOutcome::Kind::Rejected:
      return "rejected: " + outcome.reason +
             (outcome.detail.empty() ? "" : " (" + outcome.detail + ")");
    case TableOutcome::Kind::NoAnswer:
      // Falls through to the shared text below, which also covers any kind outside the three
      // listed.
      break;
  }
  return "no answer from the table: " + outcome.reason;
}

std::string verdictText(const TableOutcome& outcome, const std::string& keptAt) {
  switch (outcome.kind) {
    case TableOutcome::Kind::Accepted:
      return "Angenommen: Platz " + std::to_string(outcome.place);
    case TableOutcome::Kind::Rejected:
      return "Abgelehnt: " + outcome.reason;
    case TableOutcome::Kind::NoAnswer:
      break;
  }
  return "Keine Verbindung: gespeichert unter " + keptAt;
}

std::vector<std::string> gameLines(const std::string& text, size_t width) {
  // The font's letters: its own texts spell ä, ö, ü and ß as <, =, > and &,
  // so those four and the quote (its line break) never stand for themselves.
  std::string letters;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      const bool glyph = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                         (c >= 'a' && c <= 'z') ||
                         std::string_view("+-*/.,;:()!?@[]{}~|_#$% ").find(static_cast<char>(c)) !=
                             std::string_view::npos;
      letters += glyph ? static_cast<char>(c) : ' ';
      continue;
    }
    // One UTF-8 sequence: its length from the lead byte.
    size_t length = 1;
    // A lead byte outside these patterns, such as a stray continuation byte, counts as a one-byte
    // sequence and so becomes a blank.
    if ((c & 0xE0) == 0xC0) {
      length = 2;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
    }
    const std::string_view sequence = std::string_view(text).substr(i, length);
    i += length - 1;
    if (sequence == "\xC3\xA4" || sequence == "\xC3\x84") {
      letters += '<';
    } else if (sequence == "\xC3\xB6" || sequence == "\xC3\x96") {
      letters += '=';
    } else if (sequence == "\xC3\xBC" || sequence == "\xC3\x9C") {
      letters += '>';
    } else if (sequence == "\xC3\x9F") {
      letters += '&';
    } else if (sequence == "\xE2\x80\xA6") {
      letters += "...";
    } else {
      letters += ' ';
    }
  }
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < letters.size()) {
    while (at < letters.size() && letters[at] == ' ') ++at;
    if (at >= letters.size()) break;
    // For example "hello big world" at width 10: end is 10 on the 'w', moves back to the blank at
    // 9, giving "hello big"; the next pass skips the blank and gives "world".
    size_t end = std::min(letters.size(), at + width);
    if (end < letters.size() && letters[end] != ' ') {
      // Back to the last blank on the line; a word longer than the line (a
      // path) is cut where the line ends.
      const size_t blank = letters.rfind(' ', end);
      // No blank after the line's start means one word fills it: "abcdefghijkl" at width 5 is cut
      // into "abcde", "fghij", "kl".
      if (blank != std::string::npos && blank > at) end = blank;
    }
    std::string line = letters.substr(at, end - at);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
    at = end;
  }
  return lines;
}

}  // namespace vel
