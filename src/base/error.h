#pragma once

#include <stdexcept>
#include <string>

namespace quorvi {

// The one error type of the core. Its text is exactly what the user sees: a
// fixed sentence of ours, or the display text of the database, file system,
// image decoder or workbook writer that failed. Only the command dispatch
// turns it into an answer.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace quorvi
