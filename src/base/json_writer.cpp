#include "base/json_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "base/json.h"

namespace quorvi {
inline namespace base {

namespace {

// The length of the well-formed UTF-8 sequence at s[i] (lead byte >= 0x80),
// or 0 when it is not one: overlong forms, surrogates and code points above
// U+10FFFF are refused, as the library's own decoder refuses them.
std::size_t utf8_sequence(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  const std::size_t left = s.size() - i;
  const auto tail = [&](std::size_t k) { return (byte(i + k) & 0xC0) == 0x80; };
  if (lead >= 0xC2 && lead <= 0xDF) return left >= 2 && tail(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (left < 3 || !tail(2)) return 0;
    const unsigned char second = byte(i + 1);
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
    return second >= low && second <= high ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (left < 4 || !tail(2) || !tail(3)) return 0;
    const unsigned char second = byte(i + 1);
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    return second >= low && second <= high ? 4 : 0;
  }
  return 0;
}

// True when one of the eight bytes needs a look of its own: a control
// character, a quote, a backslash or a byte outside ASCII.
bool needs_look(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  const auto has_zero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  return ((w - kOnes * 0x20) | has_zero(w ^ (kOnes * '"')) | has_zero(w ^ (kOnes * '\\')) | w) &
         kHigh;
}

// Appends the quoted, escaped text; false (with out as it was) when the text
// is not well-formed UTF-8.
bool append_escaped(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  const std::size_t mark = out.size();
  out += '"';
  std::size_t plain = 0;  // start of the run not yet copied
  std::size_t i = 0;
  while (i < s.size()) {
    if (i + 8 <= s.size()) {
      std::uint64_t word;
      std::memcpy(&word, s.data() + i, 8);
      if (!needs_look(word)) {
        i += 8;
        continue;
      }
    }
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      const std::size_t n = utf8_sequence(s, i);
      if (n == 0) {
        out.resize(mark);
        return false;
      }
      i += n;
      continue;
    }
    if (c >= 0x20 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    out.append(s.data() + plain, i - plain);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default: {
        const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out.append(escape, sizeof escape);
      }
    }
    plain = ++i;
  }
  out.append(s.data() + plain, s.size() - plain);
  out += '"';
  return true;
}

// A row rarely needs more; the room is made before it is needed, so the
// string's own growth (by copies into memory without the advice) stays rare.
constexpr std::size_t kRowRoom = 64 * 1024;

}  // namespace

void reserve_text(std::string& text, std::size_t size) {
  if (size <= text.capacity()) return;
  // The text moves only after the advice: a copy into the new room first
  // would fault it in page by page before the kernel heard of huge pages.
  std::string room;
  room.reserve(size);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHuge = 2 * 1024 * 1024;
  const auto begin = reinterpret_cast<std::uintptr_t>(room.data());
  const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t last = (begin + room.capacity()) & ~(kHuge - 1);
  // Only whole huge pages inside the string's own room: the advice never
  // reaches memory the allocator gave to anything else.
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
  room.append(text);
  text.swap(room);
}

void JsonWriter::begin_array() {
  separate();
  out_ += '[';
  comma_ = false;
}

void JsonWriter::end_array() {
  out_ += ']';
  comma_ = true;
}

void JsonWriter::begin_object() {
  separate();
  out_ += '{';
  comma_ = false;
}

void JsonWriter::end_object() {
  out_ += '}';
  comma_ = true;
  if (out_.capacity() >= kRowRoom && out_.capacity() - out_.size() < kRowRoom) {
    reserve_text(out_, 2 * out_.capacity());
  }
}

void JsonWriter::key(std::string_view name) {
  string(name);
  out_ += ':';
  comma_ = false;
}

void JsonWriter::string(std::string_view text) {
  separate();
  if (!append_escaped(out_, text)) {
    // Text that is not UTF-8 is rare; the library's own replacement rules
    // decide what it becomes.
    out_ += Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

void JsonWriter::optional_string(const std::optional<std::string_view>& text) {
  if (text) {
    string(*text);
  } else {
    null();
  }
}

void JsonWriter::number(double value) {
  separate();
  if (!std::isfinite(value)) {
    out_ += "null";
    return;
  }
  char buffer[64];
  char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, static_cast<std::size_t>(end - buffer));
}

void JsonWriter::integer(std::int64_t value) {
  separate();
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

void JsonWriter::boolean(bool value) {
  separate();
  out_ += value ? "true" : "false";
}

void JsonWriter::null() {
  separate();
  out_ += "null";
}

namespace {

// Eight bytes at a time: the answers are ASCII but for a few names.
std::size_t ascii_run(std::string_view text, std::size_t from) {
  const std::size_t size = text.size();
  while (from + 8 <= size) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + from, 8);
    if (word & 0x8080808080808080ULL) break;
    from += 8;
  }
  while (from < size && static_cast<unsigned char>(text[from]) < 0x80) ++from;
  return from;
}

struct Character {
  std::uint32_t code_point;
  std::size_t length;  // its bytes in the text
};

Character character_at(std::string_view text, std::size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  const std::size_t n = std::min<std::size_t>(c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2, text.size() - i);
  std::uint32_t cp = c & (c >= 0xF0 ? 0x07 : c >= 0xE0 ? 0x0F : 0x1F);
  for (std::size_t k = 1; k < n; ++k) {
    cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  }
  return {cp, n};
}

std::size_t escaped_length(std::uint32_t code_point) {
  return code_point >= 0x10000 ? 12 : 6;  // a surrogate pair, or one \uXXXX
}

// Writes the escape of `code_point` at `out`, escaped_length() bytes.
void write_escape(char* out, std::uint32_t code_point) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto unit = [&](std::uint32_t u) {
    *out++ = '\\';
    *out++ = 'u';
    for (int shift = 12; shift >= 0; shift -= 4) *out++ = kHex[(u >> shift) & 0xF];
  };
  if (code_point >= 0x10000) {
    code_point -= 0x10000;
    unit(0xD800 + (code_point >> 10));
    unit(0xDC00 + (code_point & 0x3FF));
  } else {
    unit(code_point);
  }
}

}  // namespace

// Rewritten in place from the end: a second buffer the size of an answer of
// years of receipts would be as much fresh memory again for every answer.
void escape_non_ascii_json(std::string& text) {
  std::size_t i = ascii_run(text, 0);
  if (i == text.size()) return;
  std::vector<std::size_t> starts;
  std::size_t grown = 0;
  while (i < text.size()) {
    starts.push_back(i);
    const Character c = character_at(text, i);
    grown += escaped_length(c.code_point) - c.length;
    i = ascii_run(text, i + c.length);
  }
  const std::size_t source_size = text.size();
  reserve_text(text, source_size + grown);
  text.resize(source_size + grown);
  const std::string_view source(text.data(), source_size);
  // What is still to move, [0, end), always lies before where it goes.
  std::size_t end = source_size;
  std::size_t out = text.size();
  for (auto start = starts.rbegin(); start != starts.rend(); ++start) {
    const Character c = character_at(source, *start);
    const std::size_t run = *start + c.length;
    out -= end - run;
    std::memmove(text.data() + out, text.data() + run, end - run);
    out -= escaped_length(c.code_point);
    write_escape(text.data() + out, c.code_point);
    end = *start;
  }
}

}  // namespace base
}  // namespace quorvi
