/*
 * A first receipt on a fresh data folder gets number RCP-0001.
 */
#include "support/command_fixture.h"

namespace quorvi::testing {
TEST_F(CommandTest, Smoke) {
  Json r = ok("create_receipt", {{"input", receipt_input()}});
  EXPECT_EQ(r["receipt_number"], "RCP-0001");
}
}
