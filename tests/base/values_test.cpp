/*
 * Tests the base value helpers in table-driven cases: trim against Unicode white space,
 * round_to_paise on doubles, strict zero-padded date parsing, day arithmetic, and RFC 3339, date
 * and file-stamp text built from a LocalTime.
 */
#include "base/values.h"

#include <gtest/gtest.h>

#include "platform/calendar.h"
#include "platform/clock.h"

namespace quorvi {
namespace {

TEST(Trim, RemovesUnicodeWhiteSpaceOnly) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"  Rede Zir  ", "Rede Zir"},
      {"\t\n\v\f\r x \r\n", "x"},
      {"\u00a0 \u00a0", ""},                     // no-break spaces
      {"\u2003Rede\u3000", "Rede"},              // em space, ideographic space
      {"\u0085a\u2028\u2029\u202f\u205f", "a"},  // next line, separators
      {"\u1680a b\u200a", "a b"},                // inner space kept
      {"\u200bx\u200b", "\u200bx\u200b"},        // zero-width space is not White_Space
      {"\ufeffx", "\ufeffx"},                    // nor is the byte-order mark
      {"", ""},
      {"\xff  ", "\xff"},  // malformed bytes are never space
  };
  for (const auto& c : cases) EXPECT_EQ(trim(c.in), c.out) << "input [" << c.in << "]";
}

TEST(RoundToPaise, RoundsHalvesAwayFromZeroInDoublePrecision) {
  struct Case {
    double in;
    double out;
  };
  const Case cases[] = {
      {0.004, 0}, {0.005, 0.01}, {99.999, 100},   {2.675, 2.68},
      {1.005, 1}, {1500, 1500},  {-2.675, -2.68}, {21.75, 21.75},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(round_to_paise(c.in), c.out) << c.in;
}

TEST(ParseDate, AcceptsRealCalendarDatesOnly) {
  EXPECT_TRUE(platform::parse_date("2024-02-29"));
  EXPECT_TRUE(platform::parse_date("2026-12-31"));
  // Year 0001 is accepted, and the year must have exactly four digits.
  EXPECT_TRUE(platform::parse_date("0001-01-01"));
  // Only the zero-padded form: stored dates are compared as text.
  for (const char* bad :
       {"2025-02-29", "2026-13-01", "2026-00-10", "2026-04-31", "2026-12-01x", "2026-12-01 ",
        " 2026-12-01", "2026/12/01", "", "12-2026", "2026-12", "1900-02-29", "2026-1-05",
        "2026-01-5", "2025-4-1", "226-01-05", "02026-01-05", "+2026-01-05", "2026-+1-05"}) {
    EXPECT_FALSE(platform::parse_date(bad)) << bad;
  }
}

TEST(CalendarArithmetic, RoundTripsAcrossYearsAndLeapDays) {
  using platform::Date;
  EXPECT_EQ(platform::days_between(Date{2026, 3, 31}, Date{2026, 4, 1}), 1);
  // 2024 is a leap year, so February 28 to March 1 spans two days.
  EXPECT_EQ(platform::days_between(Date{2024, 2, 28}, Date{2024, 3, 1}), 2);
  // Going back 16 days reaches November 30 and 30 more reaches October 31. The remaining 29 land
  // on October 2.
  EXPECT_EQ(platform::add_days(Date{2026, 12, 16}, -75), (Date{2026, 10, 2}));
  // Steps of 997 days sample about 1600 points across ±800000 days, each of which must survive the
  // round trip.
  for (long d = -800000; d < 800000; d += 997) {
    EXPECT_EQ(platform::days_from_civil(platform::civil_from_days(d)), d);
  }
}

TEST(Rfc3339, WritesFractionOnlyWhenPresentAndAlwaysAnOffset) {
  platform::LocalTime t;
  t.year = 2026;
  t.month = 12;
  t.day = 16;
  t.hour = 9;
  t.minute = 5;
  t.second = 7;
  struct Case {
    long long ns;
    int offset;
    const char* text;
  };
  // The fraction is cut to 3, 6 or 9 digits as needed, so 120000000 ns gives .120 and 1 ns gives
  // .000000001. Offsets of 19800 and -12600 seconds give +05:30 and -03:30.
  const Case cases[] = {
      {0, 19800, "2026-12-16T09:05:07+05:30"},
      {120000000, 19800, "2026-12-16T09:05:07.120+05:30"},
      {120500000, 0, "2026-12-16T09:05:07.120500+00:00"},
      {1, -12600, "2026-12-16T09:05:07.000000001-03:30"},
      {999999000, -18000, "2026-12-16T09:05:07.999999-05:00"},
  };
  for (const auto& c : cases) {
    t.nanosecond = c.ns;
    t.utc_offset_seconds = c.offset;
    EXPECT_EQ(platform::rfc3339(t), c.text);
  }
  EXPECT_EQ(platform::date_text(t), "2026-12-16");
  // The file stamp keeps only date and time digits around a dash, with no fraction and no offset.
  EXPECT_EQ(platform::file_stamp(t), "20261216-090507");
}

}  // namespace
}  // namespace quorvi
