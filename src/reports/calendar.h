#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/json.h"
#include "platform/calendar.h"
#include "platform/clock.h"
#include "store/fields.h"
#include "store/sqlite.h"

namespace quorvi::reports {

// The practice's calendar, shared by the reports. A month key is "YYYY-MM",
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
// "2025-26"; the second year wraps: start 2099 gives "2099-00".
std::string financial_year_span(int start_year);
// "FY 2025-26"
std::string financial_year_label(int start_year);
// The calendar date of a local moment: what the reporting commands call today.
platform::Date calendar_date(const platform::LocalTime& t);

// The keys of `count` months ending with `last`, oldest first.
std::vector<std::string> months_ending(YearMonth last, int count);
// The keys from `first` to `last`, both included.
std::vector<std::string> months_from(YearMonth first, YearMonth last);

// Each month's sum and count of active receipts from ?1, the first month's
// first day. Dates are compared as text: the index on (status, date) serves it.
inline constexpr const char* kMonthTotalsQuery =
    "SELECT substr(date, 1, 7), COALESCE(SUM(amount), 0), COUNT(*) FROM receipts\n"
    "             WHERE status = 'active' AND date >= ?1 GROUP BY 1";

// One month of a series; a month without active receipts holds 0.0 and 0.
struct MonthPoint {
  std::string month;
  double amount = 0;
  std::int64_t count = 0;
};
inline constexpr auto kMonthPointFields =
    store::fields(store::field("month", &MonthPoint::month),    //
                  store::field("amount", &MonthPoint::amount),  //
                  store::field("count", &MonthPoint::count));
struct MonthTotals {
  double amount = 0;
  std::int64_t count = 0;
};
using MonthTotalsMap = std::map<std::string, MonthTotals, std::less<>>;

// One point per key, in the keys' order. Totals of months that are not keys
// (future-dated receipts, months before the range) are left out.
std::vector<MonthPoint> build_month_series(std::vector<std::string> keys,
                                           const MonthTotalsMap& totals);
// The active receipts' totals of each key's month; `keys` must not be empty.
std::vector<MonthPoint> active_month_series(store::Connection& conn, std::vector<std::string> keys);

}  // namespace quorvi::reports
