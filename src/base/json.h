#pragma once

#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvi {
inline namespace base {

// Ordered, so records are written with their keys in their fixed order.
using Json = nlohmann::ordered_json;

// A value that does not have the shape a reader expects. Its text is the
// reader's reason; the argument reader wraps it into the invalid-argument text.
class JsonReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How deep arrays and objects from outside (the page's calls, the update
// manifest) may nest. Far more than any command reads; far less than what
// copying or writing a value, which recurse, could take from a stack.
inline constexpr std::size_t kMaxJsonDepth = 64;

// A text from outside nested deeper than kMaxJsonDepth. Its text, "nested
// deeper than 64 levels", is meant to follow the name of what was read.
class JsonDepthError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Json::parse for text from outside: throws JsonDepthError before building
// anything when it nests too deep, else as Json::parse does.
Json parse_outside_json(std::string_view text);

// "string \"1500\"", "integer `5`", "null", … as used in mismatch reasons.
std::string describe_json(const Json& value);
[[noreturn]] void json_type_mismatch(const Json& value, std::string_view expected);

// Value readers shared by the argument and record readers.
std::string json_text(const Json& value);
bool json_bool(const Json& value);
double json_number(const Json& value);
std::vector<std::uint8_t> json_bytes(const Json& value);

// A JSON array of records, each written by `writer`; the room is reserved, as
// lists run to tens of thousands. A range passed as an rvalue hands its
// records to the writer as lvalues it may move from.
template <typename Range, typename Writer>
Json json_array(Range&& records, Writer writer) {
  Json out = Json::array();
  out.get_ref<Json::array_t&>().reserve(records.size());
  for (auto& record : records) out.push_back(writer(record));
  return out;
}

// A record read either as an object (fields by exact key; unknown keys are
// ignored) or as an array (fields by position). `required` is how many leading
// positions an array must hold; an object must hold every field the record
// reader asks for with required_field().
class RecordFields {
 public:
  RecordFields(const Json& value, std::string_view struct_name,
               std::initializer_list<std::string_view> fields, std::size_t required)
      : RecordFields(value, struct_name, std::vector<std::string_view>(fields), required) {}
  RecordFields(const Json& value, std::string_view struct_name,
               std::vector<std::string_view> fields, std::size_t required);

  // The field's value; fails with "missing field `name`" when absent.
  const Json& required_field(std::size_t index) const;
  // The field's value, or nullptr when absent or null.
  const Json* optional_field(std::size_t index) const;
  // The field's value as sent (possibly null), or nullptr when absent.
  const Json* raw_field(std::size_t index) const;

 private:
  const Json& value_;
  std::vector<std::string_view> fields_;
};

}  // namespace base
}  // namespace quorvi
