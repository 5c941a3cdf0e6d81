// A fresh, empty database for each test, on each kind the table runs on:
// a SQLite file in a scratch folder, and a new database in the PostgreSQL
// cluster that ./test starts (its URL in VEL_TEST_POSTGRES). Without that
// URL the PostgreSQL cases are skipped, loudly.
#pragma once
#include <string>

#include "server/database.h"
#include "support/test_support.h"

namespace vel::test {

class FreshDatabase {
 public:
  // Not ready() when the kind cannot be had here (it says so on standard
  // error); the test then skips.
  explicit FreshDatabase(table::Dialect dialect);
  ~FreshDatabase();
  FreshDatabase(const FreshDatabase&) = delete;
  FreshDatabase& operator=(const FreshDatabase&) = delete;

  bool ready() const { return !url_.empty(); }
  // What --db takes.
  const std::string& url() const { return url_; }
  table::DatabaseAddress address() const { return *table::parseDatabaseAddress(url_); }

 private:
  ScratchDir scratch_{false};
  table::Dialect dialect_;
  std::string name_;
  std::string url_;
};

// "sqlite" or "postgresql", for test names.
std::string dialectName(table::Dialect dialect);

// The cluster's URL with another database: libpq takes the later dbname.
std::string withDatabase(const std::string& url, const std::string& name);

}  // namespace vel::test
