/*
 * Gives each test an empty database: a SQLite file in the scratch folder, or a uniquely named
 * database made in the cluster that VEL_TEST_POSTGRES names and dropped again in the destructor.
 * Without a cluster url_ stays empty.
 */
#include "server/databases.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace vel::test {

std::string dialectName(table::Dialect dialect) {
  return dialect == table::Dialect::kSqlite ? "sqlite" : "postgresql";
}

std::string withDatabase(const std::string& url, const std::string& name) {
  // A URL with no query gains "?dbname=name"; one that already has "?sslmode=x" gains
  // "&dbname=name".
  return url + (url.find('?') == std::string::npos ? "?" : "&") + "dbname=" + name;
}

FreshDatabase::FreshDatabase(table::Dialect dialect) : dialect_(dialect) {
  if (dialect == table::Dialect::kSqlite) {
    url_ = "sqlite:" + (scratch_.path() / "table.sqlite").string();
    return;
  }
  const char* cluster = std::getenv("VEL_TEST_POSTGRES");
  if (cluster == nullptr || cluster[0] == '\0') {
    std::fprintf(stderr,
                 "\n*** SKIPPED: no PostgreSQL cluster (VEL_TEST_POSTGRES is not set); "
                 "./test tests starts one ***\n\n");
    return;
  }
  static std::atomic<int> counter{0};
  // The process id and a counter shared by every instance keep names apart between parallel test
  // processes and within one, as in vel_test_4242_0 then vel_test_4242_1.
  name_ = "vel_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
  auto admin = table::openPostgres(cluster);
  // A leftover database of the same name would make CREATE fail.
  admin->run("DROP DATABASE IF EXISTS " + name_);
  admin->run("CREATE DATABASE " + name_);
  url_ = withDatabase(cluster, name_);
}

FreshDatabase::~FreshDatabase() {
  // Only a created PostgreSQL database sets name_.
  if (name_.empty()) return;
  try {
    auto admin = table::openPostgres(std::getenv("VEL_TEST_POSTGRES"));
    // FORCE ends connections still open, and errors are only reported, since a destructor must not
    // throw.
    admin->run("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  } catch (const table::DatabaseError& error) {
    std::fprintf(stderr, "dropping %s: %s\n", name_.c_str(), error.what());
  }
}

}  // namespace vel::test
