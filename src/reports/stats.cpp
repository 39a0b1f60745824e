#include "reports/stats.h"

#include <algorithm>
#include <cstdio>

namespace quorvi {

namespace {

constexpr const char* kTotalsQuery =
    "SELECT COUNT(*),\n"
    "                    COUNT(CASE WHEN status = 'void' THEN 1 END),\n"
    "                    COALESCE(SUM(CASE WHEN status = 'active' THEN amount END), 0),\n"
    "                    COUNT(CASE WHEN date LIKE ?1 || '%' AND status = 'active' THEN 1 END),\n"
    "                    COALESCE(SUM(CASE WHEN date LIKE ?1 || '%' AND status = 'active' THEN "
    "amount END), 0),\n"
    "                    COALESCE(SUM(CASE WHEN date LIKE ?2 || '%' AND status = 'active' THEN "
    "amount END), 0),\n"
    "                    COALESCE(SUM(CASE WHEN date >= ?3 AND status = 'active' THEN amount "
    "END), 0)\n"
    "             FROM receipts";

constexpr const char* kCountsQuery =
    "SELECT (SELECT COUNT(*) FROM clients),\n"
    "                    (SELECT COUNT(*) FROM organizations),\n"
    "                    (SELECT COUNT(*) FROM places)";

constexpr const char* kMonthlyQuery =
    "SELECT substr(date, 1, 7) AS mo, COALESCE(SUM(amount), 0), COUNT(*)\n"
    "             FROM receipts WHERE status = 'active' AND substr(date, 1, 7) >= ?1\n"
    "             GROUP BY mo";

}  // namespace

std::string month_key(YearMonth ym) {
  char buf[32];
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
  return today.month >= 4 ? today.year : today.year - 1;
}

std::string financial_year_start_date(int start_year) {
  return month_key({start_year, 4}) + "-01";
}

std::string financial_year_label(int start_year) {
  char buf[48];
  const int next = ((start_year + 1) % 100 + 100) % 100;
  std::snprintf(buf, sizeof buf, "FY %d-%02d", start_year, next);
  return buf;
}

platform::Date calendar_date(const platform::LocalTime& t) {
  return {t.year, t.month, t.day};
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
    point.month = std::move(key);
    series.push_back(std::move(point));
  }
  return series;
}

Stats get_stats(db::Connection& conn, const platform::Date& today) {
  const YearMonth current{today.year, today.month};
  const int fy_start = financial_year_start_year(today);
  Stats s;
  s.fy_label = financial_year_label(fy_start);
  {
    db::Statement totals = conn.prepare(kTotalsQuery);
    totals.bind(1, month_key(current))
        .bind(2, month_key(previous_month(current)))
        .bind(3, financial_year_start_date(fy_start));
    totals.step();
    s.total_count = totals.integer(0);
    s.void_count = totals.integer(1);
    s.total_amount = totals.real(2);
    s.month_count = totals.integer(3);
    s.month_amount = totals.real(4);
    s.prev_month_amount = totals.real(5);
    s.fy_amount = totals.real(6);
  }
  {
    db::Statement counts = conn.prepare(kCountsQuery);
    counts.step();
    s.client_count = counts.integer(0);
    s.org_count = counts.integer(1);
    s.place_count = counts.integer(2);
  }
  std::vector<std::string> keys;
  YearMonth at = current;
  for (int i = 0; i < 6; ++i) {
    keys.push_back(month_key(at));
    at = previous_month(at);
  }
  std::reverse(keys.begin(), keys.end());
  MonthTotalsMap per_month;
  {
    db::Statement monthly = conn.prepare(kMonthlyQuery);
    monthly.bind(1, keys.front());
    while (monthly.step()) {
      per_month[monthly.text(0)] = MonthTotals{monthly.real(1), monthly.integer(2)};
    }
  }
  s.monthly = build_month_series(std::move(keys), per_month);
  const std::int64_t active = s.total_count - s.void_count;
  s.avg_amount = active > 0 ? s.total_amount / static_cast<double>(active) : 0.0;
  return s;
}

Json serialize_month_point(const MonthPoint& p) {
  Json out = Json::object();
  out["month"] = p.month;
  out["amount"] = p.amount;
  out["count"] = p.count;
  return out;
}

Json serialize_month_series(const std::vector<MonthPoint>& series) {
  Json out = Json::array();
  for (const MonthPoint& p : series) out.push_back(serialize_month_point(p));
  return out;
}

Json serialize_stats(const Stats& s) {
  Json out = Json::object();
  out["month_amount"] = s.month_amount;
  out["month_count"] = s.month_count;
  out["prev_month_amount"] = s.prev_month_amount;
  out["fy_amount"] = s.fy_amount;
  out["fy_label"] = s.fy_label;
  out["total_amount"] = s.total_amount;
  out["total_count"] = s.total_count;
  out["void_count"] = s.void_count;
  out["avg_amount"] = s.avg_amount;
  out["client_count"] = s.client_count;
  out["org_count"] = s.org_count;
  out["place_count"] = s.place_count;
  out["monthly"] = serialize_month_series(s.monthly);
  return out;
}

}  // namespace quorvi
