// The reporting commands through the real dispatch with the clock pinned:
// dashboard figures, financial-year analytics and reminders.
#include <gmock/gmock.h>

#include "platform/calendar.h"
#include "reports/stats.h"
#include "support/command_fixture.h"

namespace quorvi::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Runs the commands through the CommandTest dispatch; the helpers below create receipts the way
// the app does, so stats, analytics and reminders see the same rows a user's actions would leave.
class ReportingTest : public CommandTest {
 protected:
  // Pins the clock the commands read. Tests that never call it run on the fixture's own date, 16
  // December 2026 by the comments and expectations below; a call moves every later command, so
  // receipts made before it keep their dates.
  void today(int year, int month, int day) { clock_.set(local_time(year, month, day)); }

  // Calls tick() on the fixture clock before each creation, then overrides the payment mode of
  // receipt_input's input, defaulting to UPI. Returns the created receipt, whose "id" later steps
  // use.
  Json receipt(const std::string& name, double amount, const std::string& date,
               const std::string& mode = "UPI") {
    tick();
    Json input = receipt_input(name, amount, date);
    input["payment_mode"] = mode;
    return ok("create_receipt", {{"input", input}});
  }
  // Creates an active receipt and then voids it by id, so the void row has a number and client
  // like any other. The returned JSON is the body from creation, not the voided state.
  Json void_receipt(const std::string& name, double amount, const std::string& date) {
    Json r = receipt(name, amount, date);
    ok("void_receipt", {{"id", r["id"]}});
    return r;
  }

  // Keeps only the "month" labels, in series order, so a test can compare the span of a series
  // without its amounts.
  static std::vector<std::string> months(const Json& series) {
    std::vector<std::string> out;
    for (const Json& p : series) out.push_back(p["month"].get<std::string>());
    return out;
  }
};

// The expected key orders in these tests are not alphabetical, so these checks pass only if Json
// iterates an object in the order its fields were inserted.
std::vector<std::string> key_order(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// ---- dashboard statistics ----

TEST_F(ReportingTest, StatsOfAnEmptyDatabaseAreZeroWithSixEmptyMonths) {
  const Json s = ok("get_stats");
  // Pins the field order of get_stats, not just the set of fields.
  EXPECT_THAT(key_order(s),
              ElementsAre("month_amount", "month_count", "prev_month_amount", "fy_amount",
                          "fy_label", "total_amount", "total_count", "void_count", "avg_amount",
                          "client_count", "org_count", "place_count", "monthly"));
  for (const char* key :
       {"month_amount", "prev_month_amount", "fy_amount", "total_amount", "avg_amount"}) {
    // Amounts must be float even at zero: an integer 0 would fail is_number_float although it
    // compares equal to 0.0.
    EXPECT_TRUE(s[key].is_number_float()) << key;
    EXPECT_EQ(s[key], 0.0) << key;
  }
  for (const char* key :
       {"month_count", "total_count", "void_count", "client_count", "org_count", "place_count"}) {
    EXPECT_TRUE(s[key].is_number_integer()) << key;
    EXPECT_EQ(s[key], 0) << key;
  }
  // 16 December 2026 falls in the year that starts on 1 April 2026, hence "FY 2026-27".
  EXPECT_EQ(s["fy_label"], "FY 2026-27");
  // Six points, oldest first, ending with the current month: July to December 2026, each zero.
  EXPECT_EQ(s["monthly"], Json::parse(R"([{"month":"2026-07","amount":0.0,"count":0},
                            {"month":"2026-08","amount":0.0,"count":0},
                            {"month":"2026-09","amount":0.0,"count":0},
                            {"month":"2026-10","amount":0.0,"count":0},
                            {"month":"2026-11","amount":0.0,"count":0},
                            {"month":"2026-12","amount":0.0,"count":0}])"));
}

TEST_F(ReportingTest, StatsSplitReceiptsByMonthYearAndStatus) {
  // Today is 16 December 2026.
  receipt("Rede", 1000, "2026-12-01");
  receipt("Asha", 250.25, "2026-12-16");
  // The void 9999 is left out of every amount but counted in total_count (7 active + 1 void = 8)
  // and void_count.
  void_receipt("Rede", 9999, "2026-12-05");         // this month, void: only the two counts
  receipt("Kiran", 400, "2026-11-30");              // previous month
  receipt("Rede", 100, "2026-04-01");               // first day of the financial year
  receipt("Rede", 50, "2026-03-31");                // the year before
  // January 2027 comes after today but is still counted in the year and the totals; the six-point
  // series ends at December, so it is in no bar.
  receipt("Asha", 75, "2027-01-05");                // next month: totals and year only
  receipt("Asha", 30, "2026-06-20");                // before the six months
  ok("save_org", {{"input", {{"name", "Acme"}}}});  // counted without receipts
  ok("save_place", {{"input", {{"name", "Pune"}}}});

  const Json s = ok("get_stats");
  EXPECT_EQ(s["month_amount"], 1250.25);
  EXPECT_EQ(s["month_count"], 2);
  EXPECT_EQ(s["prev_month_amount"], 400.0);
  // 1 April 2026 is included and 31 March 2026 left out: 1000 + 250.25 + 400 + 100 + 75 + 30 =
  // 1855.25.
  EXPECT_EQ(s["fy_amount"], 1000 + 250.25 + 400 + 100 + 75 + 30);
  EXPECT_EQ(s["total_amount"], 1000 + 250.25 + 400 + 100 + 50 + 75 + 30);
  EXPECT_EQ(s["total_count"], 8);
  EXPECT_EQ(s["void_count"], 1);
  // The average divides by the 7 active receipts, not the 8 rows, giving 1905.25 / 7; a
  // non-terminating quotient, hence EXPECT_DOUBLE_EQ.
  EXPECT_DOUBLE_EQ(s["avg_amount"].get<double>(), (1000 + 250.25 + 400 + 100 + 50 + 75 + 30) / 7.0);
  // Three distinct names give 3 clients although Rede has four receipts, one of them void.
  EXPECT_EQ(s["client_count"], 3);
  EXPECT_EQ(s["org_count"], 1);
  EXPECT_EQ(s["place_count"], 1);
  // December's count is 2: the void receipt dated 5 December is in no bar.
  EXPECT_EQ(s["monthly"], Json::parse(R"([{"month":"2026-07","amount":0.0,"count":0},
                            {"month":"2026-08","amount":0.0,"count":0},
                            {"month":"2026-09","amount":0.0,"count":0},
                            {"month":"2026-10","amount":0.0,"count":0},
                            {"month":"2026-11","amount":400.0,"count":1},
                            {"month":"2026-12","amount":1250.25,"count":2}])"));
}

TEST_F(ReportingTest, MonthFiguresAreTheSumsOfTheirOwnBars) {
  // Made in an order other than their dates: adding in the order made gives
  // 0.6000000000000001, in the order of the dates 0.6. Whichever the sum, the
  // figure and the bar of one month are one number.
  for (const char* month : {"2026-11", "2026-12"}) {
    // Each month gets 0.1, 0.2 and 0.3 dated the 3rd, 1st and 2nd, so the order of creation
    // differs from the order of dates.
    receipt("Rede", 0.1, std::string(month) + "-03");
    receipt("Asha", 0.2, std::string(month) + "-01");
    receipt("Kiran", 0.3, std::string(month) + "-02");
  }
  const Json s = ok("get_stats");
  // In the six-point series index 5 is the current month and index 4 the month before.
  const Json& current = s["monthly"][5];
  const Json& previous = s["monthly"][4];
  EXPECT_EQ(current["month"], "2026-12");
  // Exact EXPECT_EQ on doubles: the headline figure must be the very number in its bar, not one
  // summed in another order that differs in the last bit.
  EXPECT_EQ(s["month_amount"].get<double>(), current["amount"].get<double>());
  EXPECT_EQ(s["month_count"], current["count"]);
  EXPECT_EQ(s["month_count"], 3);
  EXPECT_DOUBLE_EQ(s["month_amount"].get<double>(), 0.6);
  EXPECT_EQ(s["prev_month_amount"].get<double>(), previous["amount"].get<double>());
  EXPECT_DOUBLE_EQ(s["prev_month_amount"].get<double>(), 0.6);
}

TEST_F(ReportingTest, StatsWithOnlyVoidReceiptsAverageZero) {
  void_receipt("Rede", 500, "2026-12-01");
  void_receipt("Asha", 700, "2026-12-02");
  const Json s = ok("get_stats");
  EXPECT_EQ(s["total_count"], 2);
  EXPECT_EQ(s["void_count"], 2);
  EXPECT_EQ(s["total_amount"], 0.0);
  // With no active receipt the average is 0.0, not the NaN a plain 0/0 would give.
  EXPECT_EQ(s["avg_amount"], 0.0);
  // Both void receipts are dated this month yet month_count stays 0.
  EXPECT_EQ(s["month_count"], 0);
}

TEST_F(ReportingTest, StatsInJanuaryLookBackIntoThePreviousYear) {
  receipt("Rede", 300, "2026-12-31");
  receipt("Rede", 200, "2026-08-01");
  receipt("Rede", 100, "2026-07-31");  // six months back: outside the series
  // The clock moves only after the receipts exist. On 10 January 2027 the previous month is
  // December 2026 (300), and the series runs August 2026 to January 2027, so 31 July drops out.
  today(2027, 1, 10);
  const Json s = ok("get_stats");
  EXPECT_EQ(s["prev_month_amount"], 300.0);
  EXPECT_EQ(s["month_amount"], 0.0);
  // January precedes April, so the year is still the one that began in April 2026.
  EXPECT_EQ(s["fy_label"], "FY 2026-27");
  EXPECT_THAT(months(s["monthly"]),
              ElementsAre("2026-08", "2026-09", "2026-10", "2026-11", "2026-12", "2027-01"));
  EXPECT_EQ(s["monthly"][0]["amount"], 200.0);
  EXPECT_EQ(s["monthly"][4]["amount"], 300.0);
}

// fy_amount sums every active receipt dated on or after the year's 1 April, with no end date: on
// 31 March 2026 FY 2025-26 still gets the 80 dated 1 April 2026, and on 31 March 2025 all four
// amounts, 150, count.
TEST_F(ReportingTest, FinancialYearTurnsOnTheFirstOfApril) {
  receipt("Rede", 10, "2025-03-31");
  receipt("Rede", 20, "2025-04-01");
  receipt("Rede", 40, "2026-03-31");
  receipt("Rede", 80, "2026-04-01");
  struct Case {
    int year, month, day;
    const char* label;
    double fy_amount;
  } cases[] = {
      {2026, 3, 31, "FY 2025-26", 20 + 40 + 80},
      {2026, 4, 1, "FY 2026-27", 80},
      {2025, 4, 1, "FY 2025-26", 20 + 40 + 80},
      {2025, 3, 31, "FY 2024-25", 10 + 20 + 40 + 80},
  };
  for (const Case& c : cases) {
    // Labels each failure with the case's financial year, since four cases share one loop.
    SCOPED_TRACE(c.label);
    today(c.year, c.month, c.day);
    const Json s = ok("get_stats");
    EXPECT_EQ(s["fy_label"], c.label);
    EXPECT_EQ(s["fy_amount"], c.fy_amount);
    // Analytics must agree with the dashboard on the label and the amount for the same pinned day.
    const Json a = ok("get_analytics");
    EXPECT_EQ(a["fy_label"], c.label);
    EXPECT_EQ(a["fy_amount"], c.fy_amount);
  }
}

TEST(CalendarRules, LabelsAndMonthKeys) {
  EXPECT_EQ(reports::financial_year_label(2025), "FY 2025-26");
  // The second year is two digits of the next year, so 2099 wraps to "00".
  EXPECT_EQ(reports::financial_year_label(2099), "FY 2099-00");
  EXPECT_EQ(reports::financial_year_label(2009), "FY 2009-10");
  EXPECT_EQ(reports::financial_year_start_date(2026), "2026-04-01");
  // month_key pads the year to four digits and the month to two.
  EXPECT_EQ(reports::month_key({987, 3}), "0987-03");
}

TEST(MonthSeries, OnePointPerKeyWithMissingMonthsZeroAndOthersIgnored) {
  const reports::MonthTotalsMap totals = {
      {"2026-10", {120.5, 3}}, {"2027-01", {999, 9}}, {"2026-08", {1, 1}}};
  // One point per requested key, in the order asked; the key without totals gets zeros and the
  // totals for keys not asked (2027-01, 2026-08) are dropped.
  const std::vector<reports::MonthPoint> series =
      reports::build_month_series({"2026-10", "2026-11"}, totals);
  ASSERT_EQ(series.size(), 2u);
  EXPECT_EQ(series[0].month, "2026-10");
  EXPECT_EQ(series[0].amount, 120.5);
  EXPECT_EQ(series[0].count, 3);
  EXPECT_EQ(series[1].month, "2026-11");
  EXPECT_EQ(series[1].amount, 0.0);
  EXPECT_EQ(series[1].count, 0);
}

// ---- financial-year analytics ----

TEST_F(ReportingTest, AnalyticsOfAnEmptyDatabaseRunAprilToToday) {
  today(2026, 12, 14);
  const Json a = ok("get_analytics");
  // Pins the field order of get_analytics.
  EXPECT_THAT(key_order(a), ElementsAre("fy_label", "fy_amount", "fy_count", "mode_split",
                                        "top_clients", "top_orgs", "fy_months"));
  EXPECT_EQ(a["fy_label"], "FY 2026-27");
  EXPECT_TRUE(a["fy_amount"].is_number_float());
  EXPECT_EQ(a["fy_amount"], 0.0);
  EXPECT_EQ(a["fy_count"], 0);
  EXPECT_EQ(a["mode_split"], Json::array());
  EXPECT_EQ(a["top_clients"], Json::array());
  EXPECT_EQ(a["top_orgs"], Json::array());
  // fy_months runs from April of the current financial year to the current month inclusive: nine
  // points on 14 December.
  EXPECT_THAT(months(a["fy_months"]),
              ElementsAre("2026-04", "2026-05", "2026-06", "2026-07", "2026-08", "2026-09",
                          "2026-10", "2026-11", "2026-12"));
  for (const Json& p : a["fy_months"]) {
    EXPECT_EQ(p["amount"], 0.0);
    EXPECT_EQ(p["count"], 0);
  }
}

TEST_F(ReportingTest, AnalyticsMonthsSpanOneToTwelvePoints) {
  // The last day of the first month gives one point, the last day of the year twelve.
  today(2026, 4, 30);
  EXPECT_THAT(months(ok("get_analytics")["fy_months"]), ElementsAre("2026-04"));
  today(2027, 3, 31);
  EXPECT_THAT(months(ok("get_analytics")["fy_months"]),
              ElementsAre("2026-04", "2026-05", "2026-06", "2026-07", "2026-08", "2026-09",
                          "2026-10", "2026-11", "2026-12", "2027-01", "2027-02", "2027-03"));
}

TEST_F(ReportingTest, AnalyticsSplitModesAndGroupClientNamesIgnoringAsciiCase) {
  // "Rede Zir" and "REDE zir" fold to one client by ASCII case and the name shown is the one on
  // the later-dated receipt. "Émile" and "émile" differ in a non-ASCII letter, so they stay two
  // groups.
  receipt("Rede Zir", 1000, "2026-05-10", "Cash");
  receipt("REDE zir", 500, "2026-09-01", "UPI");  // the later date names the group
  receipt("Asha", 1200, "2026-06-01", "UPI");
  receipt("Émile", 10, "2026-06-01", "Cash");
  receipt("émile", 20, "2026-06-02", "Cash");            // not ASCII: another group
  void_receipt("Asha", 5000, "2026-07-01");              // counts nowhere
  receipt("Asha", 3000, "2026-03-31", "Bank Transfer");  // last financial year

  const Json a = ok("get_analytics");
  // 1000 + 500 + 1200 + 10 + 20 = 2730 over 5 receipts; the void and the 31 March receipt are left
  // out.
  EXPECT_EQ(a["fy_amount"], 2730.0);
  EXPECT_EQ(a["fy_count"], 5);
  // Bank Transfer had no receipt this year: no zero row.
  EXPECT_EQ(a["mode_split"], Json::parse(R"([{"mode":"UPI","amount":1700.0,"count":2},
                                             {"mode":"Cash","amount":1030.0,"count":3}])"));
  // Clients are ordered by amount, largest first: 1500, 1200, 20, 10.
  EXPECT_EQ(a["top_clients"],
            Json::parse(R"([{"name":"REDE zir","amount":1500.0,"count":2,"last_date":"2026-09-01"},
                            {"name":"Asha","amount":1200.0,"count":1,"last_date":"2026-06-01"},
                            {"name":"émile","amount":20.0,"count":1,"last_date":"2026-06-02"},
                            {"name":"Émile","amount":10.0,"count":1,"last_date":"2026-06-01"}])"));
  // Index 0 is April, so 1 is May. June holds 1200 + 10 + 20 over 3 receipts, and July is zero
  // because its only receipt is void.
  const Json& m = a["fy_months"];
  EXPECT_EQ(m[1], Json::parse(R"({"month":"2026-05","amount":1000.0,"count":1})"));
  EXPECT_EQ(m[2], Json::parse(R"({"month":"2026-06","amount":1230.0,"count":3})"));
  EXPECT_EQ(m[3], Json::parse(R"({"month":"2026-07","amount":0.0,"count":0})"));
}

TEST_F(ReportingTest, AnalyticsTopOrganisationsGoThroughTheLinkedPerson) {
  // save_org answers with the new organisation's id, which save_client links below.
  const std::string acme = ok("save_org", {{"input", {{"name", "Acme"}}}});
  const std::string bharat = ok("save_org", {{"input", {{"name", "Bharat"}}}});
  ok("save_client", {{"input", {{"name", "Rede"}, {"org_id", acme}}}});
  ok("save_client", {{"input", {{"name", "Asha"}, {"org_id", acme}}}});
  ok("save_client", {{"input", {{"name", "Kiran"}, {"org_id", bharat}}}});
  receipt("Rede", 100, "2026-05-01");
  receipt("Asha", 200, "2026-08-01");
  receipt("Kiran", 250, "2026-07-01");
  // A name with no saved client gets a new person with no organisation: its 999 counts in the year
  // but in no organisation.
  receipt("Nobody", 999, "2026-07-01");  // a new person without organisation
  receipt("Kiran", 50, "2027-01-10");    // next month: in the year, in no month point
  // A receipt of Rede's name that is linked to nobody counts for no organisation.
  const Json unlinked = receipt("Rede", 5000, "2026-09-01");
  {
    // The inner block closes this connection before get_analytics runs. Clearing client_id keeps
    // Rede's name on the receipt, so an organisation total that matched by name would include the
    // 5000.
    store::Connection conn = open();
    conn.prepare("UPDATE receipts SET client_id = NULL WHERE id = ?1")
        .bind(1, unlinked["id"].get<std::string>())
        .run();
  }

  const Json a = ok("get_analytics");
  ASSERT_EQ(a["top_orgs"].size(), 2u);
  // Equal amounts may come in either order.
  std::map<std::string, Json> by_name;
  for (const Json& e : a["top_orgs"]) by_name[e["name"].get<std::string>()] = e;
  EXPECT_EQ(by_name["Acme"],
            Json::parse(R"({"name":"Acme","amount":300.0,"count":2,"last_date":"2026-08-01"})"));
  EXPECT_EQ(by_name["Bharat"],
            Json::parse(R"({"name":"Bharat","amount":300.0,"count":2,"last_date":"2027-01-10"})"));
  // Six active receipts including the unlinked 5000 and the January one.
  EXPECT_EQ(a["fy_amount"], 100 + 200 + 250 + 999 + 50 + 5000.0);
  EXPECT_EQ(a["fy_count"], 6);
  int month_count = 0;
  for (const Json& p : a["fy_months"]) month_count += p["count"].get<int>();
  // fy_months ends at December 2026, so the January receipt counted in fy_count lies in no point:
  // 5 rather than 6.
  EXPECT_EQ(month_count, 5);  // the January receipt is in no point
}

TEST_F(ReportingTest, AnalyticsAnswerOnlyTheEightLargest) {
  // Client i and Org i get 100 × i, so the ranking is the reverse of creation order and the cut at
  // eight drops clients and organisations 1 and 2.
  for (int i = 1; i <= 10; ++i) {
    const std::string name = "Client " + std::to_string(i);
    const std::string org = ok("save_org", {{"input", {{"name", "Org " + std::to_string(i)}}}});
    ok("save_client", {{"input", {{"name", name}, {"org_id", org}}}});
    receipt(name, 100.0 * i, "2026-06-01");
  }
  const Json a = ok("get_analytics");
  std::vector<std::string> clients, orgs;
  for (const Json& e : a["top_clients"]) clients.push_back(e["name"].get<std::string>());
  for (const Json& e : a["top_orgs"]) orgs.push_back(e["name"].get<std::string>());
  EXPECT_THAT(clients, ElementsAre("Client 10", "Client 9", "Client 8", "Client 7", "Client 6",
                                   "Client 5", "Client 4", "Client 3"));
  EXPECT_THAT(orgs,
              ElementsAre("Org 10", "Org 9", "Org 8", "Org 7", "Org 6", "Org 5", "Org 4", "Org 3"));
}

// ---- reminders ----

struct DeadlineCase {
  // The day to pin and the deadlines get_reminders must list on it, in order.
  int year, month, day;
  std::vector<Json> deadlines;
};

TEST_F(ReportingTest, DeadlinesLessThanFortySixDaysAheadNearestFirst) {
  const char* q3 = "Advance tax instalment (Q3)";
  // Window is 0 to 45 days inclusive: on 16 December the 31 January return is 46 days off and left
  // out, on 17 December it is 45 and listed. A deadline on the day itself shows 0, a passed one
  // none, and two deadlines on one date come as one entry with their labels joined.
  const DeadlineCase cases[] = {
      {2026,
       12,
       14,
       {{{"date", "2026-12-15"}, {"label", q3}, {"days_left", 1}},
        {{"date", "2026-12-31"}, {"label", "Belated ITR last date"}, {"days_left", 17}}}},
      {2026,
       12,
       16,
       {{{"date", "2026-12-31"}, {"label", "Belated ITR last date"}, {"days_left", 15}}}},
      {2026,
       12,
       17,
       {{{"date", "2026-12-31"}, {"label", "Belated ITR last date"}, {"days_left", 14}},
        {{"date", "2027-01-31"}, {"label", "TDS Q3 return"}, {"days_left", 45}}}},
      {2026,
       6,
       15,
       {{{"date", "2026-06-15"}, {"label", "Advance tax instalment (Q1)"}, {"days_left", 0}}}},
      {2026,
       5,
       1,
       {{{"date", "2026-05-31"}, {"label", "TDS Q4 return"}, {"days_left", 30}},
        {{"date", "2026-06-15"}, {"label", "Advance tax instalment (Q1)"}, {"days_left", 45}}}},
      {2026, 3, 20, {}},
      {2026,
       7,
       1,
       {{{"date", "2026-07-31"},
         {"label", "ITR due \u2014 individuals \u00b7 TDS Q1 return"},
         {"days_left", 30}}}},
      {2026,
       10,
       1,
       {{{"date", "2026-10-31"},
         {"label", "TDS Q2 return \u00b7 audit-case ITR"},
         {"days_left", 30}}}},
      {2027,
       2,
       20,
       {{{"date", "2027-03-15"}, {"label", "Advance tax instalment (Q4)"}, {"days_left", 23}}}},
      {2026,
       8,
       15,
       {{{"date", "2026-09-15"}, {"label", "Advance tax instalment (Q2)"}, {"days_left", 31}}}},
  };
  for (const DeadlineCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                 std::to_string(c.day));
    today(c.year, c.month, c.day);
    const Json r = ok("get_reminders");
    // An empty case vector converts to an empty array, so the 20 March case asserts that nothing
    // is listed.
    EXPECT_EQ(r["deadlines"], Json(c.deadlines));
  }
}

TEST_F(ReportingTest, PeopleAreDueAfterSeventyFiveDaysOfSilence) {
  // Today is 16 December 2026; 2 October is 75 days back.
  receipt("Exactly", 100, "2026-10-02");
  receipt("Almost", 100, "2026-10-03");
  receipt("Lapsed", 100, "2026-06-01");
  // Only the latest active receipt counts: 20 June gives 179 days, not June 1.
  receipt("Lapsed", 100, "2026-06-20");  // the latest one counts
  void_receipt("Recent", 100, "2026-06-01");
  // Recent's last active receipt is 10 days old; its old void receipt is ignored. OnlyVoid and
  // NeverBilled have no active receipt, so neither is listed.
  receipt("Recent", 100, "2026-12-06");  // an old void receipt does not make it due
  void_receipt("OnlyVoid", 100, "2026-01-01");
  ok("save_client", {{"input", {{"name", "NeverBilled"}, {"contact", "1"}}}});

  const Json r = ok("get_reminders");
  // Lapsed comes first because it has been silent longest.
  ASSERT_EQ(r["due_clients"].size(), 2u);
  EXPECT_THAT(key_order(r), ElementsAre("due_clients", "deadlines", "backup_days"));
  const Json& lapsed = r["due_clients"][0];
  // Pins the field order of each due entry.
  EXPECT_THAT(key_order(lapsed), ElementsAre("id", "name", "contact", "last_date", "days_since"));
  EXPECT_EQ(lapsed["name"], "Lapsed");
  EXPECT_EQ(lapsed["contact"], "98450 12345");
  EXPECT_EQ(lapsed["last_date"], "2026-06-20");
  EXPECT_EQ(lapsed["days_since"], 179);
  EXPECT_EQ(r["due_clients"][1]["name"], "Exactly");
  EXPECT_EQ(r["due_clients"][1]["days_since"], 75);
}

TEST_F(ReportingTest, AtMostEightDuePeopleTheLongestSilentFirst) {
  std::vector<std::string> expected;
  // Person i last paid on June i, so the longest silent is Person 1; the limit of eight drops
  // Persons 9 and 10.
  for (int i = 1; i <= 10; ++i) {
    char date[16];
    std::snprintf(date, sizeof date, "2026-06-%02d", i);
    receipt("Person " + std::to_string(i), 100, date);
    if (i <= 8) expected.push_back("Person " + std::to_string(i));
  }
  const Json r = ok("get_reminders");
  std::vector<std::string> names;
  for (const Json& c : r["due_clients"]) names.push_back(c["name"].get<std::string>());
  EXPECT_THAT(names, ElementsAreArray(expected));
  // 1 June to 16 December: 29 + 31 + 31 + 30 + 31 + 30 + 16 = 198 days.
  EXPECT_EQ(r["due_clients"][0]["days_since"], 198);
}

// The due-people statement as first written: every active linked receipt
// joined to its person, grouped per person.
constexpr const char* kPlainDueClientsQuery =
    "SELECT c.id, c.name, c.contact, MAX(r.date),\n"
    "                    CAST(julianday(?1) - julianday(MAX(r.date)) AS INTEGER)\n"
    "             FROM clients c JOIN receipts r ON r.client_id = c.id AND r.status = 'active'\n"
    "             GROUP BY c.id\n"
    "             HAVING julianday(?1) - julianday(MAX(r.date)) >= 75\n"
    "             ORDER BY 5 DESC LIMIT 8";

// Builds a large random ledger directly in the store, then on many pinned days compares
// get_reminders' due list with the result of kPlainDueClientsQuery. The arrays are compared in
// order, so people tied on days_since must come out in the order that query returns them.
TEST_F(ReportingTest, DuePeopleAreThoseOfThePlainJoinOnAWholeLedger) {
  // A ledger of many people and receipts on few dates (so that many people tie
  // on their days), void and unlinked receipts, links to people deleted long
  // ago and dates the calendar functions cannot read.
  {
    store::Connection conn = open();
    // A fixed seed makes every run build the same ledger; next(n) steps the state and returns a
    // value in [0, n) from its upper bits.
    std::uint64_t seed = 17;
    auto next = [&seed](std::uint64_t n) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      return (seed >> 33) % n;
    };
    std::vector<std::string> ids;
    // One transaction around all 4300 inserts, committed once at the end.
    store::Transaction tx(conn);
    // 300 people but names drawn from only 120, so distinct ids share names; every third person (i
    // % 3 == 0) has an empty contact.
    for (int i = 0; i < 300; ++i) {
      ids.push_back(std::to_string(next(1000000)) + "-" + std::to_string(i));
      conn.prepare("INSERT INTO clients (id, name, contact, created_at) VALUES (?1, ?2, ?3, ?4)")
          .bind(1, ids.back())
          .bind(2, "Person " + std::to_string(next(120)))
          .bind(3, i % 3 ? std::string("98450 ") + std::to_string(i) : std::string())
          .bind(4, "2022-01-01T10:00:00+05:30")
          .run();
    }
    // Of 4000 receipts, link < 85 points to a real person, 85 to 94 leaves client_id NULL, and 95
    // and up names an id with no person. Dates span 2022 to 2026 on days 1 to 28, so many receipts
    // share a date.
    for (int i = 0; i < 4000; ++i) {
      const std::uint64_t link = next(100);
      std::optional<std::string> client_id;
      if (link < 85) client_id = ids[next(ids.size())];
      if (link >= 95) client_id = "deleted-" + std::to_string(link);
      char date[16];
      std::snprintf(date, sizeof date, "%04d-%02d-%02d", 2022 + static_cast<int>(next(5)),
                    1 + static_cast<int>(next(12)), 1 + static_cast<int>(next(28)));
      conn.prepare(
              "INSERT INTO receipts (id, receipt_number, client_name, service_description, "
              "amount, amount_in_words, payment_mode, date, status, created_at, client_id) "
              "VALUES (?1, ?2, 'x', 'ITR', 100, 'Rupees One Hundred Only', 'UPI', ?3, ?4, "
              "'2026-01-01T10:00:00+05:30', ?5)")
          .bind(1, "r" + std::to_string(i))
          .bind(2, "RCP-" + std::to_string(i + 1))
          .bind(3, i % 997 == 5 ? std::string("2025-13-40") : std::string(date))
          .bind(4, next(10) == 0 ? "void" : "active")
          .bind(5, client_id)
          .run();
    }
    tx.commit();
  }
  store::Connection conn = open();
  int listed = 0;
  // 219 days from 1 December 2021 in steps of 11, reaching from before the first receipt to well
  // after the last.
  for (int day = 0; day < 2400; day += 11) {
    const platform::Date when = platform::add_days(platform::Date{2021, 12, 1}, day);
    // The command reads the pinned clock and the plain query gets the same day as ?1, so both
    // judge silence from one date.
    today(when.year, when.month, when.day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", when.year, when.month, when.day);
    Json expected = Json::array();
    store::Statement plain = conn.prepare(kPlainDueClientsQuery);
    plain.bind(1, std::string(text));
    while (plain.step()) {
      expected.push_back({{"id", plain.text(0)},
                          {"name", plain.text(1)},
                          {"contact", plain.text(2)},
                          {"last_date", plain.text(3)},
                          {"days_since", plain.integer(4)}});
    }
    listed += static_cast<int>(expected.size());
    ASSERT_EQ(ok("get_reminders")["due_clients"], expected) << text;
  }
  // The sum over all days must pass 500, so the match was not just two empty lists.
  EXPECT_GT(listed, 500);  // the comparison saw full lists, not empty ones
}

// backup_days is days since the last_backup setting. With no setting it is 0 when there are no
// receipts and -1 once any receipt exists, void ones included. A date after today gives a negative
// count, and text that is not a real date gives -1 even with no receipts.
TEST_F(ReportingTest, BackupAgeFromTheLastBackupSetting) {
  struct Case {
    const char* name;
    bool receipts;
    bool only_void;
    std::optional<std::string> last_backup;
    std::int64_t backup_days;
  } cases[] = {
      {"nothing recorded, nothing to back up", false, false, std::nullopt, 0},
      {"nothing recorded, receipts exist", true, false, std::nullopt, -1},
      {"nothing recorded, only void receipts", true, true, std::nullopt, -1},
      {"backed up today", true, false, "2026-12-16", 0},
      {"backed up a month ago", true, false, "2026-11-16", 30},
      {"date after today", true, false, "2026-12-20", -4},
      {"unreadable, no receipts", false, false, "yesterday", -1},
      {"empty text", false, false, "", -1},
      {"not a real date", true, false, "2026-02-30", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // Each case starts with no receipts and no last_backup row. This block closes its connection
      // before the commands run; people made by earlier cases stay.
      store::Connection conn = open();
      conn.exec("DELETE FROM receipts; DELETE FROM settings WHERE key = 'last_backup'");
    }
    if (c.receipts) {
      if (c.only_void) {
        void_receipt("Rede", 100, "2026-12-01");
      } else {
        receipt("Rede", 100, "2026-12-01");
      }
    }
    // A nullopt case sets nothing, so the setting stays absent rather than empty.
    if (c.last_backup) ok("set_setting", {{"key", "last_backup"}, {"value", *c.last_backup}});
    EXPECT_EQ(ok("get_reminders")["backup_days"], c.backup_days);
  }
}

}  // namespace
}  // namespace quorvi::testing
