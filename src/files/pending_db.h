#pragma once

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

}  // namespace quorvi::files
