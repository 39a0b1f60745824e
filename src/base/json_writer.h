#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvi {
inline namespace base {

// Writes JSON text straight into a string, without building a document: the
// long list answers are written from the statement's rows as they come. The
// text is byte for byte what Json::dump(-1, ' ', false, replace) writes for
// the same values (no spaces, UTF-8 kept, invalid UTF-8 replaced, doubles in
// the library's shortest round-trip form).
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  void begin_array();
  void end_array();
  void begin_object();
  void end_object();
  // The next member's name.
  void key(std::string_view name);

  void string(std::string_view text);
  void optional_string(const std::optional<std::string_view>& text);
  void number(double value);
  void integer(std::int64_t value);
  void boolean(bool value);
  void null();

 private:
  void separate() {
    if (comma_) out_ += ',';
    comma_ = true;
  }

  std::string& out_;
  bool comma_ = false;
};

// Makes room for at least `size` bytes of text. Rooms of megabytes are asked
// of the kernel in huge pages: fresh memory is paid for page by page on its
// first touch, which is slow where every fault leaves a virtual machine's
// guest. The advice changes nothing else.
void reserve_text(std::string& text, std::size_t size);

// A JSON array of the rows a statement steps through, each written by
// `writer`, in room made first for `room` bytes: grown by doubling, an answer
// of megabytes would be copied into fresh memory again and again. Room asked
// for and never written costs nothing but address space.
template <typename Select, typename RowWriter>
std::string write_rows(Select& select, RowWriter writer, std::size_t room = 0) {
  std::string text;
  reserve_text(text, room);
  JsonWriter out(text);
  out.begin_array();
  while (select.step()) writer(out, select);
  out.end_array();
  return text;
}

// Rewrites every character outside ASCII in JSON text (well-formed UTF-8, as
// the writer and Json::dump give it) as its \u escape, surrogate pairs above
// U+FFFF: the same values, in text that is ASCII only.
void escape_non_ascii_json(std::string& text);

}  // namespace base
}  // namespace quorvi
