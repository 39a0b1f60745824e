#pragma once

#include <cstdint>
#include <string>

namespace quorvi::platform {

// A moment as the user's wall clock shows it, with the zone offset in force.
struct LocalTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  std::int64_t nanosecond = 0;
  int utc_offset_seconds = 0;
};

// Where "now" comes from. Commands never read the system time directly, so
// tests can pin the date (month ends, financial-year edges, deadlines).
class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime now() const = 0;
};

// The machine's real-time clock in the local zone (TZ, else /etc/localtime).
class SystemClock final : public Clock {
 public:
  LocalTime now() const override;
};

class FixedClock final : public Clock {
 public:
  explicit FixedClock(LocalTime at) : at_(at) {}
  LocalTime now() const override { return at_; }
  void set(LocalTime at) { at_ = at; }

 private:
  LocalTime at_;
};

const Clock& system_clock();

// "2026-12-16T09:30:05.120+05:30": the fraction only when not zero, in 3, 6
// or 9 digits, and the offset always as sign, hours, colon, minutes.
std::string rfc3339(const LocalTime& t);
// "%Y-%m-%d"
std::string date_text(const LocalTime& t);
// "%Y%m%d-%H%M%S", used in file names.
std::string file_stamp(const LocalTime& t);

}  // namespace quorvi::platform
