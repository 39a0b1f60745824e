/*
 * Calendar arithmetic for the reports. It covers "YYYY-MM" month keys, stepping across year ends,
 * and the financial year that starts in April: its start year, first day and label. It also builds
 * ranges of month keys. build_month_series lays per-month totals onto such a range and fills
 * months that have no total with zero. active_month_series first fetches those totals from the
 * database.
 */
#include "reports/calendar.h"

#include <algorithm>
#include <cstdio>

namespace quorvi::reports {

std::string month_key(YearMonth ym) {
  char buf[32];
  // %04d pads the year, so keys sort as text in date order for years 0 to 9999: {2025, 4} gives
  // "2025-04".
  std::snprintf(buf, sizeof buf, "%04d-%02d", ym.year, ym.month);
  return buf;
}

YearMonth previous_month(YearMonth ym) {
  return ym.month == 1 ? YearMonth{ym.year - 1, 12} : YearMonth{ym.year, ym.month - 1};
}

YearMonth next_month(YearMonth ym) {
  return ym.month == 12 ? YearMonth{ym.year + 1, 1} : YearMonth{ym.year, ym.month + 1};
}

int financial_year_start_year(const platform::Date& today) {
  // January to March belong to the year that began the previous April: 2026-02-10 gives 2025.
  return today.month >= 4 ? today.year : today.year - 1;
}

std::string financial_year_start_date(int start_year) {
  return month_key({start_year, 4}) + "-01";
}

std::string financial_year_span(int start_year) {
  char buf[48];
  // The double modulo keeps the suffix in 0 to 99 even for negative years: 2025 gives 26, and -5
  // gives 96.
  const int next = ((start_year + 1) % 100 + 100) % 100;
  std::snprintf(buf, sizeof buf, "%d-%02d", start_year, next);
  return buf;
}

std::string financial_year_label(int start_year) {
  return "FY " + financial_year_span(start_year);
}

platform::Date calendar_date(const platform::LocalTime& t) {
  return {t.year, t.month, t.day};
}

std::vector<std::string> months_ending(YearMonth last, int count) {
  std::vector<std::string> keys;
  // Walks back from last and then reverses, so the oldest key is first. Count 3 from {2025, 1}
  // gives 2024-11, 2024-12, 2025-01; a count of 0 or less gives an empty list.
  for (YearMonth at = last; static_cast<int>(keys.size()) < count; at = previous_month(at)) {
    keys.push_back(month_key(at));
  }
  std::reverse(keys.begin(), keys.end());
  return keys;
}

std::vector<std::string> months_from(YearMonth first, YearMonth last) {
  std::vector<std::string> keys;
  for (YearMonth at = first;; at = next_month(at)) {
    keys.push_back(month_key(at));
    // The check follows the push, so both ends are included, and first equal to last gives one
    // key.
    if (at.year == last.year && at.month == last.month) break;
  }
  return keys;
}

std::vector<MonthPoint> build_month_series(std::vector<std::string> keys,
                                           const MonthTotalsMap& totals) {
  std::vector<MonthPoint> series;
  series.reserve(keys.size());
  for (std::string& key : keys) {
    MonthPoint point;
    if (auto it = totals.find(key); it != totals.end()) {
      point.amount = it->second.amount;
      point.count = it->second.count;
    }
    // The key is moved only after the lookup above, which still needs it.
    point.month = std::move(key);
    series.push_back(std::move(point));
  }
  return series;
}

std::vector<MonthPoint> active_month_series(store::Connection& conn,
                                            std::vector<std::string> keys) {
  MonthTotalsMap per_month;
  store::Statement months = conn.prepare(kMonthTotalsQuery);
  // The lower bound is the first key's month plus "-01", for example "2025-04-01". There is no
  // upper bound; months after the last key are dropped by build_month_series.
  months.bind(1, keys.front() + "-01");
  while (months.step()) {
    // The columns are the month key, the sum and the count, in kMonthTotalsQuery's order; GROUP BY
    // yields each month once.
    per_month[months.text(0)] = MonthTotals{months.real(1), months.integer(2)};
  }
  return build_month_series(std::move(keys), per_month);
}

}  // namespace quorvi::reports
