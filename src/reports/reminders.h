#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/json.h"
#include "platform/calendar.h"
#include "store/fields.h"
#include "store/sqlite.h"

namespace quorvi::reports {

// One fixed yearly tax date.
struct TaxCalendarEntry {
  int month = 1;
  int day = 1;
  const char* label = "";
};
// The nine yearly deadlines, in their fixed order.
std::span<const TaxCalendarEntry> tax_calendar();

// A person whose latest active linked receipt is 75 days old or older.
struct DueClient {
  std::string id;
  std::string name;
  std::string contact;
  std::string last_date;
  std::int64_t days_since = 0;
};
// Also the columns of kDueClientsQuery, in its order.
inline constexpr auto kDueClientFields =
    store::fields(store::field("id", &DueClient::id),                //
                  store::field("name", &DueClient::name),            //
                  store::field("contact", &DueClient::contact),      //
                  store::field("last_date", &DueClient::last_date),  //
                  store::field("days_since", &DueClient::days_since));

struct Deadline {
  std::string date;
  std::string label;
  std::int64_t days_left = 0;  // 0 to 45
};
inline constexpr auto kDeadlineFields =
    store::fields(store::field("date", &Deadline::date),    //
                  store::field("label", &Deadline::label),  //
                  store::field("days_left", &Deadline::days_left));

struct Reminders {
  std::vector<DueClient> due_clients;  // at most 8, longest silent first
  std::vector<Deadline> deadlines;     // nearest first
  // Days since the last backup; -1 when none is recorded but receipts exist,
  // or when the recorded date cannot be read; 0 when there is nothing yet to
  // back up. Negative when the recorded date lies after today.
  std::int64_t backup_days = 0;
};
inline constexpr auto kRemindersFields =
    store::fields(store::list_field("due_clients", &Reminders::due_clients, kDueClientFields),  //
                  store::list_field("deadlines", &Reminders::deadlines, kDeadlineFields),       //
                  store::field("backup_days", &Reminders::backup_days));

// The entry's next occurrence on or after today, when that is less than 46
// days away.
std::optional<Deadline> upcoming_deadline(const platform::Date& today,
                                          const TaxCalendarEntry& entry);
// Stable: deadlines on the same day keep the calendar's order.
void sort_deadlines(std::vector<Deadline>& deadlines);

// Only links by client_id and only active receipts count; exactly 75 days
// qualifies. Each person's latest date is taken from the link index before
// the people are joined, instead of joining every receipt and grouping them
// again; people with equal days come in the order the plain join and grouping
// gave them (the greater id first).
inline constexpr const char* kDueClientsQuery =
    "SELECT c.id, c.name, c.contact, m.last_date,\n"
    "                    CAST(julianday(?1) - julianday(m.last_date) AS INTEGER)\n"
    "             FROM (SELECT client_id, MAX(date) AS last_date FROM receipts\n"
    "                   WHERE status = 'active' GROUP BY client_id) m\n"
    "             JOIN clients c ON c.id = m.client_id\n"
    "             WHERE julianday(?1) - julianday(m.last_date) >= 75\n"
    "             ORDER BY 5 DESC, c.id DESC LIMIT 8";

// Reads only; a failed statement throws quorvi::Error with the database's
// text.
Reminders get_reminders(store::Connection& conn, const platform::Date& today);

Json serialize_reminders(const Reminders& reminders);

}  // namespace quorvi::reports
