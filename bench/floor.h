#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace quorvi::bench {

// A parameter of a floor statement: NULL, text, a real or an integer.
using SqlValue = std::variant<std::monostate, std::string, double, std::int64_t>;

// What a floor statement gave: how many rows, and the integer in the first
// column of the first row (for MAX and COUNT statements whose result the next
// statement uses).
struct SqlResult {
  std::int64_t rows = 0;
  std::int64_t first = 0;
};

// The bare SQL of a command, run with the engine's C interface on a
// connection that is already open and up to date: prepared, bound, stepped to
// the end with every column of every row read in its stored type, finalized.
// That is the least work any implementation of the command has to do, so it
// is the floor against which the command's whole cost is set. A failure
// throws std::runtime_error with the engine's text.
class FloorSql {
 public:
  explicit FloorSql(sqlite3* db) : db_(db) {}

  SqlResult run(std::string_view sql, std::initializer_list<SqlValue> params = {});
  // A batch without parameters or rows (BEGIN, COMMIT).
  void exec(const char* sql);

 private:
  sqlite3* db_;
};

}  // namespace quorvi::bench
