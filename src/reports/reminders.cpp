/*
 * Builds the reminders report: quiet clients, tax deadlines close ahead, and the backup's age.
 * get_reminders runs the due-clients query with today's date. It then tests each fixed calendar
 * entry for its next occurrence within the horizon and sorts those nearest first. Last, it counts
 * receipts and reads the last_backup setting to give the backup's age in days.
 */
#include "reports/reminders.h"

#include <algorithm>

#include "store/settings.h"

namespace quorvi::reports {

namespace {

constexpr TaxCalendarEntry kTaxCalendar[] = {
    {6, 15, "Advance tax instalment (Q1)"},
    {7, 31, "ITR due \u2014 individuals \u00b7 TDS Q1 return"},
    {9, 15, "Advance tax instalment (Q2)"},
    {10, 31, "TDS Q2 return \u00b7 audit-case ITR"},
    {12, 15, "Advance tax instalment (Q3)"},
    {12, 31, "Belated ITR last date"},
    {1, 31, "TDS Q3 return"},
    {3, 15, "Advance tax instalment (Q4)"},
    {5, 31, "TDS Q4 return"},
};

// Deadlines must be fewer days away than this, so days_left runs from 0 to 45; a date exactly 46
// days off is dropped.
constexpr long kDeadlineHorizonDays = 46;

std::optional<platform::Date> date_in_year(int year, const TaxCalendarEntry& entry) {
  if (entry.month < 1 || entry.month > 12) return std::nullopt;
  // Checked against that year's own month length, so an entry that does not fit the month yields
  // nothing for that year.
  if (entry.day < 1 || entry.day > platform::days_in_month(year, entry.month)) return std::nullopt;
  return platform::Date{year, entry.month, entry.day};
}

std::int64_t backup_age(store::Connection& conn, const platform::Date& today) {
  std::int64_t receipt_count = 0;
  {
    store::Statement count = conn.prepare("SELECT COUNT(*) FROM receipts");
    count.step();
    receipt_count = count.integer(0);
  }
  const std::optional<std::string> last_backup = store::read_setting(conn, "last_backup");
  // The count covers every receipt of any status, so even inactive receipts make a missing backup
  // read as -1.
  if (!last_backup) return receipt_count > 0 ? -1 : 0;
  const std::optional<platform::Date> when = platform::parse_date(*last_backup);
  if (!when) return -1;
  return platform::days_between(*when, today);
}

}  // namespace

std::span<const TaxCalendarEntry> tax_calendar() {
  return kTaxCalendar;
}

std::optional<Deadline> upcoming_deadline(const platform::Date& today,
                                          const TaxCalendarEntry& entry) {
  std::optional<platform::Date> candidate = date_in_year(today.year, entry);
  if (!candidate) return std::nullopt;
  // A date already past this year moves to next year: on 20 December, the 31 January entry becomes
  // next January's, 42 days away, and is kept.
  if (*candidate < today) {
    candidate = date_in_year(today.year + 1, entry);
    if (!candidate) return std::nullopt;
  }
  const long days_left = platform::days_between(today, *candidate);
  if (days_left >= kDeadlineHorizonDays) return std::nullopt;
  return Deadline{platform::format_date(*candidate), entry.label, days_left};
}

void sort_deadlines(std::vector<Deadline>& deadlines) {
  std::stable_sort(deadlines.begin(), deadlines.end(),
                   [](const Deadline& a, const Deadline& b) { return a.days_left < b.days_left; });
}

Reminders get_reminders(store::Connection& conn, const platform::Date& today) {
  Reminders out;
  {
    store::Statement due = conn.prepare(kDueClientsQuery);
    // Today's date as text serves as ?1 in both the days count and the 75-day cutoff.
    due.bind(1, platform::format_date(today));
    while (due.step()) {
      out.due_clients.push_back(store::read_row<DueClient>(kDueClientFields, due));
    }
  }
  // Visited in table order, which the stable sort keeps for deadlines on the same day.
  for (const TaxCalendarEntry& entry : kTaxCalendar) {
    if (auto deadline = upcoming_deadline(today, entry)) out.deadlines.push_back(*deadline);
  }
  sort_deadlines(out.deadlines);
  out.backup_days = backup_age(conn, today);
  return out;
}

Json serialize_reminders(const Reminders& r) {
  return store::to_json(kRemindersFields, r);
}

}  // namespace quorvi::reports
