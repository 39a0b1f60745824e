#pragma once

#include <string>
#include <string_view>

namespace quorvi {
inline namespace base {

// Removes the Unicode White_Space characters from both ends of UTF-8 text:
// the ASCII controls tab to carriage return, space, U+0085, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F and U+3000. Nothing else
// (zero-width space, BOM) counts as space.
std::string_view trim_view(std::string_view text);
inline std::string trim(std::string_view text) {
  return std::string(trim_view(text));
}

// The full Unicode upper-case mapping of UTF-8 text, independent of any
// locale: "ß" becomes "SS", "ǆ" becomes "Ǆ". Ill-formed sequences become
// U+FFFD.
std::string upper_case(std::string_view text);

// Multiplies by 100, rounds halves away from zero, divides by 100, all in
// double precision: 2.675 gives 2.68, 1.005 gives 1 (1.005 * 100 is just
// below 100.5).
double round_to_paise(double amount);

}  // namespace base
}  // namespace quorvi
