#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvi::platform {

// A calendar date without a time of day.
struct Date {
  int year = 1970;
  int month = 1;
  int day = 1;

  friend bool operator==(const Date&, const Date&) = default;
  friend auto operator<=>(const Date&, const Date&) = default;
};

bool is_leap_year(int year);
int days_in_month(int year, int month);

// Parses "%Y-%m-%d" completely and only zero-padded: four digits of year,
// two of month and two of day, nothing after the day, and a real calendar
// date. Stored dates are compared as text, so no other form may get in.
std::optional<Date> parse_date(std::string_view text);
// "%Y-%m-%d", zero-padded.
std::string format_date(const Date& d);

// Days since 1970-01-01 (negative before), for differences and arithmetic.
long days_from_civil(const Date& d);
Date civil_from_days(long days);
inline long days_between(const Date& from, const Date& to) {
  return days_from_civil(to) - days_from_civil(from);
}
inline Date add_days(const Date& d, long n) {
  return civil_from_days(days_from_civil(d) + n);
}

}  // namespace quorvi::platform
