#pragma once

#include <stdexcept>
#include <string>

// The floor every layer speaks, in a namespace of its folder whose names are
// also the project's own: quorvi::Error is quorvi::base::Error.
namespace quorvi {
inline namespace base {

// The one error type of the core. Its text is exactly what the user sees: a
// fixed sentence of ours, or the display text of the database, file system,
// image decoder or workbook writer that failed. Only the command dispatch
// turns it into an answer. A database failure also keeps the engine's
// extended result code, so callers judge the kind of failure by the code.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& text, int sqlite_code = 0)
      : std::runtime_error(text), sqlite_code_(sqlite_code) {}
  explicit Error(const char* text, int sqlite_code = 0)
      : std::runtime_error(text), sqlite_code_(sqlite_code) {}

  // SQLite's extended result code (SQLITE_CONSTRAINT_UNIQUE ...); 0 when the
  // database did not fail.
  int sqlite_code() const noexcept { return sqlite_code_; }

 private:
  int sqlite_code_;
};

}  // namespace base
}  // namespace quorvi
