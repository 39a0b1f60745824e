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

Json get_stats_command(const platform::App& app, const Args&) {
  store::Connection conn = store::open_app_db(app);
  return reports::serialize_stats(reports::get_stats(conn, today(app)));
}

Json get_analytics_command(const platform::App& app, const Args&) {
  store::Connection conn = store::open_app_db(app);
  return reports::serialize_analytics(reports::get_analytics(conn, today(app)));
}

Json get_reminders_command(const platform::App& app, const Args&) {
  store::Connection conn = store::open_app_db(app);
  return reports::serialize_reminders(reports::get_reminders(conn, today(app)));
}

constexpr Command kCommands[] = {
    {"get_stats", get_stats_command},
    {"get_analytics", get_analytics_command},
    {"get_reminders", get_reminders_command},
};

}  // namespace

std::span<const Command> report_commands() {
  return kCommands;
}

}  // namespace quorvi::commands
