#pragma once

#include <filesystem>

namespace quorvi::store {

// What every command on a ledger known to be damaged answers: the one way
// out is a good backup.
inline constexpr const char* kLedgerDamaged = "The ledger is damaged; restore a backup";

enum class Health { kUnknown, kHealthy, kDamaged };

// Judges the ledger file `db` with the engine's own check (PRAGMA
// quick_check) and remembers the verdict for the file as it is now. A file
// that holds pages but not the program's receipts table is damaged too:
// something emptied its schema, and taking it for a new ledger would issue
// the numbers it holds again. A missing or empty file is healthy (a new
// ledger). Opens its own connection, which writes nothing into the file.
// Throws quorvi::Error with the engine's text when the check could not be
// made at all (the file locked past the busy timeout, an I/O failure of the
// machine); then nothing is remembered.
Health check_ledger(const std::filesystem::path& db);

// The verdict remembered for `db`, kUnknown when there is none. A damaged
// verdict holds only while neither the file nor its write-ahead log changed
// (another instance's restore, a file put back by hand, change it); a
// healthy one holds until a check says otherwise. The verdicts are this
// process's own, one for each ledger file.
Health ledger_health(const std::filesystem::path& db);

// Forgets the verdict on `db`, so the next write checks the file again: what
// a restore calls once it installed a good ledger.
void forget_ledger_health(const std::filesystem::path& db);

// Whether an engine failure says the file itself is damaged: what the
// engine's reading of its header and pages, or its check, found.
bool is_damage(int sqlite_code);

// Whether an engine failure could mean the file is damaged, and so is worth
// a check: not a refused constraint, a lock, a full disk or a lack of memory.
bool may_mean_damage(int sqlite_code);

}  // namespace quorvi::store
