// The opening adds indexes for the statements that would otherwise read
// every receipt on every call. The engine's plan for each such statement
// must use its index: a renamed column, another collation or a dropped index
// would keep every answer right and make the command slow on years of data,
// which no other test would notice.
#include <sqlite3.h>

#include <string>
#include <vector>

#include "directory/records.h"
#include "receipts/receipts.h"
#include "support/command_fixture.h"

namespace quorvi::testing {
namespace {

// The detail lines of the engine's query plan.
std::vector<std::string> plan_of(db::Connection& conn, const std::string& sql) {
  std::vector<std::string> lines;
  sqlite3_stmt* stmt = nullptr;
  const std::string explain = "EXPLAIN QUERY PLAN " + sql;
  EXPECT_EQ(sqlite3_prepare_v2(conn.handle(), explain.c_str(), -1, &stmt, nullptr), SQLITE_OK)
      << sqlite3_errmsg(conn.handle());
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    lines.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)));
  }
  sqlite3_finalize(stmt);
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

struct PlanCase {
  const char* what;
  std::string sql;
  std::vector<std::string> uses;    // each must appear in some plan line
  std::vector<std::string> avoids;  // none may appear in any plan line
};

class QueryPlanTest : public CommandTest {};

TEST_F(QueryPlanTest, HotStatementsAreAnsweredFromTheirIndexes) {
  const std::string receipt_select =
      std::string("SELECT ") + kReceiptColumns + " FROM receipts WHERE 1=1";
  const std::vector<PlanCase> cases = {
      {"next receipt number",
       "SELECT COALESCE(MAX(CAST(SUBSTR(receipt_number, 5) AS INTEGER)), 0) + 1 FROM receipts",
       {"idx_receipts_number_value"},
       {"SCAN receipts"}},
      {"people list figures",
       std::string(CLIENT_SELECT) + " ORDER BY c.name COLLATE NOCASE",
       {"COVERING INDEX idx_receipts_client_id"},
       {"SCAN r"}},
      {"reminders: each person's latest date",
       "SELECT c.id, c.name, c.contact, m.last_date, "
       "CAST(julianday(?1) - julianday(m.last_date) AS INTEGER) "
       "FROM (SELECT client_id, MAX(date) AS last_date FROM receipts "
       "WHERE status = 'active' GROUP BY client_id) m "
       "JOIN clients c ON c.id = m.client_id "
       "WHERE julianday(?1) - julianday(m.last_date) >= 75 "
       "ORDER BY 5 DESC, c.id DESC LIMIT 8",
       {"COVERING INDEX idx_receipts_client_id"},
       {"TEMP B-TREE FOR GROUP BY", "SCAN r\n"}},
      {"detach of a deleted person",
       "UPDATE receipts SET client_id = NULL WHERE client_id = ?1",
       {"idx_receipts_client_id"},
       {"SCAN receipts"}},
      {"receipts list, newest first",
       receipt_select + " ORDER BY created_at DESC",
       {"idx_receipts_created"},
       {"TEMP B-TREE"}},
      {"autofill's last receipt",
       receipt_select + " AND client_name = ?1 COLLATE NOCASE AND status = 'active' "
                        "ORDER BY created_at DESC LIMIT 1",
       {"idx_receipts_name_nocase"},
       {"SCAN receipts", "TEMP B-TREE"}},
      {"the analytics' one read of the financial year, in date order",
       "SELECT rowid, date, amount, payment_mode, client_name, client_id FROM receipts "
       "WHERE status = 'active' AND date >= ?1 ORDER BY date",
       {"COVERING INDEX idx_receipts_fy"},
       {"SCAN receipts", "TEMP B-TREE"}},
      {"month series of the dashboard",
       "SELECT substr(date, 1, 7), COALESCE(SUM(amount), 0), COUNT(*) FROM receipts "
       "WHERE status = 'active' AND date >= ?1 GROUP BY 1",
       {"COVERING INDEX idx_receipts_fy"},
       {"SCAN receipts"}},
      {"person of a receipt's name",
       "SELECT id FROM clients WHERE name = ?1 COLLATE NOCASE ORDER BY created_at DESC LIMIT 1",
       {"idx_clients_name_nocase"},
       {"SCAN clients", "TEMP B-TREE"}},
      {"organisation list counts",
       "SELECT o.id, (SELECT COUNT(*) FROM places p WHERE p.org_id = o.id), "
       "(SELECT COUNT(*) FROM clients c WHERE c.org_id = o.id) FROM organizations o",
       {"idx_places_org", "idx_clients_org"},
       {"SCAN p", "SCAN c"}},
      {"place list count",
       "SELECT p.id, (SELECT COUNT(*) FROM clients c WHERE c.place_id = p.id) FROM places p",
       {"idx_clients_place"},
       {"SCAN c"}},
  };

  db::Connection conn = open();
  for (const PlanCase& c : cases) {
    const std::string plan = joined(plan_of(conn, c.sql));
    for (const std::string& used : c.uses) {
      EXPECT_NE(plan.find(used), std::string::npos) << c.what << " does not use " << used << ":\n"
                                                    << plan;
    }
    for (const std::string& avoided : c.avoids) {
      EXPECT_EQ(plan.find(avoided), std::string::npos) << c.what << " has " << avoided << ":\n"
                                                       << plan;
    }
  }
}

}  // namespace
}  // namespace quorvi::testing
