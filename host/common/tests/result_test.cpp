#include "host/common/result.h"

#include <gtest/gtest.h>

#include <variant>

namespace host {
namespace {

Result<int> number(bool good) {
  if (!good) return fail("no number");
  return 7;
}

Status step(bool good) {
  if (!good) return fail("the step failed");
  return success();
}

TEST(Result, ASuccessHoldsItsValueAndAFailureItsError) {
  EXPECT_EQ(number(true).value(), 7);
  EXPECT_EQ(number(false).error(), "no number");
  EXPECT_TRUE(step(true).ok());
  EXPECT_FALSE(step(false).ok());
  EXPECT_EQ(step(false).error(), "the step failed");
}

// Asking for the side a result does not hold is a fault of the caller, told the same way whether
// the result carries a value or not, never an empty text read as "no error".
TEST(Result, AskingForTheOtherSideThrowsForEveryValueType) {
  EXPECT_THROW((void)number(false).value(), std::bad_variant_access);
  EXPECT_THROW((void)number(true).error(), std::bad_variant_access);
  EXPECT_THROW((void)step(true).error(), std::bad_variant_access);
}

}  // namespace
}  // namespace host
