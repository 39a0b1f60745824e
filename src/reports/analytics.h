#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "platform/calendar.h"
#include "reports/calendar.h"
#include "store/fields.h"
#include "store/sqlite.h"

namespace quorvi::reports {

// The receipts of the financial year, in every figure below: active ones
// dated on or after the year's 1 April, with no upper bound.
struct ModeSplit {
  std::string mode;
  double amount = 0;
  std::int64_t count = 0;
};
inline constexpr auto kModeSplitFields =
    store::fields(store::field("mode", &ModeSplit::mode),      //
                  store::field("amount", &ModeSplit::amount),  //
                  store::field("count", &ModeSplit::count));

// One client name (grouped ignoring ASCII case) or one organisation.
struct TopEntry {
  std::string name;
  double amount = 0;
  std::int64_t count = 0;
  std::optional<std::string> last_date;
};
inline constexpr auto kTopEntryFields =
    store::fields(store::field("name", &TopEntry::name),      //
                  store::field("amount", &TopEntry::amount),  //
                  store::field("count", &TopEntry::count),    //
                  store::field("last_date", &TopEntry::last_date));

struct Analytics {
  std::string fy_label;
  double fy_amount = 0;
  std::int64_t fy_count = 0;
  std::vector<ModeSplit> mode_split;  // modes that occur, largest amount first
  std::vector<TopEntry> top_clients;  // at most 8, largest amount first
  std::vector<TopEntry> top_orgs;     // at most 8, through the linked person's organisation
  std::vector<MonthPoint> fy_months;  // April of the year to today's month
};
inline constexpr auto kAnalyticsFields =
    store::fields(store::field("fy_label", &Analytics::fy_label),                              //
                  store::field("fy_amount", &Analytics::fy_amount),                            //
                  store::field("fy_count", &Analytics::fy_count),                              //
                  store::list_field("mode_split", &Analytics::mode_split, kModeSplitFields),   //
                  store::list_field("top_clients", &Analytics::top_clients, kTopEntryFields),  //
                  store::list_field("top_orgs", &Analytics::top_orgs, kTopEntryFields),        //
                  store::list_field("fy_months", &Analytics::fy_months, kMonthPointFields));

// The financial year's active receipts, read once for every figure. The
// engine's SUM adds in the order it visits the rows, and each figure's own
// grouped statement visits them through the date index, (date, rowid): the
// rows of one date are put back into rowid order before they are added, so
// every sum is the same double, to the last bit, as that statement's.
inline constexpr const char* kYearReceiptsQuery =
    "SELECT rowid, date, amount, payment_mode, client_name, client_id FROM receipts\n"
    "             WHERE status = 'active' AND date >= ?1 ORDER BY date";

// Reads only; a failed statement throws quorvi::Error with the database's
// text.
Analytics get_analytics(store::Connection& conn, const platform::Date& today);

Json serialize_analytics(const Analytics& analytics);

}  // namespace quorvi::reports
