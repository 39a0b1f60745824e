/*
 * Spells a rupee amount in English words using Indian grouping. amount_to_words rounds to whole
 * paise, splits rupees from paise, and spells each part with number_to_words. That function spells
 * crores (recursively), then lakhs, thousands and the last three digits, and joins the non-empty
 * pieces with single spaces. two_digit_words covers 0..99 from the two tables below.
 */
#include "receipts/amount_words.h"

#include <cmath>
#include <vector>

namespace quorvi::receipts {

namespace {

// Indexed directly by a value 0..19; entry 0 is empty so a zero digit adds no word.
constexpr const char* kUnits[] = {"",        "One",     "Two",       "Three",    "Four",
                                  "Five",    "Six",     "Seven",     "Eight",    "Nine",
                                  "Ten",     "Eleven",  "Twelve",    "Thirteen", "Fourteen",
                                  "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
// Indexed by the tens digit; entries 0 and 1 are empty because values under 20 come from kUnits.
constexpr const char* kTens[] = {"",      "",      "Twenty",  "Thirty", "Forty",
                                 "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};

// Zero, negatives and NaN all give 0 paise. Values at or above 2^64 clamp to the largest uint64
// rather than reaching the cast out of range.
std::uint64_t to_paise(double amount) {
  const double p = std::round(amount * 100.0);
  if (std::isnan(p) || p <= 0) return 0;
  if (p >= 18446744073709551616.0) return UINT64_MAX;
  return static_cast<std::uint64_t>(p);
}

}  // namespace

std::string two_digit_words(unsigned n) {
  if (n <= 19) return kUnits[n];
  std::string out = kTens[n / 10];
  if (n % 10 != 0) {
    out += ' ';
    out += kUnits[n % 10];
  }
  return out;
}

std::string number_to_words(std::uint64_t n) {
  std::vector<std::string> parts;
  // The crore count is spelled by this same function, so 1234567890 gives "One Hundred Twenty
  // Three Crore Forty Five Lakh Sixty Seven Thousand Eight Hundred Ninety".
  if (n > 9'999'999) parts.push_back(number_to_words(n / 10'000'000) + " Crore");
  if (n % 10'000'000 > 99'999) {
    parts.push_back(two_digit_words(static_cast<unsigned>((n % 10'000'000) / 100'000)) + " Lakh");
  }
  if (n % 100'000 > 999) {
    parts.push_back(two_digit_words(static_cast<unsigned>((n % 100'000) / 1'000)) + " Thousand");
  }
  const auto r = static_cast<unsigned>(n % 1'000);
  // A zero remainder pushes nothing, which is why 0 spells as an empty string.
  if (r >= 1 && r <= 99) {
    parts.push_back(two_digit_words(r));
  } else if (r >= 100 && r % 100 == 0) {
    parts.push_back(std::string(kUnits[r / 100]) + " Hundred");
  } else if (r >= 100) {
    parts.push_back(std::string(kUnits[r / 100]) + " Hundred " + two_digit_words(r % 100));
  }
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += ' ';
    out += part;
  }
  return out;
}

// Rupees of 0 and 1 and paise of 1 get their own phrases. 1.01 gives "One Rupee and One Paisa
// Only", and 1200.5 gives "One Thousand Two Hundred Rupees and Fifty Paise Only".
std::string amount_to_words(double amount) {
  const std::uint64_t p = to_paise(amount);
  const std::uint64_t rupees = p / 100;
  const std::uint64_t paise = p % 100;
  std::string phrase;
  if (rupees == 0) {
    phrase = "Zero Rupees";
  } else if (rupees == 1) {
    phrase = "One Rupee";
  } else {
    phrase = number_to_words(rupees) + " Rupees";
  }
  if (paise == 0) return phrase + " Only";
  if (paise == 1) return phrase + " and One Paisa Only";
  return phrase + " and " + number_to_words(paise) + " Paise Only";
}

}  // namespace quorvi::receipts
