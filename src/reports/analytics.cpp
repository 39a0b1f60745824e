#include "reports/analytics.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string_view>
#include <unordered_map>

namespace quorvi::reports {

namespace {

// The organisation of each linked person, as the receipt-person-organisation
// join finds it: people without one, or with one that no longer exists, are
// left out.
constexpr const char* kPersonOrgsQuery =
    "SELECT c.id, o.id, o.name FROM clients c\n"
    "             JOIN organizations o ON o.id = c.org_id";

constexpr std::size_t kTopCount = 8;

// The engine's NOCASE collation: only A to Z fold, the bytes compare
// unsigned, a NUL in both ends the comparison, and then the shorter text is
// first.
int nocase_compare(std::string_view a, std::string_view b) {
  auto fold = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : static_cast<int>(u);
  };
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (const int d = fold(a[i]) - fold(b[i]); d != 0) return d;
    if (a[i] == '\0') break;
  }
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

// A text that is the same for exactly the names NOCASE holds equal: A to Z
// folded, cut after a NUL, where the length still tells names apart.
void nocase_key(std::string_view name, std::string& key) {
  key.clear();
  for (const char c : name) {
    key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c);
    if (c == '\0') {
      key.append(std::to_string(name.size()));
      break;
    }
  }
}

struct NocaseLess {
  bool operator()(std::string_view a, std::string_view b) const { return nocase_compare(a, b) < 0; }
};

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};

struct Group {
  double amount = 0;
  std::int64_t count = 0;
  std::string last_date;
  std::string name;
};

// One receipt of the date being read, with the groups it adds to.
struct DayRow {
  std::int64_t rowid = 0;
  double amount = 0;
  Group* mode = nullptr;
  Group* client = nullptr;
  Group* org = nullptr;
  std::string client_name;
};

// The group of `key`, named by it when new.
template <typename Map>
Group& group_of(Map& groups, std::string_view key) {
  auto it = groups.find(key);
  if (it == groups.end()) {
    Group group;
    group.name.assign(key);
    it = groups.emplace(std::string(key), std::move(group)).first;
  }
  return it->second;
}

// Adds one receipt; true when it is the first of the group's latest date,
// whose client name then names the group. Rows arrive in date order, so only
// a later date takes over.
bool add_to(Group& group, double amount, const std::string& date) {
  const bool latest = group.count == 0 || date > group.last_date;
  if (latest) group.last_date = date;
  group.amount += amount;
  ++group.count;
  return latest;
}

const Group* group_at(const Group& group) {
  return &group;
}
const Group* group_at(const Group* group) {
  return group;
}

// Largest amount first; groups of equal amount in the reverse of their key
// order.
template <typename Map>
std::vector<const Group*> largest_first(const Map& groups, std::size_t limit) {
  std::vector<const Group*> out;
  out.reserve(groups.size());
  for (auto it = groups.rbegin(); it != groups.rend(); ++it) out.push_back(group_at(it->second));
  std::stable_sort(out.begin(), out.end(),
                   [](const Group* a, const Group* b) { return a->amount > b->amount; });
  if (out.size() > limit) out.resize(limit);
  return out;
}

std::vector<TopEntry> top_entries(const std::vector<const Group*>& groups) {
  std::vector<TopEntry> out;
  out.reserve(groups.size());
  for (const Group* g : groups) out.push_back({g->name, g->amount, g->count, g->last_date});
  return out;
}

// The month key of a date: its first seven characters, not bytes, and none
// past a NUL.
std::string_view month_of(std::string_view date) {
  std::size_t end = 0;
  for (int chars = 0; chars < 7 && end < date.size() && date[end] != '\0'; ++chars) {
    if (static_cast<unsigned char>(date[end++]) >= 0xC0) {
      while (end < date.size() && (static_cast<unsigned char>(date[end]) & 0xC0) == 0x80) ++end;
    }
  }
  return date.substr(0, end);
}

}  // namespace

Analytics get_analytics(store::Connection& conn, const platform::Date& today) {
  const int fy_start = financial_year_start_year(today);
  const std::string start = financial_year_start_date(fy_start);
  Analytics a;
  a.fy_label = financial_year_label(fy_start);

  // Modes and organisations ordered by their keys as bytes; the client names
  // are put in NOCASE order at the end.
  std::map<std::string, Group, std::less<>> modes;
  std::unordered_map<std::string, Group, TextHash, std::equal_to<>> clients;
  std::map<std::string, Group, std::less<>> orgs;
  std::unordered_map<std::string, Group*, TextHash, std::equal_to<>> org_of_person;
  {
    store::Statement people = conn.prepare(kPersonOrgsQuery);
    while (people.step()) {
      if (people.is_null(0)) continue;
      Group& org = group_of(orgs, people.text_view(1));
      org.name = people.text(2);
      org_of_person.emplace(people.text(0), &org);
    }
  }

  MonthTotalsMap per_month;
  std::vector<DayRow> day;
  std::string date;
  std::string key;
  auto add_day = [&] {
    std::sort(day.begin(), day.end(),
              [](const DayRow& x, const DayRow& y) { return x.rowid < y.rowid; });
    MonthTotals& month = per_month[std::string(month_of(date))];
    for (const DayRow& row : day) {
      a.fy_amount += row.amount;
      ++a.fy_count;
      add_to(*row.mode, row.amount, date);
      if (add_to(*row.client, row.amount, date)) row.client->name = row.client_name;
      if (row.org) add_to(*row.org, row.amount, date);
      month.amount += row.amount;
      ++month.count;
    }
    day.clear();
  };
  {
    store::Statement receipts = conn.prepare(kYearReceiptsQuery);
    receipts.bind(1, start);
    while (receipts.step()) {
      const std::string_view row_date = receipts.text_view(1);
      if (row_date != date) {
        if (!day.empty()) add_day();
        date.assign(row_date);
      }
      DayRow& row = day.emplace_back();
      row.rowid = receipts.integer(0);
      row.amount = receipts.number(2);
      row.mode = &group_of(modes, receipts.text_view(3));
      row.client_name.assign(receipts.text_view(4));
      nocase_key(row.client_name, key);
      row.client = &group_of(clients, key);
      if (const auto person = receipts.optional_text_view(5)) {
        if (auto it = org_of_person.find(*person); it != org_of_person.end()) row.org = it->second;
      }
    }
    if (!day.empty()) add_day();
  }

  for (const Group* g : largest_first(modes, modes.size())) {
    a.mode_split.push_back({g->name, g->amount, g->count});
  }
  std::map<std::string_view, const Group*, NocaseLess> client_order;
  for (const auto& [_, group] : clients) client_order.emplace(group.name, &group);
  a.top_clients = top_entries(largest_first(client_order, kTopCount));
  std::erase_if(orgs, [](const auto& entry) { return entry.second.count == 0; });
  a.top_orgs = top_entries(largest_first(orgs, kTopCount));
  a.fy_months =
      build_month_series(months_from({fy_start, 4}, {today.year, today.month}), per_month);
  return a;
}

Json serialize_analytics(const Analytics& a) {
  return store::to_json(kAnalyticsFields, a);
}

}  // namespace quorvi::reports
