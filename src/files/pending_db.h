#pragma once

#include <optional>
#include <string>

#include "platform/files.h"
#include "store/sqlite.h"

namespace quorvi::files {

// A connection of the engine's to a PendingFile: a database that has no
// name in any folder until the file is committed, so that a killed command
// leaves nothing behind. The engine reaches the file through its
// /proc/self/fd name by a file layer of its own (the system's file layer
// refuses that link), which opens only that one file and the engine's own
// unnamed temporary files: no journal, no write-ahead log, no lock, since
// nobody else can find the file. The connection therefore runs without a
// journal (journal_mode OFF, one writer, exclusive locking); a failure part
// way leaves a file that is simply never committed. Throws quorvi::Error
// with the engine's text.
store::Connection open_pending_db(const platform::PendingFile& file, bool read_only = false);

// A pending copy of a database together with a pending copy of its hot
// journal, opened so that the engine rolls the journal back into the copy:
// the last committed state of a database whose own file may not be written
// (a read-only mount), got without writing there.
class RolledBackCopy {
 public:
  RolledBackCopy(platform::PendingFile& db, platform::PendingFile& journal);
  RolledBackCopy(const RolledBackCopy&) = delete;
  RolledBackCopy& operator=(const RolledBackCopy&) = delete;
  ~RolledBackCopy();
  store::Connection& connection() { return *conn_; }

 private:
  std::string name_;
  std::optional<store::Connection> conn_;
};

}  // namespace quorvi::files
