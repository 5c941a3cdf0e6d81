// A real table game sent to a real vel-table, on SQLite and on PostgreSQL:
// queued at once, replayed by a verifier, accepted with the name and score
// the replayed game produced; the same demo again, the same play under
// another name, a changed key, deletion, a full queue and --reverify.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "server/databases.h"
#include "server/store.h"
#include "server/table_process.h"
#include "server/table_support.h"
#include "server/verify.h"

namespace vel::test {
namespace {

using nlohmann::json;

int64_t frameOf(const std::string& keyLine) {
  // A key line starts with its frame number and a space, so "120 down v" gives 120.
  return std::stoll(keyLine.substr(0, keyLine.find(' ')));
}

// The bot's table game, what the verifier makes of it, and its variants.
struct Games {
  // Read once from the fixtures directory; the constructor then replaces it with its checked form.
  std::string demo = readFileText(std::filesystem::path(VEL_FIXTURES) / "table" / "long-game.demo");
  table::Verdict verdict;
  std::string otherName;  // the same play, then "VEL" at the prompt
  std::string movedKey;   // one key of the play a frame later
  // The demo is checked, and the normalized text is kept, so g.demo is what the server stores and
  // later serves back. otherName keeps every key before the name prompt, then types v, e, l and
  // enter three frames apart from the first prompt key's frame. From frame 5000 that gives 5000,
  // 5003, 5006 and 5009, and the recording ends at 5012 + 20.
  Games() {
    table::Submission submission;
    table::Problem problem;
    EXPECT_TRUE(table::checkSubmission(demo, submission, problem)) << problem.detail;
    demo = submission.text;
    verdict = table::verifyDemo(submission);
    const std::vector<std::string> keys = keyLinesOf(demo);
    std::vector<std::string> named(keys.begin(), keys.begin() + verdict.eventsBeforePrompt);
    int64_t frame = frameOf(keys.at(static_cast<size_t>(verdict.eventsBeforePrompt)));
    for (const char* key : {"v", "e", "l", "enter"}) {
      named.push_back(std::to_string(frame) + " down " + key);
      frame += 3;
    }
    otherName = recordTableGame(named, frame + 20);
    // The middle key line is matched whole, newlines included, and moved one frame later, keeping
    // the rest of the line.
    const std::string& key = keys.at(keys.size() / 2);
    movedKey = replaced(demo, "\n" + key + "\n",
                        "\n" + std::to_string(frameOf(key) + 1) + key.substr(key.find(' ')) + "\n");
  }
};

// Built on first use and shared by every test and both dialects.
const Games& games() {
  static const Games g;
  return g;
}

json parsed(const HttpReply& reply) {
  // Parsing with exceptions off yields a discarded value on bad JSON, so the test reports status
  // and body instead of throwing.
  json document = json::parse(reply.body, nullptr, false);
  EXPECT_FALSE(document.is_discarded()) << reply.status << " " << reply.body;
  return document;
}

class Submissions : public ::testing::TestWithParam<table::Dialect> {
 protected:
  void SetUp() override {
    database_ = std::make_unique<FreshDatabase>(GetParam());
    if (!database_->ready()) GTEST_SKIP() << "no PostgreSQL cluster: VEL_TEST_POSTGRES is not set";
    // Every test here relies on the fixture game replaying as accepted.
    ASSERT_TRUE(games().verdict.accepted) << games().verdict.detail;
  }
  std::unique_ptr<FreshDatabase> database_;
};

TEST_P(Submissions, ARealGameIsQueuedVerifiedAndShownWithWhatItsReplayProduced) {
  const Games& g = games();
  const TableProcess table(VEL_TABLE, database_->url(), {"--workers", "2"});
  ASSERT_TRUE(table.running());

  const HttpReply posted =
      table.request("POST", "/api/v1/submissions", g.demo, {"Content-Type: text/plain"});
  // 202 with a receipt: the id, status "queued", a 43-character token, and a Location header that
  // the test polls for the verdict.
  ASSERT_EQ(posted.status, 202) << posted.body;
  const json receipt = parsed(posted);
  const int64_t id = receipt["id"];
  EXPECT_EQ(receipt["status"], "queued");
  const std::string token = receipt["token"];
  EXPECT_EQ(token.size(), 43U);
  EXPECT_EQ(posted.header("location"), "/api/v1/submissions/" + std::to_string(id));

  const json verdict = parsed(awaitVerdict(table, posted.header("location")));
  ASSERT_EQ(verdict["status"], "accepted") << verdict.dump();
  const json& entry = verdict["entry"];
  EXPECT_EQ(entry["name"], g.verdict.name);
  EXPECT_EQ(entry["score"], g.verdict.score);
  EXPECT_EQ(entry["level"], g.verdict.level);
  EXPECT_EQ(entry["frames"], g.verdict.frames);
  EXPECT_EQ(entry["rank"], 1);
  EXPECT_FALSE(entry["build"].get<std::string>().empty());

  const json listed = parsed(table.request("GET", "/api/v1/table?limit=10"));
  ASSERT_EQ(listed["entries"].size(), 1U);
  // The table's row is the same JSON as the submission's entry.
  EXPECT_EQ(listed["entries"][0], entry);

  const HttpReply demo = table.request("GET", "/api/v1/entries/" + std::to_string(id) + "/demo");
  EXPECT_EQ(demo.status, 200);
  EXPECT_EQ(demo.body, g.demo);
  EXPECT_EQ(demo.header("access-control-allow-origin"), "*");
  EXPECT_EQ(demo.header("content-type"), "text/plain; charset=utf-8");

  // The same demo again (with CRLF line ends) is the same submission.
  std::string crlf;
  // Line ends are rewritten to CRLF. The server answers 200 with the same id, so CRLF is
  // normalized before the demo is hashed.
  for (char c : g.demo) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const HttpReply again = table.request("POST", "/api/v1/submissions", crlf);
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(parsed(again)["id"], id);
  EXPECT_FALSE(parsed(again).contains("token")) << "a token is given once";

  // The same play under another name.
  const HttpReply copy = table.request("POST", "/api/v1/submissions", g.otherName);
  // The same play under another name is refused with 409, naming the existing entry's id in both
  // entry and title.
  EXPECT_EQ(copy.status, 409) << copy.body;
  EXPECT_EQ(parsed(copy)["entry"], id);
  EXPECT_NE(parsed(copy)["title"].get<std::string>().find(std::to_string(id)), std::string::npos);

  // Deleted with its token only.
  const std::string path = "/api/v1/entries/" + std::to_string(id);
  // A token with one extra character gets 403; the exact token gets 204 and empties the table.
  EXPECT_EQ(table.request("DELETE", path, "", {"Authorization: Bearer " + token + "x"}).status,
            403);
  EXPECT_EQ(table.request("DELETE", path, "", {"Authorization: Bearer " + token}).status, 204);
  EXPECT_TRUE(parsed(table.request("GET", "/api/v1/table"))["entries"].empty());
}

TEST_P(Submissions, AChangedKeyIsRejectedWithItsFrame) {
  const TableProcess table(VEL_TABLE, database_->url(), {"--workers", "1"});
  ASSERT_TRUE(table.running());
  // The moved key must make the replay differ, so the demo is rejected with a positive frame and
  // no entry.
  const HttpReply posted = table.request("POST", "/api/v1/submissions", games().movedKey);
  ASSERT_EQ(posted.status, 202) << posted.body;
  const json verdict = parsed(awaitVerdict(table, posted.header("location")));
  EXPECT_EQ(verdict["status"], "rejected") << verdict.dump();
  EXPECT_NE(verdict["reason"].get<std::string>().find("weicht ab"), std::string::npos);
  EXPECT_GT(verdict["frame"].get<int64_t>(), 0);
  EXPECT_FALSE(verdict.contains("entry"));
  EXPECT_TRUE(parsed(table.request("GET", "/api/v1/table"))["entries"].empty());
}

TEST_P(Submissions, AFullQueueRefusesWithRetryAfterAndAQueuedJobWaitsForAVerifier) {
  const Games& g = games();
  int64_t id = 0;
  {
    // No verifiers: what is queued stays queued, across a restart.
    const TableProcess table(VEL_TABLE, database_->url(), {"--workers", "0", "--max-queue", "1"});
    ASSERT_TRUE(table.running());
    const HttpReply first = table.request("POST", "/api/v1/submissions", g.demo);
    ASSERT_EQ(first.status, 202);
    id = parsed(first)["id"];
    const HttpReply second = table.request("POST", "/api/v1/submissions", g.movedKey);
    EXPECT_EQ(second.status, 503) << second.body;
    EXPECT_EQ(second.header("retry-after"), "30");
    EXPECT_EQ(parsed(table.request("GET", first.header("location")))["status"], "queued");
  }
  // A new process with one worker finds the job left queued by the stopped one and verifies it.
  const TableProcess table(VEL_TABLE, database_->url(), {"--workers", "1"});
  ASSERT_TRUE(table.running());
  const json verdict = parsed(awaitVerdict(table, "/api/v1/submissions/" + std::to_string(id)));
  EXPECT_EQ(verdict["status"], "accepted") << verdict.dump();
}

// --reverify replays every entry and names each whose name or score the
// build would give differently.
TEST_P(Submissions, ReverifyNamesEachEntryThatWouldChange) {
  {
    const TableProcess table(VEL_TABLE, database_->url(), {"--workers", "1"});
    ASSERT_TRUE(table.running());
    const HttpReply posted = table.request("POST", "/api/v1/submissions", games().demo);
    ASSERT_EQ(parsed(awaitVerdict(table, posted.header("location")))["status"], "accepted");
  }
  // Runs the binary with --reverify, collects its stdout, and returns its exit status: 0 when no
  // entry would change, 1 below once one would.
  auto reverify = [&](std::string& output) {
    const std::string command =
        std::string(VEL_TABLE) + " --reverify --workers 1 --db '" + database_->url() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[4096];
    output.clear();
    while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
    return WEXITSTATUS(::pclose(pipe));
  };
  std::string output;
  EXPECT_EQ(reverify(output), 0) << output;
  EXPECT_EQ(output, "1 entries replayed, 0 would change\n");
  {
    // As if an older build had given the entry another score.
    table::Store store(database_->address(), 1);
    table::Store::Lease db = store.connection();
    // Raising the stored score by one gives an entry that the replay no longer reproduces.
    db->run("UPDATE submissions SET score = score + 1");
  }
  EXPECT_EQ(reverify(output), 1) << output;
  // The expected line names entry 1, the only submission in this fresh database, with the stored
  // and then the replayed name and score.
  const std::string expected = "entry 1 (" + games().verdict.name + ", " +
                               std::to_string(games().verdict.score + 1) + "): now " +
                               games().verdict.name + ", " + std::to_string(games().verdict.score);
  EXPECT_NE(output.find(expected), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Databases, Submissions,
                         ::testing::Values(table::Dialect::kSqlite, table::Dialect::kPostgres),
                         [](const auto& info) { return dialectName(info.param); });

}  // namespace
}  // namespace vel::test
