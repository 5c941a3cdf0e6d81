// The one small interface the table's storage speaks through: a connection
// that runs a statement with numbered parameters ($1, $2, ...) and hands back
// its rows as text, over SQLite (the default, one file) or PostgreSQL (for
// hosts, shared by several servers). Everything above it is written once.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace vel::table {

// A failure of the database itself (gone, full, refused); the server answers
// it with 503, never with a crash.
class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A statement hit a unique index: the row it would make is there already.
class UniqueViolation : public DatabaseError {
 public:
  using DatabaseError::DatabaseError;
};

using Value = std::variant<std::nullptr_t, int64_t, std::string>;
using Row = std::vector<std::optional<std::string>>;

enum class Dialect { kSqlite, kPostgres };

class Connection {
 public:
  virtual ~Connection() = default;
  virtual Dialect dialect() const = 0;
  // Runs one statement; the rows it returns, each column as text or null.
  virtual std::vector<Row> run(const std::string& sql, const std::vector<Value>& params = {}) = 0;
  // A transaction that takes the write lock at once (SQLite's IMMEDIATE), so
  // that two writers never deadlock upgrading a read.
  virtual void begin() = 0;
  void commit() { run("COMMIT"); }
  void rollback() { run("ROLLBACK"); }
  // Whether the database answers; reconnects a PostgreSQL connection that
  // was lost.
  virtual bool alive() = 0;
};

// Where the data lives, parsed from --db: "sqlite:PATH" or a PostgreSQL URL
// ("postgresql://..." or "postgres://...").
struct DatabaseAddress {
  Dialect dialect = Dialect::kSqlite;
  std::string target;  // the file, or the URL as libpq takes it
};
std::optional<DatabaseAddress> parseDatabaseAddress(const std::string& text);
// The address as it may be shown: a PostgreSQL URL without its password.
std::string describeDatabase(const DatabaseAddress& address);

std::unique_ptr<Connection> openSqlite(const std::string& path);
std::unique_ptr<Connection> openPostgres(const std::string& url);
std::unique_ptr<Connection> openDatabase(const DatabaseAddress& address);

// Reads column `i` of a row as a number (0 when null).
int64_t asInt(const Row& row, size_t i);
std::string asText(const Row& row, size_t i);

}  // namespace vel::table
