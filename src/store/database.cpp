#include "store/database.h"

#include <system_error>

#include "base/error.h"
#include "store/health.h"
#include "store/settings.h"

namespace quorvi::store {

namespace {

constexpr const char* kDbFileName = "receipts.db";

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS receipts (
  id TEXT PRIMARY KEY,
  receipt_number TEXT NOT NULL UNIQUE,
  client_name TEXT NOT NULL,
  client_contact TEXT,
  service_description TEXT NOT NULL,
  amount REAL NOT NULL,
  amount_in_words TEXT NOT NULL,
  payment_mode TEXT NOT NULL,
  date TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'void')),
  created_at TEXT NOT NULL,
  paid INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE IF NOT EXISTS organizations (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  contact TEXT NOT NULL DEFAULT '',
  notes TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS places (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  org_id TEXT,
  notes TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS clients (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  contact TEXT NOT NULL DEFAULT '',
  pan TEXT NOT NULL DEFAULT '',
  notes TEXT NOT NULL DEFAULT '',
  org_id TEXT,
  place_id TEXT,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
)sql";

// People for the names on receipts written before the directory existed.
// Each statement commits by itself; the NOT EXISTS test makes a rerun after a
// half-finished backfill add nobody twice.
constexpr const char* kBackfill = R"sql(
INSERT INTO clients (id, name, contact, pan, notes, org_id, place_id, created_at)
SELECT lower(hex(randomblob(16))), r.client_name,
COALESCE((SELECT r2.client_contact FROM receipts r2
WHERE r2.client_name = r.client_name COLLATE NOCASE
AND r2.client_contact IS NOT NULL
ORDER BY r2.created_at DESC LIMIT 1), ''),
'', '', NULL, NULL, MIN(r.created_at)
FROM receipts r
WHERE NOT EXISTS (SELECT 1 FROM clients c WHERE c.name = r.client_name COLLATE NOCASE)
GROUP BY r.client_name COLLATE NOCASE;
UPDATE receipts SET client_id =
(SELECT c.id FROM clients c WHERE c.name = receipts.client_name COLLATE NOCASE)
WHERE client_id IS NULL;
)sql";

// Every index, after the migrations (older files gain client_id there):
// each keeps a hot statement off a whole-table scan, as the query plan test
// checks. Apart from the tables, so that a ledger filled in one go (a
// restore's rebuild) sorts each index once after its rows are in, instead
// of growing it row by row.
constexpr const char* kIndexes = R"sql(
CREATE INDEX IF NOT EXISTS idx_receipts_client ON receipts (client_name);
CREATE INDEX IF NOT EXISTS idx_receipts_date ON receipts (date);
CREATE INDEX IF NOT EXISTS idx_clients_name ON clients (name);
CREATE INDEX IF NOT EXISTS idx_receipts_client_id ON receipts (client_id, status, date, amount);
CREATE INDEX IF NOT EXISTS idx_receipts_fy
  ON receipts (date, status, amount, payment_mode, client_name, client_id);
CREATE INDEX IF NOT EXISTS idx_clients_org ON clients (org_id);
CREATE INDEX IF NOT EXISTS idx_clients_place ON clients (place_id);
CREATE INDEX IF NOT EXISTS idx_places_org ON places (org_id);
CREATE INDEX IF NOT EXISTS idx_clients_name_nocase ON clients (name COLLATE NOCASE, created_at);
CREATE INDEX IF NOT EXISTS idx_receipts_number_value ON receipts (CAST(SUBSTR(receipt_number, 5) AS INTEGER));
CREATE INDEX IF NOT EXISTS idx_receipts_created ON receipts (created_at);
CREATE INDEX IF NOT EXISTS idx_receipts_name_nocase
  ON receipts (client_name COLLATE NOCASE, created_at, status, date, amount);
DROP INDEX IF EXISTS idx_receipts_month;
)sql";

bool has_receipts_column(Connection& conn, const char* sql) {
  Statement count = conn.prepare(sql);
  return count.step() && count.integer(0) > 0;
}

// A second instance opening the same new file can add the column between our
// check and our ALTER; its ALTER then fails although the file is just as it
// should be, so the failure only counts when the column is still missing.
void add_receipts_column(Connection& conn, const char* check_sql, const char* alter_sql) {
  if (has_receipts_column(conn, check_sql)) return;
  try {
    conn.exec(alter_sql);
  } catch (const Error&) {
    if (!has_receipts_column(conn, check_sql)) throw;
  }
}

}  // namespace

std::filesystem::path db_path(const platform::App& app) {
  const std::filesystem::path dir = app.app_data_dir();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) throw Error(ec.message());
  return dir / kDbFileName;
}

std::filesystem::path ledger_file(const platform::App& app) {
  return app.app_data_dir() / kDbFileName;
}

platform::ProtectedFiles ledger_files(const platform::App& app) {
  std::vector<std::filesystem::path> files;
  try {
    // The engine keeps its files beside the database file its links lead
    // to, so that is where they are protected.
    const std::filesystem::path db = platform::final_link_target(app.app_data_dir() / kDbFileName);
    files = {db};
    for (const char* suffix : {"-journal", "-wal", "-shm"}) files.push_back(db.string() + suffix);
  } catch (const Error&) {
    // No data folder can be named: no ledger exists that a write could reach.
  }
  return platform::ProtectedFiles(std::move(files),
                                  "That file is part of the ledger; choose another file");
}

bool holds_pages_without_ledger(Connection& conn) {
  {
    Statement pages = conn.prepare("PRAGMA page_count");
    if (!pages.step() || pages.integer(0) == 0) return false;
  }
  Statement tables = conn.prepare(
      "SELECT COUNT(*) FROM sqlite_schema WHERE type = 'table' AND name = 'receipts' COLLATE "
      "NOCASE");
  return tables.step() && tables.integer(0) == 0;
}

void ensure_tables(Connection& conn) {
  // The code of a damaged file, so that the command's failure leads to the
  // engine's check of the ledger.
  if (holds_pages_without_ledger(conn)) throw Error(kLedgerDamaged, SQLITE_CORRUPT);
  conn.exec(kSchema);
  add_receipts_column(conn,
                      "SELECT COUNT(*) FROM pragma_table_info('receipts') WHERE name = 'client_id'",
                      "ALTER TABLE receipts ADD COLUMN client_id TEXT;");
  add_receipts_column(conn,
                      "SELECT COUNT(*) FROM pragma_table_info('receipts') WHERE name = 'paid'",
                      "ALTER TABLE receipts ADD COLUMN paid INTEGER NOT NULL DEFAULT 1;");
}

void bring_up_to_date(Connection& conn) {
  ensure_tables(conn);
  conn.exec(kIndexes);
  if (!read_setting(conn, "clients_backfilled")) {
    conn.exec(kBackfill);
    write_setting(conn, "clients_backfilled", "1");
  }
}

Connection open_db(const std::filesystem::path& path, Access access) {
  Health health = ledger_health(path);
  if (health == Health::kUnknown && access == Access::kWrite) health = check_ledger(path);
  if (health == Health::kDamaged) throw Error(kLedgerDamaged);
  Connection conn = Connection::open(path.string());
  if (health == Health::kUnknown) {
    // Reading a ledger not judged yet: an opening that finds it up to date
    // writes nothing, and one that would write (a migration, the backfill,
    // the tables of a new file) has the ledger judged first, as any write.
    conn.exec("PRAGMA query_only = 1");
    try {
      bring_up_to_date(conn);
      conn.exec("PRAGMA query_only = 0");
      return conn;
    } catch (const Error& e) {
      if ((e.sqlite_code() & 0xff) != SQLITE_READONLY) throw;
    }
    conn.exec("PRAGMA query_only = 0");
    if (check_ledger(path) == Health::kDamaged) throw Error(kLedgerDamaged);
  }
  bring_up_to_date(conn);
  return conn;
}

Connection open_app_db(const platform::App& app, Access access) {
  return open_db(db_path(app), access);
}

}  // namespace quorvi::store
