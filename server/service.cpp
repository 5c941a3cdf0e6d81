/*
 * Turns the store's data into HTTP answers. problem builds application/problem+json bodies, and
 * the Service methods, called from the HTTP layer, check their input, query or change the store,
 * and return a Response. A submission first passes admit's per-client token bucket and queue check
 * before its body is read. submit then checks the demo, answers known demos and repeats of an
 * existing play itself, and hands new ones to the committer, whose callback answers 202 with a
 * token. The store keeps only sha256Hex of that token, which remove compares against a Bearer
 * token.
 */
#include "server/service.h"

#include <charconv>
#include <ctime>
#include <nlohmann/json.hpp>

namespace vel::table {

namespace {

using json = nlohmann::ordered_json;

std::string dump(const json& value) {
  // Names are the players' own bytes: anything that is not UTF-8 is replaced
  // rather than refused.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

Response jsonResponse(int status, const json& value) {
  Response response;
  response.status = status;
  response.body = dump(value);
  return response;
}

// A positive id, or nothing.
std::optional<int64_t> parseId(std::string_view text) {
  int64_t id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  // The whole text must be the number: "12" gives 12, while "12a", "+12", "0", "-3" and values
  // past int64_t give nothing.
  if (error != std::errc() || end != text.data() + text.size() || id <= 0) return std::nullopt;
  return id;
}

// Fields keep the order written here, since ordered_json is used.
json entryJson(const Entry& entry) {
  return {{"rank", entry.rank},
          {"id", entry.id},
          {"name", entry.name},
          {"score", entry.score},
          {"level", entry.level},
          {"frames", entry.frames},
          {"submitted", isoTime(entry.submitted)},
          {"build", entry.build}};
}

Response notFound(std::string_view what) {
  return problem(404, "Nicht gefunden", std::string("no such ") + std::string(what));
}

}  // namespace

// Title and detail go out as JSON strings; dump replaces any bytes in them that are not UTF-8.
Response problem(int status, std::string_view title, std::string_view detail) {
  Response response;
  response.status = status;
  response.contentType = "application/problem+json";
  response.body = dump({{"type", "about:blank"},
                        {"title", std::string(title)},
                        {"status", status},
                        {"detail", std::string(detail)}});
  return response;
}

// The answer for a failed store: 503 with Retry-After 10, the same one guarded in the HTTP layer
// gives for a DatabaseError.
Response unavailable() {
  Response response = problem(503, "Die Datenbank antwortet gerade nicht, bitte später noch einmal",
                              "the database failed");
  response.headers.emplace_back("Retry-After", "10");
  return response;
}

// A demo that fails checkSubmission is rejected with its reason and detail, without a replay.
// channel picks the launcher's worker and matters only when a launcher is given.
Verdict verifyStored(const std::string& demo, const VerifyLimits& limits,
                     VerifierLauncher* launcher, int channel) {
  Submission submission;
  Problem refusal;
  if (!checkSubmission(demo, submission, refusal)) {
    Verdict verdict;
    verdict.reason = refusal.title;
    verdict.detail = refusal.detail;
    return verdict;
  }
  if (launcher != nullptr) return launcher->verify(channel, submission, limits);
  return verifyInChild(submission, limits);
}

// UTC to the second: 0 gives 1970-01-01T00:00:00Z.
std::string isoTime(int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&time, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// A token bucket kept in thousandths of a token. A client holds up to perMinute tokens and regains
// perMinute per 60 000 ms. At 30 per minute the capacity is 30 000, and 1 000 ms refill 1000 × 30
// / 60 = 500, half a token; each submission costs 1 000.
bool RateLimiter::take(const std::string& client, int64_t nowMs, int64_t& retryAfter) {
  // Zero or less turns limiting off.
  if (perMinute_ <= 0) return true;
  const int64_t capacity = int64_t{perMinute_} * 1000;
  const std::lock_guard lock(mutex_);
  // Forget the clients whose allowance is whole again, so the map stays small.
  if (buckets_.size() > 10000) {
    std::erase_if(buckets_, [&](const auto& item) {
      const Bucket& b = item.second;
      return b.milliTokens + (nowMs - b.atMs) * perMinute_ / 60 >= capacity;
    });
  }
  // A new client starts with a full bucket.
  auto [it, fresh] = buckets_.try_emplace(client, Bucket{capacity, nowMs});
  Bucket& bucket = it->second;
  if (!fresh) {
    bucket.milliTokens =
        std::min(capacity, bucket.milliTokens + (nowMs - bucket.atMs) * perMinute_ / 60);
    bucket.atMs = nowMs;
  }
  if (bucket.milliTokens >= 1000) {
    bucket.milliTokens -= 1000;
    return true;
  }
  // A token refills in 60 000 / perMinute ms.
  const int64_t missingMs = (1000 - bucket.milliTokens) * 60 / perMinute_;
  // Rounded up to whole seconds, at least 1: at 30 per minute with 400 left, 600 × 60 / 30 = 1 200
  // ms gives Retry-After 2.
  retryAfter = std::max<int64_t>(1, (missingMs + 999) / 1000);
  return false;
}

Service::Service(Store& store, const ServiceOptions& options)
    : store_(store), options_(options), limiter_(options.ratePerMinute), committer_(store) {}

// Answers before the body is read: 429 with the seconds until a token when the client is over its
// rate, 503 when the queue holds maxQueue or more. Nothing means the submission may go on. The
// token is taken even when the queue then refuses.
std::optional<Response> Service::admit(const std::string& client, int64_t nowMs) {
  int64_t retryAfter = 0;
  if (!limiter_.take(client, nowMs, retryAfter)) {
    Response response = problem(429, "Zu viele Einsendungen, bitte später noch einmal",
                                "too many submissions from this client");
    response.headers.emplace_back("Retry-After", std::to_string(retryAfter));
    return response;
  }
  if (store_.queueLength() >= options_.maxQueue) {
    Response response =
        problem(503, "Zu viele Spiele in der Warteschlange, bitte später noch einmal",
                "the verification queue is full");
    response.headers.emplace_back("Retry-After", "30");
    return response;
  }
  return std::nullopt;
}

// Tries each play length the store knows, hashing this submission for that length, and gives the
// first entry with the same length and hash.
std::optional<int64_t> Service::samePlay(const Submission& submission) {
  for (int64_t events : store_.playLengths()) {
    if (std::optional<int64_t> entry =
            store_.entryWithPlay(events, playHashOf(submission, events))) {
      return entry;
    }
  }
  return std::nullopt;
}

// Answer for a demo already stored: 200 with its current status, or status "known" when the store
// reports no state for it. Location gives where it can be polled.
Response Service::submitted(int64_t id, int64_t now) {
  Response response = jsonResponse(200, {{"id", id}, {"status", "known"}});
  if (std::optional<SubmissionState> state = store_.submission(id, now)) {
    response.body = dump({{"id", id}, {"status", state->status}});
  }
  response.headers.emplace_back("Location", "/api/v1/submissions/" + std::to_string(id));
  return response;
}

void Service::submit(std::string_view body, int64_t now,
                     const std::function<void(Response)>& done) {
  Submission submission;
  Problem refusal;
  // A malformed demo gets the status the check chose.
  if (!checkSubmission(body, submission, refusal)) {
    done(problem(refusal.status, refusal.title, refusal.detail));
    return;
  }
  // The same demo bytes as one stored before are answered with that submission instead of being
  // stored twice.
  if (std::optional<int64_t> id = store_.findDemo(submission.demoHash)) {
    done(submitted(*id, now));
    return;
  }
  // The same play as an existing entry under another name is refused with 409.
  if (std::optional<int64_t> entry = samePlay(submission)) {
    Response response =
        problem(409,
                "Dieses Spiel steht schon unter einem anderen Namen in der Liste (Eintrag " +
                    std::to_string(*entry) + ")",
                "the same play up to the name prompt is entry " + std::to_string(*entry));
    // The entry as data too, so that a client can link it.
    json document = json::parse(response.body);
    document["entry"] = *entry;
    response.body = dump(document);
    done(std::move(response));
    return;
  }
  // The client sees the token once, in the 202 body; only its hash goes to the store.
  std::string token = newToken();
  std::string tokenHash = sha256Hex(token);
  committer_.add(std::move(submission), std::move(tokenHash), now,
                 [this, token = std::move(token), done, now](std::optional<Store::Added> added) {
                   if (!added) {
                     done(unavailable());
                     return;
                   }
                   // Not created means the store already held this submission, so it is answered
                   // like a known demo; a store failure during that lookup becomes 503.
                   if (!added->created) {
                     try {
                       done(submitted(added->id, now));
                     } catch (const DatabaseError&) {
                       done(unavailable());
                     }
                     return;
                   }
                   Response response = jsonResponse(
                       202, {{"id", added->id}, {"status", "queued"}, {"token", token}});
                   response.headers.emplace_back(
                       "Location", "/api/v1/submissions/" + std::to_string(added->id));
                   done(std::move(response));
                 });
}

// Status of a submission by id. A rejected one also carries its reason, its detail and, when
// known, the frame where the replay differs; once there is an entry, the entry is included.
Response Service::submission(std::string_view idText, int64_t now) {
  const std::optional<int64_t> id = parseId(idText);
  if (!id) return notFound("submission");
  const std::optional<SubmissionState> state = store_.submission(*id, now);
  if (!state) return notFound("submission");
  json document = {{"id", state->id}, {"status", state->status}};
  if (state->status == "rejected") {
    document["reason"] = state->reason;
    document["detail"] = state->detail;
    if (state->differsAt >= 0) document["frame"] = state->differsAt;
  }
  if (state->entry) document["entry"] = entryJson(*state->entry);
  return jsonResponse(200, document);
}

// limit defaults to 100 and is capped at 1000, so "5000" gives at most 1000 entries. Zero,
// negatives, non-digits or trailing text get 400.
Response Service::table(std::string_view limitText) {
  int64_t limit = 100;
  if (!limitText.empty()) {
    const auto [end, error] =
        std::from_chars(limitText.data(), limitText.data() + limitText.size(), limit);
    if (error != std::errc() || end != limitText.data() + limitText.size() || limit < 1) {
      return problem(400, "Ungültige Anfrage", "limit must be a whole number from 1 to 1000");
    }
    limit = std::min<int64_t>(limit, 1000);
  }
  json entries = json::array();
  for (const Entry& entry : store_.table(limit)) entries.push_back(entryJson(entry));
  return jsonResponse(200, {{"entries", std::move(entries)}});
}

// The stored demo of an entry, sent as plain text.
Response Service::demo(std::string_view idText) {
  const std::optional<int64_t> id = parseId(idText);
  if (!id) return notFound("entry");
  std::optional<std::string> demo = store_.entryDemo(*id);
  if (!demo) return notFound("entry");
  Response response;
  response.contentType = "text/plain; charset=utf-8";
  response.body = std::move(*demo);
  // Any page may play an entry by its address.
  response.headers.emplace_back("Access-Control-Allow-Origin", "*");
  return response;
}

// Only the submission's token deletes. A missing or empty Bearer token gets 401, a wrong one 403,
// an unknown id 404. The token is hashed here, and the store compares the hash.
Response Service::remove(std::string_view idText, std::string_view authorization) {
  const std::optional<int64_t> id = parseId(idText);
  if (!id) return notFound("entry");
  constexpr std::string_view kBearer = "Bearer ";
  if (!authorization.starts_with(kBearer) || authorization.size() == kBearer.size()) {
    Response response = problem(401, "Löschen nur mit dem Schlüssel der Einsendung",
                                "send the submission's token as Authorization: Bearer TOKEN");
    response.headers.emplace_back("WWW-Authenticate", "Bearer");
    return response;
  }
  switch (store_.deleteEntry(*id, sha256Hex(authorization.substr(kBearer.size())))) {
    case Deletion::kDeleted: {
      Response response;
      response.status = 204;
      response.contentType.clear();
      return response;
    }
    case Deletion::kWrongToken:
      return problem(403, "Falscher Schlüssel", "the token does not belong to this entry");
    case Deletion::kMissing:
      break;
  }
  return notFound("entry");
}

// /healthz: 200 when the store answers, otherwise 503 with Retry-After 10.
Response Service::health() {
  if (store_.healthy()) return jsonResponse(200, {{"status", "ok"}});
  Response response = problem(503, "Die Datenbank antwortet nicht", "the database does not answer");
  response.headers.emplace_back("Retry-After", "10");
  return response;
}

}  // namespace vel::table
