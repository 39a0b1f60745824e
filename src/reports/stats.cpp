#include "reports/stats.h"

namespace quorvi::reports {

namespace {

// The two months' figures are not summed here: they are the points of the
// month series (below), so a month's figure and its bar are one sum. Two
// statements would add the same amounts in different orders (a table scan
// here, the date index there) and could differ in the last digit.
constexpr const char* kTotalsQuery =
    "SELECT COUNT(*),\n"
    "                    COUNT(CASE WHEN status = 'void' THEN 1 END),\n"
    "                    COALESCE(SUM(CASE WHEN status = 'active' THEN amount END), 0),\n"
    "                    COALESCE(SUM(CASE WHEN date >= ?1 AND status = 'active' THEN amount "
    "END), 0)\n"
    "             FROM receipts";

constexpr const char* kCountsQuery =
    "SELECT (SELECT COUNT(*) FROM clients),\n"
    "                    (SELECT COUNT(*) FROM organizations),\n"
    "                    (SELECT COUNT(*) FROM places)";

}  // namespace

Stats get_stats(store::Connection& conn, const platform::Date& today) {
  const YearMonth current{today.year, today.month};
  const int fy_start = financial_year_start_year(today);
  Stats s;
  s.fy_label = financial_year_label(fy_start);
  {
    store::Statement totals = conn.prepare(kTotalsQuery);
    totals.bind(1, financial_year_start_date(fy_start));
    totals.step();
    s.total_count = totals.integer(0);
    s.void_count = totals.integer(1);
    s.total_amount = totals.real(2);
    s.fy_amount = totals.real(3);
  }
  {
    store::Statement counts = conn.prepare(kCountsQuery);
    counts.step();
    s.client_count = counts.integer(0);
    s.org_count = counts.integer(1);
    s.place_count = counts.integer(2);
  }
  s.monthly = active_month_series(conn, months_ending(current, 6));
  // Oldest first: the current month last, the previous one before it.
  const MonthPoint& this_month = s.monthly.back();
  const MonthPoint& last_month = s.monthly[s.monthly.size() - 2];
  s.month_amount = this_month.amount;
  s.month_count = this_month.count;
  s.prev_month_amount = last_month.amount;
  const std::int64_t active = s.total_count - s.void_count;
  s.avg_amount = active > 0 ? s.total_amount / static_cast<double>(active) : 0.0;
  return s;
}

Json serialize_stats(const Stats& s) {
  return store::to_json(kStatsFields, s);
}

}  // namespace quorvi::reports
