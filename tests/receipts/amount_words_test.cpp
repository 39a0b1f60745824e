/*
 * Tests for the rupee amount-to-words functions, with Indian grouping into thousands, lakhs and
 * crores. Edge amounts (zero, negative, NaN and the largest double) must still give a sentence.
 * Separate checks cover the number and two-digit helpers.
 */
#include "receipts/amount_words.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvi {
namespace {

struct WordsCase {
  double amount;
  const char* text;
};

TEST(AmountToWords, SpellsIndianNumbering) {
  const WordsCase cases[] = {
      {0.01, "Zero Rupees and One Paisa Only"},
      {0.5, "Zero Rupees and Fifty Paise Only"},
      {1, "One Rupee Only"},
      {1.01, "One Rupee and One Paisa Only"},
      {2, "Two Rupees Only"},
      {20, "Twenty Rupees Only"},
      {21.75, "Twenty One Rupees and Seventy Five Paise Only"},
      {110, "One Hundred Ten Rupees Only"},
      {1200, "One Thousand Two Hundred Rupees Only"},
      {2500, "Two Thousand Five Hundred Rupees Only"},
      {100000, "One Lakh Rupees Only"},
      {1000000, "Ten Lakh Rupees Only"},
      {99999.99, "Ninety Nine Thousand Nine Hundred Ninety Nine Rupees and Ninety Nine Paise Only"},
      {10000000, "One Crore Rupees Only"},
      {100000000, "Ten Crore Rupees Only"},
      {12345678.9,
       "One Crore Twenty Three Lakh Forty Five Thousand Six Hundred Seventy Eight Rupees and "
       "Ninety Paise Only"},
      {1234567890,
       "One Hundred Twenty Three Crore Forty Five Lakh Sixty Seven Thousand Eight Hundred "
       "Ninety Rupees Only"},
      {1e14, "One Crore Crore Rupees Only"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(receipts::amount_to_words(c.amount), c.text) << "amount " << c.amount;
  }
}

TEST(AmountToWords, IsTotalForAmountsNoReceiptHas) {
  EXPECT_EQ(receipts::amount_to_words(0), "Zero Rupees Only");
  EXPECT_EQ(receipts::amount_to_words(-25), "Zero Rupees Only");
  EXPECT_EQ(receipts::amount_to_words(std::nan("")), "Zero Rupees Only");
  // Saturates instead of overflowing: still a sentence ending in "Only".
  const std::string huge = receipts::amount_to_words(std::numeric_limits<double>::max());
  // Any amount above the saturation point gives the same words as this value, so the largest
  // double does not overflow.
  EXPECT_EQ(huge, receipts::amount_to_words(1.8446744073709552e17));
  EXPECT_TRUE(huge.ends_with("Rupees and Fifteen Paise Only")) << huge;
}

TEST(NumberToWords, LeavesOutZeroGroupsAndHasNoAnd) {
  // Zero gives an empty string rather than "Zero", and groups that are zero are skipped. For
  // example, 100001 spells only its lakh and its one.
  EXPECT_EQ(receipts::number_to_words(0), "");
  EXPECT_EQ(receipts::number_to_words(1000), "One Thousand");
  EXPECT_EQ(receipts::number_to_words(100001), "One Lakh One");
  EXPECT_EQ(receipts::number_to_words(10000100), "One Crore One Hundred");
  EXPECT_EQ(receipts::two_digit_words(0), "");
  EXPECT_EQ(receipts::two_digit_words(40), "Forty");
  EXPECT_EQ(receipts::two_digit_words(99), "Ninety Nine");
}

}  // namespace
}  // namespace quorvi
