#pragma once

#include <cstdint>
#include <string>

namespace quorvi::receipts {

// "One Thousand Two Hundred Rupees Only": the amount in English words in the
// Indian numbering (crore, lakh, thousand, hundred), with paise. Total: a
// negative amount or NaN reads as zero, a huge one saturates.
std::string amount_to_words(double amount);

// Words of a whole number in Indian grouping; empty for 0. A count of crores
// is spelled by the same rule, so 10^14 is "One Crore Crore".
std::string number_to_words(std::uint64_t n);

// Words of 0..99; empty for 0.
std::string two_digit_words(unsigned n);

}  // namespace quorvi::receipts
