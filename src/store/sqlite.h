#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvi::store {

class Connection;

// One prepared statement. Binding and stepping failures throw quorvi::Error
// with the engine's message for the statement, so every caller reports the
// same text without converting codes itself.
class Statement {
 public:
  Statement(Connection& conn, std::string_view sql);
  Statement(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement& operator=(Statement&&) = delete;
  ~Statement();

  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, const std::string& text) {
    return bind(index, std::string_view(text));
  }
  Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, const std::optional<std::string>& text);
  Statement& bind(int index, double value);
  Statement& bind(int index, std::int64_t value);
  Statement& bind_null(int index);

  // True while a row is available; false once the statement is done.
  bool step();
  // Runs a statement that returns no rows (or whose rows are of no interest).
  void run();

  // Typed column readers. A column whose stored type does not fit fails the
  // read, as a corrupted or foreign row must never pass for a good one.
  std::string text(int column) const;
  std::optional<std::string> optional_text(int column) const;
  // The same without a copy; valid until the next step.
  std::string_view text_view(int column) const;
  std::optional<std::string_view> optional_text_view(int column) const;
  double real(int column) const;  // integers are widened
  // Any stored type as the engine's own arithmetic reads it (SUM adds text
  // and blobs by their numeric prefix): for adding up a column the way the
  // engine would.
  double number(int column) const { return sqlite3_column_double(stmt_, column); }
  std::int64_t integer(int column) const;
  bool is_null(int column) const;
  bool is_integer(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_INTEGER; }

 private:
  [[noreturn]] void column_type_error(int column) const;

  Connection* conn_;
  sqlite3_stmt* stmt_ = nullptr;
};

// An open database connection, closed when dropped.
class Connection {
 public:
  // Opens (creating when missing) with the properties every command uses:
  // read-write, URI names, no per-connection mutex, 5 s busy timeout,
  // extended result codes.
  static Connection open(const std::string& path);
  // The same for a file that must already exist: never creates one.
  static Connection open_existing(const std::string& path);

  Connection(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  Connection& operator=(Connection&&) = delete;
  ~Connection();

  // Executes a batch of statements separated by semicolons.
  void exec(const char* sql);
  Statement prepare(std::string_view sql) { return Statement(*this, sql); }

  std::int64_t changes() const;
  bool in_transaction() const;
  sqlite3* handle() const { return db_; }

  // Throws quorvi::Error carrying the engine's message of the last failure.
  [[noreturn]] void fail() const;
  void check(int rc) const {
    if (rc != SQLITE_OK) fail();
  }

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  static Connection open_flags(const std::string& path, int extra_flags);
  sqlite3* db_;
};

// Begins "BEGIN IMMEDIATE" on construction: every transaction of the store
// writes, and one that takes the write lock up front waits out another
// instance's write (the busy timeout). Begun deferred, it would read first
// and then find the lock taken with no way to wait: "database is locked" at
// once. Unless commit() succeeded, the
// destructor rolls back when the connection is still inside a transaction and
// swallows a failure of that rollback: the original error is the one that
// matters to the user.
class Transaction {
 public:
  explicit Transaction(Connection& conn);
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();
  void commit();

 private:
  Connection& conn_;
  bool done_ = false;
};

}  // namespace quorvi::store
