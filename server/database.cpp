#include "server/database.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <charconv>
#include <unordered_map>

namespace vel::table {

namespace {

class SqliteConnection final : public Connection {
 public:
  explicit SqliteConnection(const std::string& path) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      db_ = nullptr;
      throw DatabaseError("cannot open " + path + ": " + message);
    }
    sqlite3_busy_timeout(db_, 10000);
    // The write-ahead log with a sync at every commit: an entry the server
    // has answered for survives a power cut.
    const std::vector<Row> mode = run("PRAGMA journal_mode=WAL", {});
    if (mode.empty() || asText(mode[0], 0) != "wal") {
      throw DatabaseError("cannot put " + path + " into WAL mode");
    }
    run("PRAGMA synchronous=FULL", {});
    run("PRAGMA foreign_keys=ON", {});
  }
  ~SqliteConnection() override {
    for (const auto& [sql, statement] : statements_) sqlite3_finalize(statement);
    sqlite3_close(db_);
  }
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  Dialect dialect() const override { return Dialect::kSqlite; }

  std::vector<Row> run(const std::string& sql, const std::vector<Value>& params) override {
    const Prepared compiled = prepared(sql);
    sqlite3_stmt* statement = compiled.statement;
    // Back to its start and unbound after every use, whatever the outcome:
    // a statement left part-way would hold its read open, and COMMIT would
    // refuse to run beside it.
    struct Release {
      Prepared p;
      ~Release() {
        sqlite3_reset(p.statement);
        sqlite3_clear_bindings(p.statement);
        if (!p.kept) sqlite3_finalize(p.statement);
      }
    } release{compiled};
    for (size_t i = 0; i < params.size(); ++i) {
      const std::string name = "$" + std::to_string(i + 1);
      const int index = sqlite3_bind_parameter_index(statement, name.c_str());
      if (index == 0) continue;
      const Value& value = params[i];
      if (const auto* number = std::get_if<int64_t>(&value)) {
        sqlite3_bind_int64(statement, index, *number);
      } else if (const auto* text = std::get_if<std::string>(&value)) {
        sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()),
                          SQLITE_TRANSIENT);
      } else {
        sqlite3_bind_null(statement, index);
      }
    }
    std::vector<Row> rows;
    for (;;) {
      const int step = sqlite3_step(statement);
      if (step == SQLITE_DONE) break;
      if (step != SQLITE_ROW) {
        const int code = sqlite3_extended_errcode(db_);
        const std::string message = std::string("SQLite: ") + sqlite3_errmsg(db_);
        if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY) {
          throw UniqueViolation(message);
        }
        throw DatabaseError(message);
      }
      Row row;
      const int columns = sqlite3_column_count(statement);
      row.reserve(static_cast<size_t>(columns));
      for (int c = 0; c < columns; ++c) {
        if (sqlite3_column_type(statement, c) == SQLITE_NULL) {
          row.emplace_back(std::nullopt);
        } else {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
          row.emplace_back(
              std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, c))));
        }
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

  void begin() override { run("BEGIN IMMEDIATE", {}); }
  bool alive() override { return db_ != nullptr; }

 private:
  // The server runs the same few statements over and over: each is compiled
  // once per connection and kept, as compiling one costs more than running
  // most of them. (SQLite compiles a kept one again by itself should the
  // schema change under it.)
  static constexpr size_t kMostKept = 64;

  struct Prepared {
    sqlite3_stmt* statement;
    bool kept;  // in statements_, finalized only with the connection
  };

  Prepared prepared(const std::string& sql) {
    if (const auto kept = statements_.find(sql); kept != statements_.end()) {
      return {kept->second, true};
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) !=
        SQLITE_OK) {
      sqlite3_finalize(statement);
      throw DatabaseError(std::string("SQLite: ") + sqlite3_errmsg(db_));
    }
    if (statements_.size() >= kMostKept) return {statement, false};
    statements_.emplace(sql, statement);
    return {statement, true};
  }

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

class PostgresConnection final : public Connection {
 public:
  explicit PostgresConnection(std::string url) : url_(std::move(url)) {
    conn_ = PQconnectdb(url_.c_str());
    if (PQstatus(conn_) != CONNECTION_OK) {
      const std::string message = PQerrorMessage(conn_);
      PQfinish(conn_);
      conn_ = nullptr;
      throw DatabaseError("cannot connect to PostgreSQL: " + message);
    }
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
  }
  ~PostgresConnection() override { PQfinish(conn_); }
  PostgresConnection(const PostgresConnection&) = delete;
  PostgresConnection& operator=(const PostgresConnection&) = delete;

  Dialect dialect() const override { return Dialect::kPostgres; }

  std::vector<Row> run(const std::string& sql, const std::vector<Value>& params) override {
    if (PQstatus(conn_) != CONNECTION_OK) PQreset(conn_);
    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    for (size_t i = 0; i < params.size(); ++i) {
      if (const auto* number = std::get_if<int64_t>(&params[i])) {
        texts[i] = std::to_string(*number);
        values[i] = texts[i].c_str();
      } else if (const auto* text = std::get_if<std::string>(&params[i])) {
        values[i] = text->c_str();
      }
    }
    PGresult* result = PQexecParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr,
                                    values.data(), nullptr, nullptr, 0);
    struct Clear {
      PGresult* r;
      ~Clear() { PQclear(r); }
    } clear{result};
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
      const std::string message = std::string("PostgreSQL: ") + PQerrorMessage(conn_);
      if (state != nullptr && std::string(state) == "23505") throw UniqueViolation(message);
      throw DatabaseError(message);
    }
    std::vector<Row> rows;
    const int count = PQntuples(result);
    const int columns = PQnfields(result);
    rows.reserve(static_cast<size_t>(count));
    for (int r = 0; r < count; ++r) {
      Row row;
      row.reserve(static_cast<size_t>(columns));
      for (int c = 0; c < columns; ++c) {
        if (PQgetisnull(result, r, c) != 0) {
          row.emplace_back(std::nullopt);
        } else {
          row.emplace_back(std::string(PQgetvalue(result, r, c),
                                       static_cast<size_t>(PQgetlength(result, r, c))));
        }
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

  void begin() override { run("BEGIN", {}); }

  bool alive() override {
    if (PQstatus(conn_) != CONNECTION_OK) PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) return false;
    try {
      run("SELECT 1", {});
      return true;
    } catch (const DatabaseError&) {
      return false;
    }
  }

 private:
  std::string url_;
  PGconn* conn_ = nullptr;
};

}  // namespace

std::optional<DatabaseAddress> parseDatabaseAddress(const std::string& text) {
  if (text.starts_with("sqlite:") && text.size() > 7) {
    return DatabaseAddress{Dialect::kSqlite, text.substr(7)};
  }
  if (text.starts_with("postgresql://") || text.starts_with("postgres://")) {
    return DatabaseAddress{Dialect::kPostgres, text};
  }
  return std::nullopt;
}

std::string describeDatabase(const DatabaseAddress& address) {
  if (address.dialect == Dialect::kSqlite) return "sqlite:" + address.target;
  // postgresql://user:secret@host/db: the secret never reaches a log.
  const std::string& url = address.target;
  const size_t scheme = url.find("://") + 3;
  const size_t at = url.find('@', scheme);
  if (at == std::string::npos) return url;
  const size_t colon = url.find(':', scheme);
  if (colon == std::string::npos || colon > at) return url;
  return url.substr(0, colon) + ":***" + url.substr(at);
}

std::unique_ptr<Connection> openSqlite(const std::string& path) {
  return std::make_unique<SqliteConnection>(path);
}

std::unique_ptr<Connection> openPostgres(const std::string& url) {
  return std::make_unique<PostgresConnection>(url);
}

std::unique_ptr<Connection> openDatabase(const DatabaseAddress& address) {
  if (address.dialect == Dialect::kSqlite) return openSqlite(address.target);
  return openPostgres(address.target);
}

int64_t asInt(const Row& row, size_t i) {
  if (i >= row.size() || !row[i]) return 0;
  int64_t value = 0;
  const std::string& text = *row[i];
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

std::string asText(const Row& row, size_t i) {
  if (i >= row.size() || !row[i]) return {};
  return *row[i];
}

}  // namespace vel::table
