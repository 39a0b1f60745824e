/*
 * Parses and formats dates written as YYYY-MM-DD and converts them to and from a count of days.
 * parse_date wants exactly four year digits, two month digits and two day digits, separated by
 * dashes and followed by nothing, and it checks the day against days_in_month. days_from_civil and
 * civil_from_days are inverses, with 1970-01-01 as day zero.
 */
#include "platform/calendar.h"

#include <cstdio>

namespace quorvi::platform {

// 1900 is not a leap year (divisible by 100), but 2000 is (divisible by 400).
bool is_leap_year(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && is_leap_year(year)) return 29;
  // The month must be 1 to 12; parse_date checks this before calling.
  return kDays[month - 1];
}

namespace {

// Reads between min and max digits; gives false when fewer are there.
bool read_number(std::string_view text, std::size_t& pos, std::size_t min, std::size_t max,
                 long& out) {
  std::size_t start = pos;
  out = 0;
  // Stops after max digits, so in "20245-01-01" the year reads 2024 and the dash check then fails
  // on the '5'.
  while (pos < text.size() && pos - start < max && text[pos] >= '0' && text[pos] <= '9') {
    out = out * 10 + (text[pos] - '0');
    ++pos;
  }
  return pos - start >= min;
}

}  // namespace

std::optional<Date> parse_date(std::string_view text) {
  std::size_t pos = 0;
  long year = 0, month = 0, day = 0;
  if (!read_number(text, pos, 4, 4, year)) return std::nullopt;
  if (pos >= text.size() || text[pos++] != '-') return std::nullopt;
  if (!read_number(text, pos, 2, 2, month)) return std::nullopt;
  if (pos >= text.size() || text[pos++] != '-') return std::nullopt;
  if (!read_number(text, pos, 2, 2, day)) return std::nullopt;
  // Rejects trailing text such as "2024-02-29x".
  if (pos != text.size()) return std::nullopt;
  if (month < 1 || month > 12) return std::nullopt;
  // "2023-02-29" fails here, but "2024-02-29" passes.
  if (day < 1 || day > days_in_month(static_cast<int>(year), static_cast<int>(month))) {
    return std::nullopt;
  }
  return Date{static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
}

std::string format_date(const Date& d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

// Howard Hinnant's days_from_civil / civil_from_days.
long days_from_civil(const Date& d) {
  // Years are counted from March so the leap day falls last; 1970-01-01 gives y=1969, mp=10,
  // doy=306 and doe=135080, which yields 0.
  const long y = d.year - (d.month <= 2 ? 1 : 0);
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long mp = (d.month + 9) % 12;
  const long doy = (153 * mp + 2) / 5 + d.day - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

Date civil_from_days(long z) {
  z += 719468;
  // Floors the division for negative counts so each day lands in its proper 400-year era.
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const long day = doy - (153 * mp + 2) / 5 + 1;
  const long month = mp < 10 ? mp + 3 : mp - 9;
  const long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return Date{static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
}

}  // namespace quorvi::platform
