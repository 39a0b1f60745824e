#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "store/sqlite.h"
#include "base/json.h"
#include "platform/calendar.h"
#include "platform/clock.h"

namespace quorvi {

// Calendar rules shared by the reporting commands. A month key is "YYYY-MM",
// the first seven characters of a receipt's date; the financial year starts
// on 1 April.
struct YearMonth {
  int year = 1970;
  int month = 1;
};
std::string month_key(YearMonth ym);
YearMonth previous_month(YearMonth ym);
YearMonth next_month(YearMonth ym);
// S: the year of the 1 April on or before `today`.
int financial_year_start_year(const platform::Date& today);
// "2025-04-01"
std::string financial_year_start_date(int start_year);
// "FY 2025-26"; the second year wraps: start 2099 gives "FY 2099-00".
std::string financial_year_label(int start_year);
// The calendar date of a local moment: what the reporting commands call today.
platform::Date calendar_date(const platform::LocalTime& t);

// One month of a series; a month without active receipts holds 0.0 and 0.
struct MonthPoint {
  std::string month;
  double amount = 0;
  std::int64_t count = 0;
};
struct MonthTotals {
  double amount = 0;
  std::int64_t count = 0;
};
using MonthTotalsMap = std::map<std::string, MonthTotals, std::less<>>;

// One point per key, in the keys' order. Totals of months that are not keys
// (future-dated receipts, months before the range) are left out.
std::vector<MonthPoint> build_month_series(std::vector<std::string> keys,
                                           const MonthTotalsMap& totals);

// The dashboard figures. Void receipts count only in total_count and
// void_count; amounts are answered unrounded.
struct Stats {
  double month_amount = 0;
  std::int64_t month_count = 0;
  double prev_month_amount = 0;
  double fy_amount = 0;  // dated on or after the year's start, no upper bound
  std::string fy_label;
  double total_amount = 0;
  std::int64_t total_count = 0;
  std::int64_t void_count = 0;
  double avg_amount = 0;
  std::int64_t client_count = 0;
  std::int64_t org_count = 0;
  std::int64_t place_count = 0;
  std::vector<MonthPoint> monthly;  // the five months before today's and today's
};

// Reads only; a failed statement throws quorvi::Error with the database's
// text.
Stats get_stats(db::Connection& conn, const platform::Date& today);

Json serialize_month_point(const MonthPoint& point);
Json serialize_month_series(const std::vector<MonthPoint>& series);
Json serialize_stats(const Stats& stats);

}  // namespace quorvi
