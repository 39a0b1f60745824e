#include "reports/analytics.h"

namespace quorvi {

namespace {

constexpr const char* kTotalsQuery =
    "SELECT COALESCE(SUM(amount), 0), COUNT(*) FROM receipts\n"
    "             WHERE status = 'active' AND date >= ?1";

constexpr const char* kModesQuery =
    "SELECT payment_mode, COALESCE(SUM(amount), 0), COUNT(*) FROM receipts\n"
    "             WHERE status = 'active' AND date >= ?1\n"
    "             GROUP BY payment_mode ORDER BY 2 DESC";

// Grouped by the name written on the receipt, not by the linked person; the
// plain client_name column beside MAX(date) comes from the group's latest
// receipt.
constexpr const char* kTopClientsQuery =
    "SELECT client_name, COALESCE(SUM(amount), 0), COUNT(*), MAX(date) FROM receipts\n"
    "             WHERE status = 'active' AND date >= ?1\n"
    "             GROUP BY client_name COLLATE NOCASE ORDER BY 2 DESC LIMIT 8";

constexpr const char* kTopOrgsQuery =
    "SELECT o.name, COALESCE(SUM(r.amount), 0), COUNT(*), MAX(r.date)\n"
    "             FROM receipts r\n"
    "             JOIN clients c ON c.id = r.client_id\n"
    "             JOIN organizations o ON o.id = c.org_id\n"
    "             WHERE r.status = 'active' AND r.date >= ?1\n"
    "             GROUP BY o.id ORDER BY 2 DESC LIMIT 8";

std::vector<TopEntry> top_entries(db::Connection& conn, const char* sql, const std::string& start) {
  db::Statement select = conn.prepare(sql);
  select.bind(1, start);
  std::vector<TopEntry> out;
  while (select.step()) {
    out.push_back({select.text(0), select.real(1), select.integer(2), select.optional_text(3)});
  }
  return out;
}

Json serialize_top_entry(const TopEntry& e) {
  Json entry = Json::object();
  entry["name"] = e.name;
  entry["amount"] = e.amount;
  entry["count"] = e.count;
  entry["last_date"] = e.last_date ? Json(*e.last_date) : Json(nullptr);
  return entry;
}

Json serialize_mode_split(const ModeSplit& m) {
  Json mode = Json::object();
  mode["mode"] = m.mode;
  mode["amount"] = m.amount;
  mode["count"] = m.count;
  return mode;
}

}  // namespace

Analytics get_analytics(db::Connection& conn, const platform::Date& today) {
  const int fy_start = financial_year_start_year(today);
  const std::string start = financial_year_start_date(fy_start);
  Analytics a;
  a.fy_label = financial_year_label(fy_start);
  {
    db::Statement totals = conn.prepare(kTotalsQuery);
    totals.bind(1, start);
    totals.step();
    a.fy_amount = totals.real(0);
    a.fy_count = totals.integer(1);
  }
  {
    db::Statement modes = conn.prepare(kModesQuery);
    modes.bind(1, start);
    while (modes.step()) {
      a.mode_split.push_back({modes.text(0), modes.real(1), modes.integer(2)});
    }
  }
  a.top_clients = top_entries(conn, kTopClientsQuery, start);
  a.top_orgs = top_entries(conn, kTopOrgsQuery, start);

  a.fy_months = active_month_series(conn, months_from({fy_start, 4}, {today.year, today.month}));
  return a;
}

Json serialize_analytics(const Analytics& a) {
  Json out = Json::object();
  out["fy_label"] = a.fy_label;
  out["fy_amount"] = a.fy_amount;
  out["fy_count"] = a.fy_count;
  out["mode_split"] = json_array(a.mode_split, serialize_mode_split);
  out["top_clients"] = json_array(a.top_clients, serialize_top_entry);
  out["top_orgs"] = json_array(a.top_orgs, serialize_top_entry);
  out["fy_months"] = serialize_month_series(a.fy_months);
  return out;
}

}  // namespace quorvi
