/*
 * Reads the machine's wall clock and turns LocalTime values into text. SystemClock::now takes the
 * real-time seconds and nanoseconds, breaks the seconds into local calendar fields with
 * localtime_r and keeps the zone offset. system_clock hands out one shared instance, and the three
 * formatters build zero-padded text with snprintf.
 */
#include "platform/clock.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace quorvi::platform {

LocalTime SystemClock::now() const {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  LocalTime t;
  // struct tm counts years from 1900 and months from 0.
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec;
  t.nanosecond = ts.tv_nsec;
  // Seconds east of UTC: +05:30 is 19800.
  t.utc_offset_seconds = static_cast<int>(local.tm_gmtoff);
  return t;
}

const Clock& system_clock() {
  static const SystemClock clock;
  return clock;
}

std::string date_text(const LocalTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.year, t.month, t.day);
  return buf;
}

std::string file_stamp(const LocalTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return buf;
}

std::string rfc3339(const LocalTime& t) {
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day,
                        t.hour, t.minute, t.second);
  std::string out(buf, static_cast<std::size_t>(n));
  const std::int64_t ns = t.nanosecond;
  if (ns != 0) {
    // The shortest exact width is chosen: 120000000 ns gives ".120", 120500000 gives ".120500".
    if (ns % 1000000 == 0) {
      n = std::snprintf(buf, sizeof buf, ".%03lld", static_cast<long long>(ns / 1000000));
    } else if (ns % 1000 == 0) {
      n = std::snprintf(buf, sizeof buf, ".%06lld", static_cast<long long>(ns / 1000));
    } else {
      n = std::snprintf(buf, sizeof buf, ".%09lld", static_cast<long long>(ns));
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  const int offset = t.utc_offset_seconds;
  // The sign is printed apart, so -19800 gives 330 minutes and "-05:30".
  const int minutes = std::abs(offset) / 60;
  n = std::snprintf(buf, sizeof buf, "%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60,
                    minutes % 60);
  out.append(buf, static_cast<std::size_t>(n));
  return out;
}

}  // namespace quorvi::platform
