/*
 * Reads JSON that comes from outside and turns its values into the core's types. Each mismatch is
 * thrown as JsonReadError with a reason such as "invalid type: string \"x\", expected a boolean".
 * parse_outside_json bounds nesting with a bracket count before Json::parse builds anything.
 * describe_json and json_type_mismatch word the reasons that the scalar readers and RecordFields
 * throw. RecordFields keeps a reference to the value it reads, so that value must outlive it. Its
 * field accessors all go through raw_field, which looks up by key in an object or by position in
 * an array.
 */
#include "base/json.h"

namespace quorvi {
inline namespace base {

Json parse_outside_json(std::string_view text) {
  // Brackets outside texts are the nesting of any text the parser accepts, so
  // one pass over the bytes bounds the value before it is built.
  std::size_t depth = 0;
  bool in_text = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_text) {
      // A backslash skips the byte after it, so an escaped quote such as \" does not end the text
      // and a bracket inside a string is never counted.
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_text = false;
      }
    } else if (c == '"') {
      in_text = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) {
        throw JsonDepthError("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
      }
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return Json::parse(text);
}

std::string describe_json(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case Json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case Json::value_t::string:
      return "string " + value.dump();
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    // The remaining kinds are binary and discarded values.
    default:
      return "bytes";
  }
}

void json_type_mismatch(const Json& value, std::string_view expected) {
  throw JsonReadError("invalid type: " + describe_json(value) + ", expected " +
                      std::string(expected));
}

std::string json_text(const Json& value) {
  if (!value.is_string()) json_type_mismatch(value, "a string");
  return value.get<std::string>();
}

bool json_bool(const Json& value) {
  if (!value.is_boolean()) json_type_mismatch(value, "a boolean");
  return value.get<bool>();
}

double json_number(const Json& value) {
  // is_number also holds for integers, so 5 reads as 5.0.
  if (!value.is_number()) json_type_mismatch(value, "f64");
  return value.get<double>();
}

std::vector<std::uint8_t> json_bytes(const Json& value) {
  if (!value.is_array()) json_type_mismatch(value, "a sequence");
  std::vector<std::uint8_t> out;
  out.reserve(value.size());
  for (const Json& element : value) {
    // An unsigned value too large for int64 would wrap in get<std::int64_t>(), so the unsigned
    // test on the next lines catches it first. For example, 300 fails there, and -1 fails the
    // range test.
    if (element.is_number_unsigned() || element.is_number_integer()) {
      const auto n = element.get<std::int64_t>();
      if (element.is_number_unsigned() && element.get<std::uint64_t>() > 255) {
        throw JsonReadError("invalid value: integer `" + element.dump() + "`, expected u8");
      }
      if (n < 0 || n > 255) {
        throw JsonReadError("invalid value: integer `" + element.dump() + "`, expected u8");
      }
      out.push_back(static_cast<std::uint8_t>(n));
    } else {
      json_type_mismatch(element, "u8");
    }
  }
  return out;
}

RecordFields::RecordFields(const Json& value, std::string_view struct_name,
                           std::vector<std::string_view> fields, std::size_t required)
    : value_(value), fields_(std::move(fields)) {
  const std::string expected = "struct " + std::string(struct_name);
  // An object is not checked here; a missing field shows up only when required_field asks for it.
  if (value.is_object()) return;
  if (!value.is_array()) json_type_mismatch(value, expected);
  // With three fields and required 2, arrays of 2 or 3 elements pass, while [1] fails with
  // "invalid length 1, expected struct X with 3 elements".
  if (value.size() < required || value.size() > fields_.size()) {
    throw JsonReadError("invalid length " + std::to_string(value.size()) + ", expected " +
                        expected + " with " + std::to_string(fields_.size()) + " elements");
  }
}

const Json* RecordFields::raw_field(std::size_t index) const {
  if (value_.is_object()) {
    auto it = value_.find(fields_[index]);
    return it == value_.end() ? nullptr : &*it;
  }
  // Positions past the array's end count as absent, which lets trailing optional fields be left
  // out.
  return index < value_.size() ? &value_[index] : nullptr;
}

const Json& RecordFields::required_field(std::size_t index) const {
  const Json* v = raw_field(index);
  if (v == nullptr) throw JsonReadError("missing field `" + std::string(fields_[index]) + "`");
  return *v;
}

const Json* RecordFields::optional_field(std::size_t index) const {
  const Json* v = raw_field(index);
  // Null counts as absent here, while raw_field still reports it.
  return (v == nullptr || v->is_null()) ? nullptr : v;
}

}  // namespace base
}  // namespace quorvi
