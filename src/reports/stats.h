#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"
#include "reports/calendar.h"
#include "store/fields.h"
#include "store/sqlite.h"

namespace quorvi::reports {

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
inline constexpr auto kStatsFields =
    store::fields(store::field("month_amount", &Stats::month_amount),            //
                  store::field("month_count", &Stats::month_count),              //
                  store::field("prev_month_amount", &Stats::prev_month_amount),  //
                  store::field("fy_amount", &Stats::fy_amount),                  //
                  store::field("fy_label", &Stats::fy_label),                    //
                  store::field("total_amount", &Stats::total_amount),            //
                  store::field("total_count", &Stats::total_count),              //
                  store::field("void_count", &Stats::void_count),                //
                  store::field("avg_amount", &Stats::avg_amount),                //
                  store::field("client_count", &Stats::client_count),            //
                  store::field("org_count", &Stats::org_count),                  //
                  store::field("place_count", &Stats::place_count),              //
                  store::list_field("monthly", &Stats::monthly, kMonthPointFields));

// Reads only; a failed statement throws quorvi::Error with the database's
// text.
Stats get_stats(store::Connection& conn, const platform::Date& today);

Json serialize_stats(const Stats& stats);

}  // namespace quorvi::reports
