/*
 * Runs one SQL statement through the SQLite C interface and returns its row count and first
 * integer. It reads every column value so the benchmark library cannot drop the reads. exec runs
 * batches that take no parameters. On any failure the prepared statement is finalized and fail
 * throws the connection's error message.
 */
#include "bench/floor.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace quorvi::bench {

namespace {

[[noreturn]] void fail(sqlite3* db) {
  throw std::runtime_error(sqlite3_errmsg(db));
}

}  // namespace

SqlResult FloorSql::run(std::string_view sql, std::initializer_list<SqlValue> params) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) !=
      SQLITE_OK) {
    fail(db_);
  }
  // SQLite numbers parameters from 1, so the first value in params binds to the first placeholder.
  int index = 1;
  for (const SqlValue& p : params) {
    int rc = SQLITE_OK;
    if (const auto* text = std::get_if<std::string>(&p)) {
      // SQLITE_STATIC is enough here because params outlives the statement, which is finalized
      // before run returns.
      rc = sqlite3_bind_text(stmt, index, text->data(), static_cast<int>(text->size()),
                             SQLITE_STATIC);
    } else if (const auto* real = std::get_if<double>(&p)) {
      rc = sqlite3_bind_double(stmt, index, *real);
    } else if (const auto* integer = std::get_if<std::int64_t>(&p)) {
      rc = sqlite3_bind_int64(stmt, index, *integer);
    } else {
      rc = sqlite3_bind_null(stmt, index);
    }
    if (rc != SQLITE_OK) {
      sqlite3_finalize(stmt);
      fail(db_);
    }
    ++index;
  }
  SqlResult result;
  const int columns = sqlite3_column_count(stmt);
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    // Only the first row's first column sets first, read as an integer whatever its stored type.
    // With no rows it stays 0.
    if (result.rows == 0 && columns > 0) result.first = sqlite3_column_int64(stmt, 0);
    ++result.rows;
    for (int c = 0; c < columns; ++c) {
      switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER:
          // DoNotOptimize keeps each fetch, so decoding the columns counts in the measured time.
          // NULL and blob columns are not fetched.
          benchmark::DoNotOptimize(sqlite3_column_int64(stmt, c));
          break;
        case SQLITE_FLOAT:
          benchmark::DoNotOptimize(sqlite3_column_double(stmt, c));
          break;
        case SQLITE_TEXT:
          benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
          benchmark::DoNotOptimize(sqlite3_column_bytes(stmt, c));
          break;
        default:
          break;
      }
    }
  }
  if (rc != SQLITE_DONE) {
    sqlite3_finalize(stmt);
    fail(db_);
  }
  sqlite3_finalize(stmt);
  return result;
}

void FloorSql::exec(const char* sql) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(db_);
}

}  // namespace quorvi::bench
