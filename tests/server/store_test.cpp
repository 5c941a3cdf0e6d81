// The table's storage on SQLite and on PostgreSQL alike: the schema and its
// migrations, submissions stored and queued, the queue's leases and its one
// verdict per job, the table's order, the same play refused, deletion.
#include "server/store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "server/databases.h"
#include "server/group_commit.h"

namespace vel::table {
namespace {

using test::FreshDatabase;

// Builds a submission whose demoHash is the SHA-256 of its text. Equal texts therefore always get
// equal hashes, and that hash is what findDemo and the duplicate checks below compare.
Submission demo(const std::string& text) {
  Submission submission;
  submission.text = text;
  submission.demoHash = sha256Hex(text);
  return submission;
}

// Builds an accepted verdict with level 2 and 9000 frames fixed. Without an explicit play,
// playHash is the hash of name and score joined, so ("ANNA", 500) hashes "ANNA500". Distinct
// name/score pairs thus never trip the same-play refusal. events becomes eventsBeforePrompt, which
// entryWithPlay and playLengths key on.
Verdict accepted(const std::string& name, int32_t score, const std::string& play = "",
                 int64_t events = 10) {
  Verdict verdict;
  verdict.accepted = true;
  verdict.name = name;
  verdict.score = score;
  verdict.level = 2;
  verdict.frames = 9000;
  verdict.eventsBeforePrompt = events;
  verdict.playHash = play.empty() ? sha256Hex(name + std::to_string(score)) : play;
  return verdict;
}

class StoreTest : public ::testing::TestWithParam<Dialect> {
 protected:
  void SetUp() override {
    database_ = std::make_unique<FreshDatabase>(GetParam());
    // GTEST_SKIP inside SetUp stops the test body from running, so the PostgreSQL instances pass
    // as skipped when no cluster is configured.
    if (!database_->ready()) GTEST_SKIP() << "no PostgreSQL cluster: VEL_TEST_POSTGRES is not set";
    store_ = std::make_unique<Store>(database_->address(), 4);
    // Every test starts from a migrated schema at version 3; the Store is not used before this
    // call.
    store_->migrate();
  }

  // Stores, claims and judges one demo.
  int64_t enter(const std::string& text, const Verdict& verdict, int64_t now = 1000) {
    // The token hash is the SHA-256 of "token " plus the text, which
    // AnEntryIsDeletedOnlyWithItsToken repeats to delete. The claim is expected to be this very
    // job, so enter assumes the queue holds nothing else: each call drains its own job before the
    // next one is added.
    const Store::Added added = store_->add(demo(text), sha256Hex("token " + text), now);
    // A 60-second lease; claim, finish and the submitted time all use the same now, 1000 by
    // default.
    const std::optional<Claim> claim = store_->claim(now, 60);
    EXPECT_TRUE(claim);
    EXPECT_EQ(claim->id, added.id);
    EXPECT_TRUE(store_->finish(*claim, verdict, "build 1", now));
    return added.id;
  }

  std::unique_ptr<FreshDatabase> database_;
  std::unique_ptr<Store> store_;
};

TEST_P(StoreTest, MigratesOnceAndRefusesASchemaNewerThanItKnows) {
  EXPECT_EQ(store_->schemaVersion(), 3);
  // Migrating a database already at the current version must leave it there.
  store_->migrate();  // a second start changes nothing
  EXPECT_EQ(store_->schemaVersion(), 3);
  {
    // A table of the schema before is brought up to date.
    Store::Lease db = store_->connection();
    // The block ends the lease before migrate runs, so migrate does not have to share this
    // connection.
    db->run("UPDATE schema_version SET version = 2");
  }
  store_->migrate();
  EXPECT_EQ(store_->schemaVersion(), 3);
  // attcompression exists only in PostgreSQL's catalog, so SQLite skips this check.
  if (GetParam() == Dialect::kPostgres) {
    // Demos are compressed with lz4 ('l'), Debian's server has it.
    Store::Lease db = store_->connection();
    const std::vector<Row> method = db->run(
        "SELECT attcompression FROM pg_attribute "
        "WHERE attrelid = 'submissions'::regclass AND attname = 'demo'");
    ASSERT_EQ(method.size(), 1U);
    EXPECT_EQ(asText(method[0], 0), "l");
  }
  {
    Store::Lease db = store_->connection();
    db->run("UPDATE schema_version SET version = 99");
  }
  // A version above the one this code knows must make migrate throw rather than run against an
  // unknown schema.
  EXPECT_THROW(store_->migrate(), DatabaseError);
}

TEST(SqliteStore, KeepsEveryCommitThroughAPowerCut) {
  FreshDatabase database(Dialect::kSqlite);
  Store store(database.address(), 1);
  Store::Lease db = store.connection();
  EXPECT_EQ(asText(db->run("PRAGMA journal_mode")[0], 0), "wal");
  EXPECT_EQ(asInt(db->run("PRAGMA synchronous")[0], 0), 2);  // FULL
}

TEST_P(StoreTest, ASubmissionIsQueuedAtOnceAndTheSameDemoAgainIsTheSameSubmission) {
  // Deduplication is by demo hash alone: the second add below has another token and time, yet
  // returns the first id and enqueues nothing.
  const Store::Added first = store_->add(demo("demo one"), sha256Hex("t"), 1000);
  EXPECT_TRUE(first.created);
  EXPECT_EQ(store_->queueLength(), 1);
  EXPECT_EQ(store_->submission(first.id, 1000)->status, "queued");
  const Store::Added again = store_->add(demo("demo one"), sha256Hex("u"), 1001);
  EXPECT_FALSE(again.created);
  EXPECT_EQ(again.id, first.id);
  EXPECT_EQ(store_->queueLength(), 1);
  EXPECT_EQ(store_->findDemo(sha256Hex("demo one")), first.id);
  // findDemo and submission give empty optionals for an unknown hash or id instead of throwing.
  EXPECT_FALSE(store_->findDemo(sha256Hex("demo two")));
  EXPECT_FALSE(store_->submission(first.id + 1, 1000));
}

// Stored together in one transaction: a new demo, one stored before, and the
// same new demo twice in the group each get the id they would get alone.
TEST_P(StoreTest, SubmissionsStoredTogetherEachGetTheirOwnAnswer) {
  // The token is passed through as given; the store does not hash it itself.
  const int64_t before = store_->add(demo("stored before"), "t", 1000).id;
  const Submission fresh = demo("fresh");
  const Submission old = demo("stored before");
  const Submission other = demo("other");
  // addAll answers in input order. Traced: "fresh" is new (created); "stored before" exists (its
  // old id); "fresh" again reuses answer 0's id and is not created; "other" is new. That gives a
  // queue of 1 + 2 = 3.
  const std::vector<Store::Added> added = store_->addAll(
      {{&fresh, "a", 1001}, {&old, "b", 1001}, {&fresh, "c", 1001}, {&other, "d", 1001}});
  ASSERT_EQ(added.size(), 4U);
  EXPECT_TRUE(added[0].created);
  EXPECT_FALSE(added[1].created);
  EXPECT_EQ(added[1].id, before);
  EXPECT_FALSE(added[2].created);
  EXPECT_EQ(added[2].id, added[0].id);
  EXPECT_TRUE(added[3].created);
  EXPECT_EQ(store_->queueLength(), 3);
}

// Many threads submitting at once through the group commit: each hears once,
// with its own submission, which a store opened afterwards finds; once
// stopped it refuses at once.
TEST_P(StoreTest, TheGroupCommitAnswersEachSubmissionOnceAfterItIsStored) {
  // 8 threads times 25 demos makes 200 distinct texts, each expected to be heard exactly once.
  constexpr int kThreads = 8;
  constexpr int kEach = 25;
  std::mutex mutex;
  std::map<std::string, std::vector<Store::Added>> heard;
  {
    GroupCommit committer(*store_);
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kEach; ++i) {
          const std::string text = "demo " + std::to_string(t) + "/" + std::to_string(i);
          // The callback may run on a thread other than the caller's, so heard is guarded by the
          // mutex. A refusal (nullopt) is stored as id -1, not created, so it fails the created
          // check instead of going unnoticed.
          committer.add(demo(text), "t", 1000, [&, text](std::optional<Store::Added> added) {
            const std::lock_guard lock(mutex);
            heard[text].push_back(added.value_or(Store::Added{-1, false}));
          });
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    // After stop the committer must refuse new work. The test expects the refusal callback to have
    // run by the time add returns.
    committer.stop();
    bool refused = false;
    committer.add(demo("too late"), "t", 1000,
                  [&](std::optional<Store::Added> added) { refused = !added; });
    EXPECT_TRUE(refused);
  }
  // One map key per text: a missing key means a submission was never answered.
  ASSERT_EQ(heard.size(), static_cast<size_t>(kThreads * kEach));
  // A separate Store opened after the committer is gone shows the answers were given only for rows
  // actually written to the database.
  Store reopened(database_->address(), 2);
  std::set<int64_t> ids;
  for (const auto& [text, answers] : heard) {
    ASSERT_EQ(answers.size(), 1U) << text;
    EXPECT_TRUE(answers[0].created) << text;
    EXPECT_EQ(reopened.findDemo(sha256Hex(text)), answers[0].id) << text;
    ids.insert(answers[0].id);
  }
  // Distinct ids for 200 texts: no two submissions were answered with the same row.
  EXPECT_EQ(ids.size(), heard.size());
  EXPECT_EQ(reopened.queueLength(), kThreads * kEach);
  EXPECT_FALSE(reopened.findDemo(sha256Hex("too late")));
}

TEST_P(StoreTest, AJobWhoseLeaseRanOutIsTakenAgainAndOnlyItsNewHolderGivesTheVerdict) {
  const int64_t id = store_->add(demo("demo"), sha256Hex("t"), 1000).id;
  // Claimed at 1000 for 60 seconds, the lease runs to 1060. At 1030 the job is held; by 1061 it
  // has lapsed.
  const std::optional<Claim> dead = store_->claim(1000, 60);
  ASSERT_TRUE(dead);
  EXPECT_EQ(dead->demo, "demo");
  EXPECT_EQ(store_->submission(id, 1030)->status, "verifying");
  EXPECT_FALSE(store_->claim(1030, 60)) << "held while its lease runs";
  // The holder died: after its lease another verifier takes the job.
  EXPECT_EQ(store_->submission(id, 1061)->status, "queued");
  const std::optional<Claim> second = store_->claim(1061, 60);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->id, id);
  // Each claim gets its own lease value, which is how finish tells the current holder from a stale
  // one.
  EXPECT_NE(second->lease, dead->lease);
  EXPECT_TRUE(store_->finish(*second, accepted("ANNA", 500), "build 2", 1070));
  // The first holder comes back late: its verdict is not recorded.
  Verdict late;
  late.reason = "zu spät";
  // The stale lease is refused, so the late verdict changes nothing.
  EXPECT_FALSE(store_->finish(*dead, late, "build 1", 1080));
  // Even the current holder cannot give a second verdict once one is recorded.
  EXPECT_FALSE(store_->finish(*second, late, "build 2", 1080)) << "one verdict per job";
  const SubmissionState state = *store_->submission(id, 1100);
  EXPECT_EQ(state.status, "accepted");
  ASSERT_TRUE(state.entry);
  EXPECT_EQ(state.entry->name, "ANNA");
  EXPECT_EQ(state.entry->build, "build 2");
  EXPECT_EQ(store_->queueLength(), 0);
}

// accepted is left unset, and finish records this verdict as a rejection with its reason, detail
// and frame.
TEST_P(StoreTest, ARejectionKeepsItsReasonAndFrame) {
  store_->add(demo("bad"), sha256Hex("t"), 1000);
  const Claim claim = *store_->claim(1000, 60);
  Verdict verdict;
  verdict.reason = "weicht ab bei Bild 120";
  verdict.detail = "differs at frame 120";
  verdict.differsAt = 120;
  ASSERT_TRUE(store_->finish(claim, verdict, "b", 1001));
  const SubmissionState state = *store_->submission(claim.id, 1002);
  EXPECT_EQ(state.status, "rejected");
  EXPECT_EQ(state.reason, "weicht ab bei Bild 120");
  EXPECT_EQ(state.detail, "differs at frame 120");
  EXPECT_EQ(state.differsAt, 120);
  EXPECT_FALSE(state.entry);
  EXPECT_TRUE(store_->table(10).empty());
  // entryDemo serves only accepted entries, so a rejected demo yields nothing.
  EXPECT_FALSE(store_->entryDemo(claim.id)) << "a rejected demo is no entry";
}

// Every enter here uses now 1000, so FIRST and SECOND tie on score and on submitted time. Their
// expected order then rests on which was stored first.
TEST_P(StoreTest, TheTableIsBestFirstWithTiesToTheEarlierSubmission) {
  const int64_t low = enter("a", accepted("LOW", 100));
  const int64_t tieFirst = enter("b", accepted("FIRST", 300));
  const int64_t best = enter("c", accepted("BEST", 900));
  const int64_t tieSecond = enter("d", accepted("SECOND", 300));
  const std::vector<Entry> table = store_->table(10);
  ASSERT_EQ(table.size(), 4U);
  const std::vector<int64_t> order = {table[0].id, table[1].id, table[2].id, table[3].id};
  EXPECT_EQ(order, (std::vector<int64_t>{best, tieFirst, tieSecond, low}));
  // Ranks are 1-based and follow the table's order.
  for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i].rank, static_cast<int64_t>(i) + 1);
  EXPECT_EQ(table[1].name, "FIRST");
  EXPECT_EQ(table[1].score, 300);
  EXPECT_EQ(table[1].level, 2);
  EXPECT_EQ(table[1].frames, 9000);
  EXPECT_EQ(table[1].submitted, 1000);
  // The argument to table caps the number of rows.
  EXPECT_EQ(store_->table(2).size(), 2U);
  // A submission's entry has the same place as in the table.
  EXPECT_EQ(store_->submission(tieSecond, 2000)->entry->rank, 3);
  EXPECT_EQ(store_->submission(low, 2000)->entry->rank, 4);
  EXPECT_EQ(store_->entryDemo(best), "c");
}

TEST_P(StoreTest, TheSamePlayUnderAnotherNameIsRejectedNamingTheEntry) {
  // The entry's play is identified by its hash together with its eventsBeforePrompt (42).
  const int64_t first = enter("play as ANNA", accepted("ANNA", 700, "play-hash", 42));
  EXPECT_EQ(store_->playLengths(), (std::vector<int64_t>{42}));
  EXPECT_EQ(store_->entryWithPlay(42, "play-hash"), first);
  // The same hash with another length (41) is a different play.
  EXPECT_FALSE(store_->entryWithPlay(41, "play-hash"));
  // finish still succeeds, but the stored status is a rejection whose reason names the first
  // entry's id. The table keeps one row.
  const int64_t second = enter("play as BERT", accepted("BERT", 700, "play-hash", 42));
  const SubmissionState state = *store_->submission(second, 2000);
  EXPECT_EQ(state.status, "rejected");
  EXPECT_NE(state.reason.find("Eintrag " + std::to_string(first)), std::string::npos)
      << state.reason;
  EXPECT_EQ(store_->table(10).size(), 1U);
}

// The same game from keys that differ only where they changed nothing (a
// demo with a repeat moved a frame, under any name) is no second entry.
TEST_P(StoreTest, TheSameGameFromOtherKeysIsRejectedNamingTheEntry) {
  // The two loop rounds differ from the first game in play hash, and BERT also in name and length.
  // Only gameHash is shared, and that alone must make the store refuse them as the same game.
  Verdict game = accepted("ANNA", 700, "keys one", 42);
  game.gameHash = sha256Hex("the world as the game ended");
  const int64_t first = enter("ANNA's demo", game);
  for (const auto& [name, events] : {std::pair{"ANNA", 42}, std::pair{"BERT", 43}}) {
    Verdict again = accepted(name, 700, std::string("other keys for ") + name, events);
    again.gameHash = game.gameHash;
    // Each rejected copy is no entry, so both rounds are compared against ANNA's entry only.
    const int64_t second = enter(std::string("the same game as ") + name, again);
    const SubmissionState state = *store_->submission(second, 2000);
    EXPECT_EQ(state.status, "rejected") << name;
    EXPECT_NE(state.reason.find("Eintrag " + std::to_string(first)), std::string::npos)
        << state.reason;
  }
  // Another game is entered beside it.
  Verdict other = accepted("BERT", 600, "keys two", 42);
  // A different gameHash with the same length 42 and a new play hash is accepted, giving two
  // entries.
  other.gameHash = sha256Hex("another world");
  enter("BERT's demo", other);
  EXPECT_EQ(store_->table(10).size(), 2U);
}

// A table kept by the first schema keeps its entries when a newer server
// starts on it, and they stay in the table.
TEST_P(StoreTest, ATableOfTheFirstSchemaIsCarriedForward) {
  // The entry is made under schema 3, then the schema is wound back: the index is dropped before
  // its column, and the version is set to 1. That leaves a table shaped as the first schema left
  // it, with an entry already in it.
  const int64_t kept = enter("kept", accepted("KEPT", 300));
  {
    Store::Lease db = store_->connection();
    db->run("DROP INDEX submissions_game");
    db->run("ALTER TABLE submissions DROP COLUMN game_hash");
    db->run("UPDATE schema_version SET version = 1");
  }
  // Migrating from version 1 must restore what was dropped and keep the existing row visible in
  // the table.
  store_->migrate();
  EXPECT_EQ(store_->schemaVersion(), 3);
  const std::vector<Entry> table = store_->table(10);
  ASSERT_EQ(table.size(), 1U);
  EXPECT_EQ(table[0].id, kept);
  EXPECT_EQ(table[0].name, "KEPT");
}

TEST_P(StoreTest, AnEntryIsDeletedOnlyWithItsToken) {
  const int64_t id = enter("mine", accepted("MINE", 10));
  // A wrong token leaves the entry in place and is told apart from a missing one.
  EXPECT_EQ(store_->deleteEntry(id, sha256Hex("someone else's")), Deletion::kWrongToken);
  EXPECT_EQ(store_->table(10).size(), 1U);
  // The token hash that enter stored for "mine".
  EXPECT_EQ(store_->deleteEntry(id, sha256Hex("token mine")), Deletion::kDeleted);
  EXPECT_TRUE(store_->table(10).empty());
  // Deletion removes the submission itself, not just its place in the table, so a second attempt
  // reports kMissing.
  EXPECT_FALSE(store_->submission(id, 2000));
  EXPECT_EQ(store_->deleteEntry(id, sha256Hex("token mine")), Deletion::kMissing);
  // A queued one goes with its job.
  const int64_t queued = store_->add(demo("queued"), sha256Hex("q"), 1000).id;
  // Deleting a queued submission also removes its job from the queue.
  EXPECT_EQ(store_->deleteEntry(queued, sha256Hex("q")), Deletion::kDeleted);
  EXPECT_EQ(store_->queueLength(), 0);
}

// Servers on one database (one on SQLite, whose queue lives in one process;
// three on PostgreSQL), each with several workers claiming at once: every
// job gets exactly one verdict.
TEST_P(StoreTest, WorkersClaimingAtOnceGiveEachJobExactlyOneVerdict) {
  // 60 jobs are queued up front. SQLite gets one Store and PostgreSQL three, and eight workers are
  // spread over them by w % serverCount.
  constexpr int kJobs = 60;
  for (int i = 0; i < kJobs; ++i) store_->add(demo("job " + std::to_string(i)), "t", 1000);
  std::vector<std::unique_ptr<Store>> servers;
  const int serverCount = GetParam() == Dialect::kSqlite ? 1 : 3;
  servers.reserve(serverCount);
  for (int s = 0; s < serverCount; ++s) {
    servers.push_back(std::make_unique<Store>(database_->address(), 4));
  }
  std::mutex mutex;
  std::map<int64_t, int> claims;
  std::atomic<int> verdicts{0};
  std::vector<std::thread> workers;
  workers.reserve(8);
  for (int w = 0; w < 8; ++w) {
    workers.emplace_back([&, w] {
      Store& store = *servers[static_cast<size_t>(w % serverCount)];
      // now stays at 1000 throughout, so no lease ever lapses. A job claimed twice would therefore
      // be a genuine double claim, not a lease expiry.
      while (std::optional<Claim> claim = store.claim(1000, 600)) {
        {
          const std::lock_guard lock(mutex);
          ++claims[claim->id];
        }
        // Names are unique per job ("W" plus its id), so play hashes differ and no verdict is
        // refused as the same play.
        if (store.finish(*claim, accepted("W" + std::to_string(claim->id), w), "b", 1000)) {
          ++verdicts;
        }
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  // verdicts counts only successful finishes; with exactly one claim per job, every finish should
  // succeed.
  EXPECT_EQ(verdicts, kJobs);
  EXPECT_EQ(claims.size(), static_cast<size_t>(kJobs));
  for (const auto& [id, count] : claims) EXPECT_EQ(count, 1) << "job " << id;
  EXPECT_EQ(store_->queueLength(), 0);
  // The limit 1000 is above 60, so the whole table is counted.
  EXPECT_EQ(store_->table(1000).size(), static_cast<size_t>(kJobs));
}

TEST_P(StoreTest, ATokenIsFreshEachTimeAndOnlyItsHashIsKept) {
  const std::string token = newToken();
  // newToken gives a fresh 43-character token on each call.
  EXPECT_EQ(token.size(), 43U);  // 32 bytes in base64url
  EXPECT_NE(token, newToken());
  const int64_t id = store_->add(demo("d"), sha256Hex(token), 1000).id;
  Store::Lease db = store_->connection();
  // The $1 placeholder is used on both dialects.
  const std::vector<Row> rows = db->run("SELECT token_hash FROM submissions WHERE id = $1", {id});
  EXPECT_EQ(asText(rows[0], 0), sha256Hex(token));
  // This is the standard SHA-256 test vector for "abc", pinning sha256Hex to lowercase hex.
  EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Each test runs once per dialect, named by dialectName.
INSTANTIATE_TEST_SUITE_P(Databases, StoreTest,
                         ::testing::Values(Dialect::kSqlite, Dialect::kPostgres),
                         [](const auto& info) { return test::dialectName(info.param); });

}  // namespace
}  // namespace vel::table
