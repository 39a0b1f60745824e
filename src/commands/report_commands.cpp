#include "commands/dispatch.h"
#include "reports/analytics.h"
#include "reports/reminders.h"
#include "reports/stats.h"
#include "store/database.h"

namespace quorvi::commands {

namespace {

// Today is read once per call, after the database is open, so every figure
// of one answer refers to the same date.
platform::Date today(const platform::App& app) {
  return reports::calendar_date(app.clock().now());
}

// A report of today: read, then answered.
template <typename Report, Report (*Get)(store::Connection&, const platform::Date&),
          Json (*Answer)(const Report&)>
Json report_command(const platform::App& app, const Args&) {
  store::Connection conn = store::open_app_db(app);
  return Answer(Get(conn, today(app)));
}

constexpr Command kCommands[] = {
    {"get_stats", report_command<reports::Stats, reports::get_stats, reports::serialize_stats>},
    {"get_analytics",
     report_command<reports::Analytics, reports::get_analytics, reports::serialize_analytics>},
    {"get_reminders",
     report_command<reports::Reminders, reports::get_reminders, reports::serialize_reminders>},
};

}  // namespace

std::span<const Command> report_commands() {
  return kCommands;
}

}  // namespace quorvi::commands
