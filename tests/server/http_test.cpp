// The real vel-table over HTTP: the limits held before anything is replayed
// (a length, the body's size as it arrives, the client's allowance, the
// queue's room), the answers' form, the page's files, and CORS.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "server/databases.h"
#include "server/table_process.h"

namespace vel::test {
namespace {

using nlohmann::json;

FreshDatabase& sqlite() {
  static FreshDatabase database(table::Dialect::kSqlite);
  return database;
}

// One SQLite-backed server for the tests that never reach a verifier.
const TableProcess& plainTable() {
  static TableProcess table(VEL_TABLE, sqlite().url());
  return table;
}

void expectProblem(const HttpReply& reply, int status) {
  EXPECT_EQ(reply.status, status) << reply.body;
  EXPECT_EQ(reply.header("content-type"), "application/problem+json");
  const json document = json::parse(reply.body, nullptr, false);
  ASSERT_TRUE(document.is_object()) << reply.body;
  EXPECT_EQ(document["status"], status);
  EXPECT_FALSE(document["title"].get<std::string>().empty());   // German, for players
  EXPECT_FALSE(document["detail"].get<std::string>().empty());  // English
}

TEST(TableHttp, AnswersHealthAndAnEmptyTable) {
  const TableProcess& table = plainTable();
  ASSERT_TRUE(table.running());
  EXPECT_EQ(table.request("GET", "/healthz").status, 200);
  const HttpReply reply = table.request("GET", "/api/v1/table?limit=5");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.header("content-type"), "application/json");
  EXPECT_EQ(json::parse(reply.body), json::parse(R"({"entries":[]})"));
}

TEST(TableHttp, RefusesWhatIsNotThereOrNotAllowedAsProblems) {
  const TableProcess& table = plainTable();
  ASSERT_TRUE(table.running());
  const struct {
    const char* method;
    const char* path;
    int status;
  } cases[] = {
      {"GET", "/api/v1/submissions/12345", 404},
      {"GET", "/api/v1/submissions/abc", 404},
      {"GET", "/api/v1/submissions/-1", 404},
      {"GET", "/api/v1/entries/7/demo", 404},
      {"GET", "/api/v1/nothing", 404},
      {"GET", "/api/v1/table?limit=0", 400},
      {"GET", "/api/v1/table?limit=x", 400},
      {"GET", "/api/v1/submissions", 405},
      {"PUT", "/api/v1/table", 405},
      {"DELETE", "/api/v1/entries/7", 401},
      {"GET", "/", 404},  // no page given
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    expectProblem(table.request(c.method, c.path), c.status);
  }
  expectProblem(table.request("DELETE", "/api/v1/entries/7", "", {"Authorization: Bearer nope"}),
                404);
}

TEST(TableHttp, HoldsTheBodyLimitsBeforeReadingTheBody) {
  const TableProcess& table = plainTable();
  ASSERT_TRUE(table.running());
  // No length at all.
  expectProblem(table.raw("POST /api/v1/submissions HTTP/1.1\r\nHost: x\r\nConnection: "
                          "close\r\n\r\n"),
                411);
  // A length over the limit is refused before a byte of the body is sent.
  expectProblem(table.raw("POST /api/v1/submissions HTTP/1.1\r\nHost: x\r\nConnection: "
                          "close\r\nContent-Length: 262145\r\n\r\n"),
                413);
  // Not a demo at all: refused by the submission check, before any replay.
  expectProblem(table.request("POST", "/api/v1/submissions", "hello\n"), 422);
}

// A chunked body has no length to refuse up front: it is counted as it
// arrives and dropped past the limit, so 300 MB cost the server no memory.
TEST(TableHttp, RefusesAHugeChunkedBodyWithoutHoldingIt) {
  const TableProcess& table = plainTable();
  ASSERT_TRUE(table.running());
  table.request("GET", "/healthz");
  const int64_t before = table.peakKb();
  const HttpReply reply = table.chunked("/api/v1/submissions", int64_t{300} << 20);
  expectProblem(reply, 413);
  const int64_t grown = table.peakKb() - before;
  EXPECT_LT(grown, 16 * 1024) << "the peak grew by " << grown << " kB";
  std::printf("peak memory before %lld kB, after a 300 MB chunked body %lld kB\n",
              static_cast<long long>(before), static_cast<long long>(before) + grown);
}

TEST(TableHttp, LimitsSubmissionsPerClientWithRetryAfter) {
  FreshDatabase database(table::Dialect::kSqlite);
  const TableProcess table(VEL_TABLE, database.url(), {"--rate-limit", "2"});
  ASSERT_TRUE(table.running());
  EXPECT_EQ(table.request("POST", "/api/v1/submissions", "a\n").status, 422);
  EXPECT_EQ(table.request("POST", "/api/v1/submissions", "b\n").status, 422);
  const HttpReply refused = table.request("POST", "/api/v1/submissions", "c\n");
  expectProblem(refused, 429);
  const std::string retry = refused.header("retry-after");
  ASSERT_FALSE(retry.empty());
  EXPECT_GE(std::stoi(retry), 1);
  EXPECT_LE(std::stoi(retry), 30);
  // Reading is never limited.
  EXPECT_EQ(table.request("GET", "/api/v1/table").status, 200);
}

TEST(TableHttp, ServesThePageOnlyFromItsFolder) {
  ScratchDir site(false);
  std::filesystem::create_directories(site / "sub");
  std::ofstream(site / "index.html") << "<title>Vel</title>";
  std::ofstream(site / "vel.wasm") << "wasm";
  std::ofstream(site / ".hidden") << "secret";
  std::ofstream(site / "sub" / "index.html") << "sub";
  ScratchDir outside(false);
  std::ofstream(outside / "secret.txt") << "secret";
  std::filesystem::create_symlink(outside / "secret.txt", site / "link.txt");
  FreshDatabase database(table::Dialect::kSqlite);
  const TableProcess table(VEL_TABLE, database.url(), {"--site", site.path().string()});
  ASSERT_TRUE(table.running());
  const HttpReply page = table.request("GET", "/");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "<title>Vel</title>");
  EXPECT_EQ(page.header("content-type"), "text/html; charset=utf-8");
  EXPECT_EQ(table.request("GET", "/vel.wasm").header("content-type"), "application/wasm");
  EXPECT_EQ(table.request("GET", "/sub/").body, "sub");
  for (const char* path : {"/.hidden", "/../", "/sub/../../etc/passwd", "/%2e%2e/etc/passwd",
                           "/link.txt", "/missing.js"}) {
    SCOPED_TRACE(path);
    const HttpReply reply = table.request("GET", path);
    EXPECT_NE(reply.status, 200);
    EXPECT_EQ(reply.body.find("secret"), std::string::npos);
  }
}

TEST(TableHttp, LetsOnlyTheNamedOriginCallTheApi) {
  const HttpReply closed = plainTable().request("GET", "/api/v1/table");
  EXPECT_EQ(closed.header("access-control-allow-origin"), "");
  FreshDatabase database(table::Dialect::kSqlite);
  const TableProcess table(VEL_TABLE, database.url(), {"--allow-origin", "https://vel.example"});
  ASSERT_TRUE(table.running());
  const HttpReply open = table.request("GET", "/api/v1/table");
  EXPECT_EQ(open.header("access-control-allow-origin"), "https://vel.example");
  const HttpReply preflight =
      table.request("OPTIONS", "/api/v1/entries/1", "",
                    {"Origin: https://vel.example", "Access-Control-Request-Method: DELETE"});
  EXPECT_EQ(preflight.status, 204);
  EXPECT_NE(preflight.header("access-control-allow-methods").find("DELETE"), std::string::npos);
}

// Past --max-intake submissions being taken in, one more is refused at once
// with 503 and Retry-After, before its body is read; once the one in hand
// is done, the next is taken in again.
TEST(TableHttp, TakesInOnlyAsManySubmissionsAtOnceAsAllowed) {
  FreshDatabase database(table::Dialect::kSqlite);
  const TableProcess table(VEL_TABLE, database.url(),
                           {"--max-intake", "1", "--rate-limit", "0", "--workers", "0"});
  ASSERT_TRUE(table.running());
  // One whose body is still on its way holds the only place. Its headers
  // reach the server in their own time; should they come while a probe holds
  // the place, it is the one refused, and another slow one tries again.
  const auto until = [&](int status) {
    HttpReply reply;
    for (int i = 0; i < 200; ++i) {
      reply = table.request("POST", "/api/v1/submissions", "x\n");
      if (reply.status == status) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return reply;
  };
  int slow = -1;
  HttpReply refused;
  for (int attempt = 0; attempt < 50 && refused.status != 503; ++attempt) {
    if (slow >= 0) ::close(slow);
    slow = table.open();
    ASSERT_TRUE(table.sendText(slow,
                               "POST /api/v1/submissions HTTP/1.1\r\nHost: x\r\n"
                               "Content-Type: text/plain\r\nContent-Length: 100\r\n\r\nde"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    refused = table.request("POST", "/api/v1/submissions", "x\n");
  }
  expectProblem(refused, 503);
  EXPECT_EQ(refused.header("retry-after"), "1");
  EXPECT_NE(refused.body.find("too many submissions at once"), std::string::npos) << refused.body;
  // The slow one gone, the place is free: the next is checked (and refused
  // as no demo, which shows it was taken in).
  ::close(slow);
  expectProblem(until(422), 422);
}

// A client that sends half a request and then nothing is dropped, and no
// more connections are held than allowed: the ones over are closed at once.
TEST(TableHttp, DropsSilentClientsAndBoundsTheConnections) {
  FreshDatabase database(table::Dialect::kSqlite);
  const TableProcess table(VEL_TABLE, database.url(),
                           {"--client-timeout", "1", "--max-connections", "2"});
  ASSERT_TRUE(table.running());
  const int first = table.open();
  const int second = table.open();
  ASSERT_TRUE(table.sendText(first, "POST /api/v1/submissions HTTP/1.1\r\nHost: x\r\n"));
  ASSERT_TRUE(table.sendText(second, "GET /healthz HTTP/1.1\r\n"));
  // The third is over the bound: closed without an answer.
  const int third = table.open();
  EXPECT_EQ(table.waitClosed(third, 5000), 0);
  // The silent ones are closed after their second.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(table.waitClosed(first, 10000), 0);
  EXPECT_EQ(table.waitClosed(second, 10000), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  // And the server answers the next client.
  EXPECT_EQ(table.request("GET", "/healthz").status, 200);
}

}  // namespace
}  // namespace vel::test
