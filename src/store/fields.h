#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/json_writer.h"
#include "store/sqlite.h"

namespace quorvi::store {

// One field of a record as it is stored and answered: its JSON key, the SQL
// expression a query selects for it, and the member that holds it. The
// member's type is the field's kind: text, optional text (NULL), a real, an
// integer, or a flag stored as an integer.
template <typename Record, typename Value>
struct Field {
  using value_type = Value;
  const char* key;
  const char* column;
  Value Record::*member;
};

template <typename Record, typename Value>
constexpr Field<Record, Value> field(const char* key, const char* column, Value Record::*member) {
  return {key, column, member};
}
// A field whose column has the key's name.
template <typename Record, typename Value>
constexpr Field<Record, Value> field(const char* key, Value Record::*member) {
  return {key, key, member};
}

// A field that holds a list of records of another table (a report's series),
// answered as an array of their objects. Lists are only answered: no column.
template <typename Record, typename Element, typename ElementTable>
struct ListField {
  using value_type = std::vector<Element>;
  const char* key;
  std::vector<Element> Record::*member;
  const ElementTable* elements;
};

template <typename Record, typename Element, typename ElementTable>
constexpr ListField<Record, Element, ElementTable> list_field(const char* key,
                                                              std::vector<Element> Record::*member,
                                                              const ElementTable& elements) {
  return {key, member, &elements};
}

// A record's fields in the order of its JSON keys and of the columns its
// queries select: everything below walks this one list, so the list is the
// only place a record's shape is written.
template <typename... Fields>
constexpr std::tuple<Fields...> fields(Fields... each) {
  return {each...};
}

namespace detail {

template <typename Value>
Value read_column(const Statement& row, int column) {
  if constexpr (std::is_same_v<Value, std::string>) {
    return row.text(column);
  } else if constexpr (std::is_same_v<Value, std::optional<std::string>>) {
    return row.optional_text(column);
  } else if constexpr (std::is_same_v<Value, double>) {
    return row.real(column);
  } else if constexpr (std::is_same_v<Value, std::int64_t>) {
    return row.integer(column);
  } else {
    static_assert(std::is_same_v<Value, bool>,
                  "a field is text, optional text, real, integer or flag");
    return row.integer(column) != 0;
  }
}

template <typename Value>
void write_column(JsonWriter& out, const Statement& row, int column) {
  if constexpr (std::is_same_v<Value, std::string>) {
    out.string(row.text_view(column));
  } else if constexpr (std::is_same_v<Value, std::optional<std::string>>) {
    out.optional_string(row.optional_text_view(column));
  } else if constexpr (std::is_same_v<Value, double>) {
    out.number(row.real(column));
  } else if constexpr (std::is_same_v<Value, std::int64_t>) {
    out.integer(row.integer(column));
  } else {
    out.boolean(row.integer(column) != 0);
  }
}

template <typename Value>
Json json_value(Value value) {
  if constexpr (std::is_same_v<Value, std::optional<std::string>>) {
    return value ? Json(std::move(*value)) : Json(nullptr);
  } else {
    return Json(std::move(value));
  }
}

template <typename Record, typename Value>
Json field_json(const Field<Record, Value>&, Value value) {
  return json_value(std::move(value));
}

template <typename Record, typename Element, typename ElementTable>
Json field_json(const ListField<Record, Element, ElementTable>& f, std::vector<Element> list);

template <typename Value>
void bind_value(Statement& statement, int index, const Value& value) {
  if constexpr (std::is_same_v<Value, std::string>) {
    statement.bind(index, std::string_view(value));
  } else if constexpr (std::is_same_v<Value, bool>) {
    statement.bind(index, static_cast<std::int64_t>(value ? 1 : 0));
  } else {
    statement.bind(index, value);
  }
}

}  // namespace detail

// Calls each(field, column index) for the fields in their order.
template <typename Table, typename Each>
void for_each_field(const Table& table, Each each) {
  std::apply(
      [&](const auto&... f) {
        int column = 0;
        (each(f, column++), ...);
      },
      table);
}

// The fields' columns, comma-separated, for a SELECT list or an INSERT.
template <typename Table>
std::string column_list(const Table& table) {
  std::string out;
  for_each_field(table, [&](const auto& f, int column) {
    if (column > 0) out += ", ";
    out += f.column;
  });
  return out;
}

// The record of a row selected with the table's columns in their order. A
// value of the wrong type fails the read (quorvi::Error with the database's
// text).
template <typename Record, typename Table>
Record read_row(const Table& table, const Statement& row) {
  Record record;
  for_each_field(table, [&](const auto& f, int column) {
    using Value = typename std::decay_t<decltype(f)>::value_type;
    record.*f.member = detail::read_column<Value>(row, column);
  });
  return record;
}

// The row as to_json(read_row(row)) writes it, with the same column checks,
// without the record in between.
template <typename Table>
void write_row(const Table& table, JsonWriter& out, const Statement& row) {
  out.begin_object();
  for_each_field(table, [&](const auto& f, int column) {
    using Value = typename std::decay_t<decltype(f)>::value_type;
    out.key(f.key);
    detail::write_column<Value>(out, row, column);
  });
  out.end_object();
}

// Every key, always present, in the table's order; absent values as null.
// Built in place with the room reserved and the texts moved in: lists write
// tens of thousands of these.
template <typename Table, typename Record>
Json to_json(const Table& table, Record record) {
  Json out = Json::object();
  auto& members = out.get_ref<Json::object_t&>();
  members.reserve(std::tuple_size_v<Table>);
  for_each_field(table, [&](const auto& f, int) {
    members.emplace_back(f.key, detail::field_json(f, std::move(record.*f.member)));
  });
  return out;
}

namespace detail {

template <typename Record, typename Element, typename ElementTable>
Json field_json(const ListField<Record, Element, ElementTable>& f, std::vector<Element> list) {
  Json out = Json::array();
  auto& items = out.get_ref<Json::array_t&>();
  items.reserve(list.size());
  for (Element& element : list) items.push_back(to_json(*f.elements, std::move(element)));
  return out;
}

}  // namespace detail

// "INSERT INTO <into> (<columns>, <more>) VALUES (?1, …)" for a table whose
// columns are plain column names, then the columns named in `more`; and the
// binding of a record to the table's places, ?1 to ?N.
template <typename Table>
std::string insert_statement(const Table& table, const char* into,
                             std::initializer_list<const char*> more = {}) {
  std::string columns = column_list(table);
  std::string values;
  int place = 0;
  auto add_place = [&] {
    if (place > 0) values += ", ";
    values += "?" + std::to_string(++place);
  };
  for_each_field(table, [&](const auto&, int) { add_place(); });
  for (const char* column : more) {
    columns += std::string(", ") + column;
    add_place();
  }
  return std::string("INSERT INTO ") + into + " (" + columns + ") VALUES (" + values + ")";
}

// "UPDATE <table> SET <column> = ?1, … WHERE id = ?<N+1>".
template <typename Table>
std::string update_statement(const Table& table, const char* table_name) {
  std::string out = std::string("UPDATE ") + table_name + " SET ";
  for_each_field(table, [&](const auto& f, int column) {
    if (column > 0) out += ", ";
    out += std::string(f.column) + " = ?" + std::to_string(column + 1);
  });
  return out + " WHERE id = ?" + std::to_string(std::tuple_size_v<Table> + 1);
}

template <typename Table, typename Record>
Statement& bind_record(const Table& table, Statement& statement, const Record& record) {
  for_each_field(table, [&](const auto& f, int column) {
    detail::bind_value(statement, column + 1, record.*f.member);
  });
  return statement;
}

// One field of a command's input record: its key and its member. How it is
// read follows from the member's type and whether it is required:
//   required text, a number   absent fails ("missing field"), null fails
//   text                      absent is "", null fails
//   optional text or number   absent and null are none
//   flag                      absent keeps the member's default, null fails
template <typename Record, typename Value>
struct InputField {
  using value_type = Value;
  const char* key;
  Value Record::*member;
  bool required;
};

template <typename Record, typename Value>
constexpr InputField<Record, Value> required_input(const char* key, Value Record::*member) {
  return {key, member, true};
}
template <typename Record, typename Value>
constexpr InputField<Record, Value> input(const char* key, Value Record::*member) {
  return {key, member, false};
}

// The keys of an input table, after those of any fields read before it.
template <typename Table>
std::vector<std::string_view> input_keys(const Table& table,
                                         std::initializer_list<std::string_view> before = {}) {
  std::vector<std::string_view> keys(before);
  for_each_field(table, [&](const auto& f, int) { keys.emplace_back(f.key); });
  return keys;
}

// Reads the table's fields, in its order, from position `first` of `fields`
// into `record`; the first field that does not fit throws JsonReadError.
template <typename Table, typename Record>
void read_input_fields(const Table& table, const RecordFields& fields, std::size_t first,
                       Record& record) {
  for_each_field(table, [&](const auto& f, int position) {
    using Value = typename std::decay_t<decltype(f)>::value_type;
    const std::size_t index = first + static_cast<std::size_t>(position);
    Value& member = record.*f.member;
    if constexpr (std::is_same_v<Value, bool>) {
      if (const Json* v = fields.raw_field(index)) member = json_bool(*v);
    } else if constexpr (std::is_same_v<Value, std::optional<std::string>>) {
      const Json* v = fields.optional_field(index);
      member = v ? std::optional<std::string>(json_text(*v)) : std::nullopt;
    } else if constexpr (std::is_same_v<Value, std::optional<double>>) {
      const Json* v = fields.optional_field(index);
      member = v ? std::optional<double>(json_number(*v)) : std::nullopt;
    } else if constexpr (std::is_same_v<Value, std::string>) {
      if (f.required) {
        member = json_text(fields.required_field(index));
      } else {
        const Json* v = fields.raw_field(index);
        member = v ? json_text(*v) : std::string();
      }
    } else {
      static_assert(std::is_same_v<Value, double>,
                    "an input is text, a number, optional text or number, or a flag");
      member = json_number(fields.required_field(index));
    }
  });
}

// A record read from the object form or the array form, whose first
// `required` positions an array must hold; errors name "struct <name>".
template <typename Record, typename Table>
Record read_input(const Table& table, const Json& value, std::string_view name,
                  std::size_t required) {
  const RecordFields fields(value, name, input_keys(table), required);
  Record record;
  read_input_fields(table, fields, 0, record);
  return record;
}

}  // namespace quorvi::store
