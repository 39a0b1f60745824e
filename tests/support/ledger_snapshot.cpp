/*
 * Opens a ledger file directly and copies what it holds into a LedgerSnapshot, and checks the
 * receipt numbering of such a snapshot. read_ledger runs the integrity check first, then reads the
 * receipts, client ids and settings tables, each in its own block so that every statement goes out
 * of scope before the next is prepared. receipt_number_problems works on the receipts map alone.
 */
#include "support/ledger_snapshot.h"

#include <cstdio>
#include <vector>

#include "receipts/receipts.h"
#include "store/sqlite.h"

namespace quorvi::testing {

LedgerSnapshot read_ledger(const std::filesystem::path& db_file) {
  LedgerSnapshot snap;
  store::Connection conn = store::Connection::open(db_file.string());
  {
    store::Statement check = conn.prepare("PRAGMA integrity_check");
    while (check.step()) {
      if (!snap.integrity.empty()) snap.integrity += "\n";
      snap.integrity += check.text(0);
    }
  }
  {
    store::Statement select =
        conn.prepare("SELECT " + receipts::receipt_columns() + " FROM receipts");
    while (select.step()) {
      receipts::Receipt r = receipts::read_receipt_row(select);
      // Keyed by id, and emplace does not overwrite, so a duplicate id keeps only its first row.
      snap.receipts.emplace(r.id, receipts::serialize_receipt(r));
    }
  }
  {
    store::Statement select = conn.prepare("SELECT id FROM clients");
    while (select.step()) snap.client_ids.insert(select.text(0));
  }
  {
    store::Statement select = conn.prepare("SELECT key, value FROM settings");
    while (select.step()) snap.settings.emplace(select.text(0), select.text(1));
  }
  return snap;
}

std::string receipt_number_problems(const std::map<std::string, Json>& receipts) {
  // seen[n] counts how often RCP-n appeared for n from 1 to N, N being the number of receipts;
  // index 0 is unused.
  std::vector<int> seen(receipts.size() + 1, 0);
  std::string problems;
  for (const auto& [id, r] : receipts) {
    const std::string number = r["receipt_number"].get<std::string>();
    int n = 0;
    char canonical[32] = {};
    // A number counts only if printing it back as RCP-%04d gives the same text: "RCP-7" reads as 7
    // but prints as "RCP-0007" and is refused, while "RCP-12345" prints unchanged and is then held
    // to the range check.
    if (std::sscanf(number.c_str(), "RCP-%d", &n) == 1) {
      std::snprintf(canonical, sizeof canonical, "RCP-%04d", n);
    }
    if (number != canonical || n < 1 || n > static_cast<int>(receipts.size())) {
      problems += " out of range or malformed: " + number + ";";
      continue;
    }
    if (++seen[static_cast<std::size_t>(n)] > 1) problems += " given twice: " + number + ";";
  }
  // With N receipts all in range, a number given twice forces at least one other to be missing, so
  // both problems show.
  for (std::size_t n = 1; n < seen.size(); ++n) {
    if (seen[n] == 0) problems += " missing: " + std::to_string(n) + ";";
  }
  return problems;
}

}  // namespace quorvi::testing
