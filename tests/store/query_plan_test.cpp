// The opening adds indexes for the statements that would otherwise read
// every receipt on every call. The engine's plan for each such statement
// must use its index: a renamed column, another collation or a dropped index
// would keep every answer right and make the command slow on years of data,
// which no other test would notice.
#include <sqlite3.h>

#include <string>
#include <vector>

#include "directory/directory.h"
#include "receipts/autofill.h"
#include "receipts/receipts.h"
#include "reports/analytics.h"
#include "reports/calendar.h"
#include "reports/reminders.h"
#include "support/command_fixture.h"

namespace quorvi::testing {
namespace {

// The detail lines of the engine's query plan.
std::vector<std::string> plan_of(store::Connection& conn, const std::string& sql) {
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
  // The statements are the product's own texts, so that a change to one is
  // checked here as it is run.
  const std::vector<PlanCase> cases = {
      {"next receipt number",
       receipts::kNextReceiptNumberQuery,
       {"idx_receipts_number_value"},
       {"SCAN receipts"}},
      {"people search figures",
       directory::client_search_statement(),
       {"COVERING INDEX idx_receipts_client_id"},
       {"SCAN r"}},
      {"person of a typed name, with figures",
       directory::client_by_name_statement(),
       {"idx_clients_name_nocase", "COVERING INDEX idx_receipts_client_id"},
       {"SCAN r", "TEMP B-TREE"}},
      {"people list's one pass over the receipts",
       directory::client_list_statement(),
       {"COVERING INDEX idx_receipts_client_id"},
       {"TEMP B-TREE FOR GROUP BY"}},
      {"reminders: each person's latest date",
       reports::kDueClientsQuery,
       {"COVERING INDEX idx_receipts_client_id"},
       {"TEMP B-TREE FOR GROUP BY", "SCAN r\n"}},
      {"detach of a deleted person",
       directory::kDetachClientReceipts,
       {"idx_receipts_client_id"},
       {"SCAN receipts"}},
      {"receipts list, newest first",
       receipts::receipt_list_statement({}).sql,
       {"idx_receipts_created"},
       {"TEMP B-TREE"}},
      {"autofill's last receipt",
       receipts::last_active_receipt_statement(),
       {"idx_receipts_name_nocase"},
       {"SCAN receipts", "TEMP B-TREE"}},
      {"the analytics' one read of the financial year, in date order",
       reports::kYearReceiptsQuery,
       {"COVERING INDEX idx_receipts_fy"},
       {"SCAN receipts", "TEMP B-TREE"}},
      {"month series of the dashboard",
       reports::kMonthTotalsQuery,
       {"COVERING INDEX idx_receipts_fy"},
       {"SCAN receipts"}},
      {"person of a receipt's name",
       directory::client_id_by_name_statement(),
       {"idx_clients_name_nocase"},
       {"SCAN clients", "TEMP B-TREE"}},
      {"organisation list counts",
       directory::organization_list_statement(),
       {"idx_places_org", "idx_clients_org"},
       {"SCAN p", "SCAN c"}},
      {"place list count", directory::place_list_statement(), {"idx_clients_place"}, {"SCAN c"}},
  };

  store::Connection conn = open();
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
