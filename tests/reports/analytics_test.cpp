// get_analytics reads the financial year once and adds the figures up
// itself. The five grouped statements it stands for are kept here as the
// oracle: run by the engine on a copy holding only the schema's own indexes
// (the date index, as the statements were planned for), their answer must be
// the command's, text for text, down to the last digit of every sum and the
// order of equal amounts.
#include "reports/analytics.h"

#include <gmock/gmock.h>
#include <sqlite3.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "commands/dispatch.h"
#include "support/command_fixture.h"

namespace quorvi::testing {
namespace {

// Counts active receipts whose date text is at or after the year's first day; there is no upper
// bound, and with no such row COALESCE turns the null sum into 0.
constexpr const char* kTotals =
    "SELECT COALESCE(SUM(amount), 0), COUNT(*) FROM receipts\n"
    "             WHERE status = 'active' AND date >= ?1";
// Modes are ordered by their sum; modes with equal sums come in whatever order the engine
// produces, and the command must match that order.
constexpr const char* kModes =
    "SELECT payment_mode, COALESCE(SUM(amount), 0), COUNT(*) FROM receipts\n"
    "             WHERE status = 'active' AND date >= ?1\n"
    "             GROUP BY payment_mode ORDER BY 2 DESC";
// NOCASE folds only ASCII letters, so "Ravi Kumar" and "RAVI KUMAR" form one group but "Élodie"
// and "élodie" stay two; the name shown for a group is the one the engine picks, and only the top
// eight sums are kept.
constexpr const char* kTopClients =
    "SELECT client_name, COALESCE(SUM(amount), 0), COUNT(*), MAX(date) FROM receipts\n"
    "             WHERE status = 'active' AND date >= ?1\n"
    "             GROUP BY client_name COLLATE NOCASE ORDER BY 2 DESC LIMIT 8";
// The inner joins drop receipts with no client, with a client that does not exist, or whose client
// has no organisation or one that does not exist; grouping by id keeps two organisations of the
// same name apart.
constexpr const char* kTopOrgs =
    "SELECT o.name, COALESCE(SUM(r.amount), 0), COUNT(*), MAX(r.date)\n"
    "             FROM receipts r\n"
    "             JOIN clients c ON c.id = r.client_id\n"
    "             JOIN organizations o ON o.id = c.org_id\n"
    "             WHERE r.status = 'active' AND r.date >= ?1\n"
    "             GROUP BY o.id ORDER BY 2 DESC LIMIT 8";
// The first seven characters of the date give the "YYYY-MM" key; the rows are unordered because
// they go into a map keyed by month.
constexpr const char* kMonthTotals =
    "SELECT substr(date, 1, 7), COALESCE(SUM(amount), 0), COUNT(*) FROM receipts\n"
    "             WHERE status = 'active' AND date >= ?1 GROUP BY 1";

// Each plan row's fourth column is its detail text, such as "SEARCH receipts USING INDEX ..."; the
// rows are joined one per line.
std::string plan_of(store::Connection& conn, const std::string& sql) {
  std::string plan;
  store::Statement explain = conn.prepare("EXPLAIN QUERY PLAN " + sql);
  while (explain.step()) plan += explain.text(3) + "\n";
  return plan;
}

// The same database with no index but the schema's own.
store::Connection with_schema_indexes_only(store::Connection& from) {
  // The backup copies the whole database into memory in one step, so the oracle never touches the
  // test's own file or its indexes.
  store::Connection copy = store::Connection::open(":memory:");
  sqlite3_backup* backup = sqlite3_backup_init(copy.handle(), "main", from.handle(), "main");
  EXPECT_NE(backup, nullptr);
  EXPECT_EQ(sqlite3_backup_step(backup, -1), SQLITE_DONE);
  EXPECT_EQ(sqlite3_backup_finish(backup), SQLITE_OK);
  std::vector<std::string> extra;
  // Indexes with null sql are the engine's automatic ones for constraints and are kept; every
  // other index except the three named is dropped, and the names are collected before any DROP
  // runs.
  store::Statement indexes = copy.prepare(
      "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL AND name NOT IN "
      "('idx_receipts_client', 'idx_receipts_date', 'idx_clients_name')");
  while (indexes.step()) extra.push_back(indexes.text(0));
  for (const std::string& name : extra) copy.exec(("DROP INDEX " + name).c_str());
  return copy;
}

// Maps each result row to a TopEntry; the fourth column, MAX(date), is read as optional text.
std::vector<reports::TopEntry> reference_top(store::Connection& conn, const char* sql,
                                             const std::string& start) {
  store::Statement select = conn.prepare(sql);
  select.bind(1, start);
  std::vector<reports::TopEntry> out;
  while (select.step()) {
    out.push_back({select.text(0), select.real(1), select.integer(2), select.optional_text(3)});
  }
  return out;
}

// The answer of the five statements on `conn` as it stands (its own indexes).
reports::Analytics statements_answer(store::Connection& conn, const platform::Date& today) {
  const int fy_start = reports::financial_year_start_year(today);
  const std::string start = reports::financial_year_start_date(fy_start);
  reports::Analytics a;
  a.fy_label = reports::financial_year_label(fy_start);
  store::Statement totals = conn.prepare(kTotals);
  totals.bind(1, start);
  totals.step();
  a.fy_amount = totals.real(0);
  a.fy_count = totals.integer(1);
  store::Statement modes = conn.prepare(kModes);
  modes.bind(1, start);
  while (modes.step()) a.mode_split.push_back({modes.text(0), modes.real(1), modes.integer(2)});
  a.top_clients = reference_top(conn, kTopClients, start);
  a.top_orgs = reference_top(conn, kTopOrgs, start);
  reports::MonthTotalsMap per_month;
  store::Statement months = conn.prepare(kMonthTotals);
  months.bind(1, start);
  while (months.step()) per_month[months.text(0)] = {months.real(1), months.integer(2)};
  a.fy_months = reports::build_month_series(
      reports::months_from({fy_start, 4}, {today.year, today.month}), per_month);
  return a;
}

// Both sides go through the same serialisation and reply text, so any difference in a digit or in
// the order of entries fails the comparison.
std::string answer_text(const reports::Analytics& a) {
  return commands::reply_value_text(commands::Reply::of(reports::serialize_analytics(a)));
}

// The oracle: the statements on the schema's own indexes, checked to be
// planned through the date index.
std::string reference_text(store::Connection& conn, const platform::Date& today) {
  // The plan check guards the oracle itself: if a statement stopped using the date index, its row
  // order, and so its float sums, could change.
  store::Connection copy = with_schema_indexes_only(conn);
  for (const char* sql : {kTotals, kModes, kTopClients, kTopOrgs, kMonthTotals}) {
    const std::string plan = plan_of(copy, sql);
    EXPECT_NE(plan.find("USING INDEX idx_receipts_date"), std::string::npos) << sql << "\n" << plan;
  }
  return answer_text(statements_answer(copy, today));
}

// Defaults give an active UPI receipt of 100 on 2026-06-01 with no linked client.
struct Row {
  std::string name;
  double amount = 100;
  std::string date = "2026-06-01";
  std::string mode = "UPI";
  std::optional<std::string> client_id;
  std::string status = "active";
};

class AnalyticsTest : public CommandTest {
 protected:
  void today(const platform::Date& d) { clock_.set(local_time(d.year, d.month, d.day)); }

  // inserted_ gives every row a new id "rN" and number "RCP-N" without zero padding; it is never
  // reset, so ids stay unique across the cases that clear the tables.
  void insert(store::Connection& conn, const Row& row) {
    ++inserted_;
    conn.prepare(
            "INSERT INTO receipts (id, receipt_number, client_name, service_description, amount, "
            "amount_in_words, payment_mode, date, status, created_at, client_id) VALUES "
            "(?1, ?2, ?3, 'ITR filing', ?4, 'Rupees Only', ?5, ?6, ?7, "
            "'2026-01-01T10:00:00+05:30', ?8)")
        .bind(1, "r" + std::to_string(inserted_))
        .bind(2, "RCP-" + std::to_string(inserted_))
        .bind(3, row.name)
        .bind(4, row.amount)
        .bind(5, row.mode)
        .bind(6, row.date)
        .bind(7, row.status)
        .bind(8, row.client_id)
        .run();
  }
  static void insert_org(store::Connection& conn, const std::string& id, const std::string& name) {
    conn.prepare(
            "INSERT INTO organizations (id, name, created_at) VALUES (?1, ?2, "
            "'2026-01-01T10:00:00+05:30')")
        .bind(1, id)
        .bind(2, name)
        .run();
  }
  static void insert_person(store::Connection& conn, const std::string& id, const std::string& name,
                            const std::optional<std::string>& org_id) {
    conn.prepare(
            "INSERT INTO clients (id, name, org_id, created_at) VALUES (?1, ?2, ?3, "
            "'2026-01-01T10:00:00+05:30')")
        .bind(1, id)
        .bind(2, name)
        .bind(3, org_id)
        .run();
  }

  // The command's answer, checked against the oracle; returned for further
  // checks of a case.
  Json expect_same_as_statements(const platform::Date& when) {
    // The clock is set and the oracle computed before the command runs, so both see the same rows
    // and the same day.
    today(when);
    store::Connection conn = open();
    const std::string expected = reference_text(conn, when);
    const commands::Reply reply = call("get_analytics");
    EXPECT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(commands::reply_value_text(reply), expected);
    return commands::reply_json(reply);
  }

  int inserted_ = 0;
};

// Names of a few people written with the case varied, and names that only
// differ outside ASCII, which do not fold.
const char* const kNames[] = {"Ravi Kumar",   "Asha Naidu",       "Élodie Roy",   "élodie roy",
                              "Meena Pandey", "Lakshmi V. Naidu", "Farhan Ghosh", "Deepak Rao",
                              "Ünal Demir",   "ünal demir",       "Kiran",        "Zoya Khan"};

TEST_F(AnalyticsTest, TheYearsFiguresAreTheStatementsOwnOnAGeneratedLedger) {
  // Receipts of many names over few dates: many rows per date in an order
  // unlike their amounts', sums that depend on the order they are added in,
  // equal sums, equal latest dates, void and unlinked receipts, people of no
  // organisation or of a deleted one, dates before the year and after it.
  std::uint64_t seed = 20261216;
  // A fixed-seed 64-bit linear congruential generator makes the ledger the same on every run; the
  // top bits, shifted down by 33, are taken modulo n.
  auto next = [&seed](std::uint64_t n) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::size_t>((seed >> 33) % n);
  };
  {
    store::Connection conn = open();
    // All inserts run in one transaction and are committed together before any figures are read.
    store::Transaction tx(conn);
    for (int i = 0; i < 30; ++i)
      insert_org(conn, "org-" + std::to_string(next(1000)) + "-" + std::to_string(i),
                 "Org " + std::to_string(i));
    std::vector<std::string> orgs;
    store::Statement ids = conn.prepare("SELECT id FROM organizations");
    while (ids.step()) orgs.push_back(ids.text(0));
    std::vector<std::string> people;
    for (int i = 0; i < 400; ++i) {
      std::optional<std::string> org;
      const std::size_t kind = next(10);
      // Of the ten kinds, 0 to 6 pick a real organisation, 7 points at an organisation id that
      // does not exist, and 8 and 9 leave the person without one.
      if (kind < 7) org = orgs[next(orgs.size())];
      if (kind == 7) org = "deleted-org";
      people.push_back("p" + std::to_string(next(100000)) + "-" + std::to_string(i));
      insert_person(conn, people.back(), "Person " + std::to_string(i), org);
    }
    const char* const modes[] = {"Cash", "UPI", "Bank Transfer"};
    for (int i = 0; i < 6000; ++i) {
      Row row;
      std::string name =
          std::string(kNames[next(std::size(kNames))]) + " " + std::to_string(next(150));
      for (char& c : name) {
        if (next(4) == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      }
      row.name = name;
      // Round amounts tie; paise make the sums depend on their order.
      row.amount = next(3) == 0 ? 500.0 * static_cast<double>(1 + next(6))
                                : static_cast<double>(next(5000000)) / 100.0;
      char date[16];
      // Years 2025 to 2027 with days 1, 10 or 19 only, so many rows share each date.
      std::snprintf(date, sizeof date, "%04d-%02d-%02d", 2025 + static_cast<int>(next(3)),
                    1 + static_cast<int>(next(12)), 1 + static_cast<int>(next(3)) * 9);
      row.date = date;
      row.mode = modes[next(3)];
      // Of twenty, 0 to 15 link a real person, 16 a person id that does not exist, and 17 to 19 no
      // one.
      const std::size_t link = next(20);
      if (link < 16) row.client_id = people[next(people.size())];
      if (link == 16) row.client_id = "deleted-person";
      if (next(12) == 0) row.status = "void";
      insert(conn, row);
    }
    tx.commit();
  }
  // Days sit on both sides of the financial year boundaries, in the middle of years, and past the
  // last generated date.
  const platform::Date days[] = {{2025, 3, 31},  {2025, 4, 1}, {2025, 12, 16}, {2026, 3, 31},
                                 {2026, 12, 16}, {2027, 4, 2}, {2027, 11, 30}, {2028, 6, 1}};
  store::Connection conn = open();
  int order_sensitive = 0;
  for (const platform::Date& day : days) {
    SCOPED_TRACE(std::to_string(day.year) + "-" + std::to_string(day.month) + "-" +
                 std::to_string(day.day));
    const Json a = expect_same_as_statements(day);
    // The ledger has to tell the orders apart: the same statements through
    // the speed indexes visit the rows in another order.
    if (answer_text(statements_answer(conn, day)) != reference_text(conn, day)) ++order_sensitive;
    // Before 2028 the generated groups are numerous enough to fill both lists of eight.
    if (day.year < 2028) {
      EXPECT_EQ(a["top_clients"].size(), 8u);
      EXPECT_EQ(a["top_orgs"].size(), 8u);
    }
  }
  EXPECT_GT(order_sensitive, 0);
}

// Each case's rows are inserted into freshly cleared tables; its contains strings must each appear
// in the JSON dump of the answer.
struct EdgeCase {
  const char* name;
  std::vector<Row> rows;
  // Checks beyond the oracle, on the answer's JSON text.
  std::vector<std::string> contains;
};

TEST_F(AnalyticsTest, EdgeCasesAnswerAsTheStatements) {
  // Makes an active receipt with UPI and no client unless these are given.
  auto named = [](std::string name, double amount, std::string date, std::string mode = "UPI",
                  std::optional<std::string> client = std::nullopt) {
    Row r;
    r.name = std::move(name);
    r.amount = amount;
    r.date = std::move(date);
    r.mode = std::move(mode);
    r.client_id = std::move(client);
    return r;
  };
  auto voided = [&](Row r) {
    r.status = "void";
    return r;
  };
  // Ten clients of 300 each, inserted as "Client 9" down to "Client 0", with "Client k" linked to
  // person p(9-k) and so to Org (9-k); the cases expect "Client 9" to lead the clients and "Org 9"
  // to lead the organisations.
  std::vector<Row> nine_equal;
  for (int i = 0; i < 10; ++i) {
    nine_equal.push_back(named("Client " + std::to_string(9 - i), 300, "2026-06-01", "UPI",
                               "p" + std::to_string(i)));
  }
  // Worked sums: "Élodie" and "ÉLODIE" share the same non-ASCII bytes and differ only in ASCII
  // case, so they join (10+30), while "élodie" stays apart with 20+1=21 in two receipts; with a
  // year starting on "2026-04-01", every row from "First" on counts as text at or after it, so
  // 2+4+8+16+32=62 in five receipts.
  const std::vector<EdgeCase> cases = {
      {"no receipts at all", {}, {R"("fy_amount":0.0,"fy_count":0,"mode_split":[])"}},
      {"only void receipts",
       {voided(named("Asha", 100, "2026-06-01")), voided(named("Asha", 5, "2026-07-01"))},
       {R"("fy_amount":0.0,"fy_count":0)", R"("top_clients":[],"top_orgs":[])"}},
      {"ASCII case joins a group, the first receipt of its latest date names it",
       {named("Ravi Kumar", 10, "2026-05-01"), named("RAVI KUMAR", 30, "2026-09-01"),
        named("ravi kumar", 20, "2026-09-01"), named("Ravi kumar", 40, "2026-08-01")},
       {R"({"name":"RAVI KUMAR","amount":100.0,"count":4,"last_date":"2026-09-01"})"}},
      {"names that differ outside ASCII stay apart",
       {named("Élodie", 10, "2026-05-01"), named("élodie", 20, "2026-05-01"),
        named("ÉLODIE", 30, "2026-05-02"), named("élodie", 1, "2026-05-03")},
       {R"("name":"élodie","amount":21.0,"count":2)"}},
      {"equal sums across more than eight clients and organisations",
       nine_equal,
       {R"("top_clients":[{"name":"Client 9")", R"("top_orgs":[{"name":"Org 9")"}},
      {"equal sums of the payment modes",
       {named("A", 50, "2026-06-01", "Cash"), named("B", 50, "2026-06-01", "UPI"),
        named("C", 50, "2026-06-02", "Bank Transfer")},
       {R"("mode_split":[{"mode":"UPI","amount":50.0,"count":1},{"mode":"Cash")"}},
      {"sums in the order of the rows, not of the amounts",
       {named("Asha", 0.3, "2026-06-01"), named("Asha", 0.2, "2026-06-01"),
        named("Asha", 0.1, "2026-06-01"), named("Asha", 0.7, "2026-06-01")},
       {R"({"month":"2026-06","amount":1.2999999999999998,"count":4})"}},
      {"people deleted, without an organisation, of a deleted organisation, or none",
       {named("Gone", 100, "2026-06-01", "UPI", "deleted"),
        named("Loner", 200, "2026-06-01", "UPI", "p-loner"),
        named("Orphan", 300, "2026-06-01", "UPI", "p-orphan"),
        named("Nobody", 400, "2026-06-01", "UPI", std::nullopt),
        named("Member", 500, "2026-06-01", "UPI", "p0")},
       {R"("top_orgs":[{"name":"Org 0","amount":500.0,"count":1,"last_date":"2026-06-01"}])"}},
      {"dates before the year, on its first day, after its end and unreadable",
       {named("Early", 1, "2026-03-31"), named("First", 2, "2026-04-01"),
        named("Late", 4, "2027-05-01"), named("Odd", 8, "2026-13-40"),
        named("Short", 16, "2026-06"), named("Wide", 32, "2026-0É-01")},
       {R"("fy_amount":62.0,"fy_count":5)"}},
      {"a NUL in names and dates",
       {named(std::string("Ab\0x", 4), 1, "2026-06-01"),
        named(std::string("AB\0y", 4), 2, std::string("2026-06-02\0", 11)),
        named(std::string("ab\0", 3), 4, std::string("2026-1\0", 7))},
       {}},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    {
      store::Connection conn = open();
      conn.exec("DELETE FROM receipts; DELETE FROM clients; DELETE FROM organizations;");
      // Each case reseeds persons p0 to p9 in Org 0 to Org 9, plus one person with no organisation
      // and one whose organisation does not exist.
      for (int i = 0; i < 10; ++i) {
        insert_org(conn, "o" + std::to_string(i), "Org " + std::to_string(i));
        insert_person(conn, "p" + std::to_string(i), "Person " + std::to_string(i),
                      "o" + std::to_string(i));
      }
      insert_person(conn, "p-loner", "Loner", std::nullopt);
      insert_person(conn, "p-orphan", "Orphan", "deleted-org");
      for (const Row& row : c.rows) insert(conn, row);
    }
    // Every case is judged on 2026-12-16, the same day the rows' dates are chosen around.
    const Json a = expect_same_as_statements({2026, 12, 16});
    const std::string text = a.dump();
    for (const std::string& part : c.contains)
      EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  }
}

}  // namespace
}  // namespace quorvi::testing
