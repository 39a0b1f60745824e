/*
 * Checks that parse_outside_json reads JSON nested exactly kMaxJsonDepth levels deep and throws
 * JsonDepthError for anything deeper, even when it is unbalanced or far too deep to build.
 * Ordinary syntax errors still come out as Json::exception. nested wraps an inner text in that
 * many bracket pairs, and depth_error returns the depth error's message.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/json.h"

namespace quorvi {
namespace {

std::string nested(std::size_t depth, const std::string& inner = "") {
  // For example, nested(2, "1") gives "[[1]]".
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

std::string depth_error(const std::string& text) {
  // Only JsonDepthError is caught. Any other exception escapes and fails the calling test, so an
  // empty result means the text parsed.
  try {
    parse_outside_json(text);
  } catch (const JsonDepthError& e) {
    return e.what();
  }
  return "";
}

TEST(OutsideJson, ReadsValuesUpToTheDepthBound) {
  EXPECT_EQ(parse_outside_json(nested(kMaxJsonDepth, "1")).dump(), nested(kMaxJsonDepth, "1"));
  EXPECT_EQ(parse_outside_json(R"({"a":{"b":[1,{"c":"[[[[{{{{"}]}})").dump(),
            R"({"a":{"b":[1,{"c":"[[[[{{{{"}]}})")
      << "brackets inside texts are no nesting";
  EXPECT_EQ(parse_outside_json(R"(["\"[[[", "\\"])").dump(), R"(["\"[[[","\\"])")
      << "an escaped quote does not end a text, an escaped backslash does not escape it";
}

TEST(OutsideJson, RefusesDeeperValuesBeforeBuildingThem) {
  const std::string refused = "nested deeper than 64 levels";
  EXPECT_EQ(depth_error(nested(kMaxJsonDepth + 1)), refused);
  // The enclosing object adds one level, so kMaxJsonDepth arrays inside it come to kMaxJsonDepth +
  // 1.
  EXPECT_EQ(depth_error(R"({"a":)" + nested(kMaxJsonDepth) + "}"), refused);
  // The input has only opening braces, so the refusal has to come from counting depth before the
  // missing closers are noticed.
  EXPECT_EQ(depth_error(std::string(kMaxJsonDepth + 1, '{')), refused) << "unbalanced as well";
  // Deep enough that building, copying or writing it would take the stack.
  EXPECT_EQ(depth_error(R"({"version":"1.0.0","extra":)" + nested(150000) + "}"), refused);
  EXPECT_THROW(parse_outside_json("[1,"), Json::exception) << "bad syntax as Json::parse says";
}

}  // namespace
}  // namespace quorvi
