#include "files/workbook.h"

#include <xlsxwriter.h>
#include <zlib.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "base/error.h"
#include "directory/directory.h"
#include "platform/files.h"
#include "receipts/receipts.h"

namespace quorvi::files {

namespace {

constexpr lxw_color_t kHeaderFill = 0xD6EDE2;
constexpr const char* kMoneyFormat = "#,##0.00";

// The writer's own text for its error code.
[[noreturn]] void fail(lxw_error error) {
  throw Error(lxw_strerror(error));
}

void check(lxw_error error) {
  if (error != LXW_NO_ERROR) fail(error);
}

// The most characters a cell of the format holds.
constexpr std::size_t kMaxCellCharacters = 32'767;

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// One character of UTF-8 at the start of a text: its code point and length,
// or for a broken sequence (whole false) the bytes its longest valid start
// takes (UTF-8's table: no overlong forms, no surrogates, nothing past
// U+10FFFF).
struct Utf8Char {
  char32_t c;
  std::size_t length;
  bool whole;
};
Utf8Char utf8_char_at(std::string_view text, std::size_t i) {
  const auto byte = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(i);
  std::size_t length = 1;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  char32_t c = lead;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else if (lead >= 0x80) {
    return {0, 1, false};  // a continuation byte or a byte UTF-8 never uses
  }
  for (std::size_t k = 1; k < length; ++k) {
    const std::size_t at = i + k;
    const unsigned char lo = k == 1 ? low : 0x80;
    const unsigned char hi = k == 1 ? high : 0xBF;
    if (at >= text.size() || byte(at) < lo || byte(at) > hi) return {0, k, false};
    c = (c << 6) | (byte(at) & 0x3F);
  }
  return {c, length, true};
}

// The characters we write in the format's escape: a NUL would end the
// writer's C string, and U+FFFE and U+FFFF it would write as they are,
// which XML cannot carry.
bool escaped_by_us(char32_t c) {
  return c == 0 || c == 0xFFFE || c == 0xFFFF;
}

// The characters the writer (libxlsxwriter) writes in the escape itself:
// the control characters but tab and line feed (a carriage return too, which
// XML would otherwise turn into a line feed).
bool escaped_by_the_writer(char32_t c) {
  return c < 0x20 && c != '\t' && c != '\n';
}

// Whether the underscore at `at` is read as the start of the format's
// escape "_xHHHH_" once the cell is written: "_x" and four hex digits of
// the text, then an underscore, whether the text's own or the first
// character of an escape that we or the writer put in place of the next
// character. It is then written escaped itself, as "_x005F_".
bool escape_like_at(std::string_view text, std::size_t at) {
  if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x') return false;
  if (!std::all_of(text.begin() + at + 2, text.begin() + at + 6, is_hex_digit)) return false;
  const Utf8Char next = utf8_char_at(text, at + 6);
  return next.whole && (next.c == '_' || escaped_by_us(next.c) || escaped_by_the_writer(next.c));
}

// The format's escape of a UTF-16 code unit, "_x" + four upper-case hex
// digits + "_" (ECMA-376's ST_Xstring): the way a cell holds a character
// that XML cannot carry. Seven characters.
constexpr std::size_t kEscapeLength = 7;
void append_escape(std::string& out, char32_t c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "_x";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
  out += '_';
}

}  // namespace

std::string workbook_cell_text(std::string_view text) {
  constexpr char32_t kReplacement = 0xFFFD;
  std::string out;
  out.reserve(std::min(text.size(), kMaxCellCharacters * 4));
  // Counted as the writer counts what it is given: its own escapes one
  // character each, ours kEscapeLength.
  std::size_t characters = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const Utf8Char ch = utf8_char_at(text, i);
    // A broken sequence becomes one U+FFFD for its longest valid start: it
    // holds no character to keep.
    const bool escape =
        ch.whole && (escaped_by_us(ch.c) || (ch.c == '_' && escape_like_at(text, i)));
    const std::size_t counted = escape ? kEscapeLength : 1;
    if (characters + counted > kMaxCellCharacters) break;
    if (!ch.whole) {
      append_utf8(out, kReplacement);
    } else if (escape) {
      append_escape(out, ch.c);
    } else {
      out.append(text.substr(i, ch.length));
    }
    characters += counted;
    i += ch.length;
  }
  return out;
}

namespace {

std::uint32_t little_endian(std::string_view bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int k = size - 1; k >= 0; --k) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
  }
  return value;
}

// Whether an XML part ends with the end tag of the element it starts with.
bool ends_whole(std::string_view xml) {
  std::size_t start = xml.find('<');
  while (start != std::string_view::npos && start + 1 < xml.size() &&
         (xml[start + 1] == '?' || xml[start + 1] == '!')) {
    start = xml.find('<', start + 1);
  }
  if (start == std::string_view::npos) return false;
  const std::size_t name_end = xml.find_first_of(" \t\r\n/>", start + 1);
  if (name_end == std::string_view::npos) return false;
  const std::string end_tag = "</" + std::string(xml.substr(start + 1, name_end - start - 1)) + ">";
  const std::size_t last = xml.find_last_not_of(" \t\r\n");
  if (last == std::string_view::npos) return false;
  const std::string_view body = xml.substr(0, last + 1);
  return body.ends_with(end_tag) || body.ends_with("/>");
}

// Reads the finished package back: the writer does not report a failed
// write of the files it stages its parts in, so a part it zipped may be cut
// short although the package itself is sound. Every part must inflate to its
// recorded size and checksum, and every XML part must end with the end tag
// of its root element. Throws quorvi::Error when anything is missing.
void check_package(const std::filesystem::path& file) {
  const std::vector<std::uint8_t> raw = platform::read_file(file);
  const std::string_view zip(reinterpret_cast<const char*>(raw.data()), raw.size());
  const Error incomplete("The workbook could not be written whole");
  // The end-of-central-directory record: 22 bytes, no comment.
  if (zip.size() < 22 || zip.substr(zip.size() - 22, 4) != "PK\x05\x06") throw incomplete;
  const std::size_t end = zip.size() - 22;
  const std::uint32_t entries = little_endian(zip, end + 10, 2);
  std::size_t at = little_endian(zip, end + 16, 4);
  if (entries == 0) throw incomplete;
  for (std::uint32_t n = 0; n < entries; ++n) {
    if (at + 46 > zip.size() || zip.substr(at, 4) != "PK\x01\x02") throw incomplete;
    const std::uint32_t method = little_endian(zip, at + 10, 2);
    const std::uint32_t crc = little_endian(zip, at + 16, 4);
    const std::uint32_t packed = little_endian(zip, at + 20, 4);
    const std::uint32_t size = little_endian(zip, at + 24, 4);
    const std::uint32_t name_length = little_endian(zip, at + 28, 2);
    const std::size_t local = little_endian(zip, at + 42, 4);
    const std::string_view name = zip.substr(at + 46, name_length);
    at += 46 + name_length + little_endian(zip, at + 30, 2) + little_endian(zip, at + 32, 2);
    if (local + 30 > zip.size() || zip.substr(local, 4) != "PK\x03\x04") throw incomplete;
    const std::size_t data =
        local + 30 + little_endian(zip, local + 26, 2) + little_endian(zip, local + 28, 2);
    if (data + packed > zip.size() || (method != 0 && method != 8)) throw incomplete;
    std::string content(size, '\0');
    if (method == 0) {
      if (packed != size) throw incomplete;
      content.assign(zip.substr(data, packed));
    } else {
      z_stream stream{};
      if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) throw incomplete;
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.data() + data));
      stream.avail_in = packed;
      stream.next_out = reinterpret_cast<Bytef*>(content.data());
      stream.avail_out = size;
      const int rc = inflate(&stream, Z_FINISH);
      const bool whole = rc == Z_STREAM_END && stream.total_out == size;
      inflateEnd(&stream);
      if (!whole) throw incomplete;
    }
    if (crc32(0, reinterpret_cast<const Bytef*>(content.data()), size) != crc) throw incomplete;
    if ((name.ends_with(".xml") || name.ends_with(".rels")) && !ends_whole(content)) {
      throw incomplete;
    }
  }
}

// The workbook in memory. Dropped before save() it is freed without a file
// being written. The writer stages each part of the package in a temporary
// file of `staging_dir` before zipping it into `path`.
class Workbook {
 public:
  Workbook(const std::string& path, const std::string& staging_dir) : staging_dir_(staging_dir) {
    lxw_workbook_options options{};
    options.tmpdir = staging_dir_.data();
    book_ = workbook_new_opt(path.c_str(), &options);
    if (book_ == nullptr) fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
  }
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;
  ~Workbook() {
    if (book_ != nullptr) lxw_workbook_free(book_);
  }

  lxw_worksheet* add_sheet(const char* name) {
    lxw_worksheet* sheet = workbook_add_worksheet(book_, name);
    if (sheet == nullptr) fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
    return sheet;
  }
  lxw_format* add_format() {
    lxw_format* format = workbook_add_format(book_);
    if (format == nullptr) fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
    return format;
  }
  // Writes the package to the path; the writer frees the workbook whatever
  // the outcome.
  void save() {
    lxw_workbook* book = book_;
    book_ = nullptr;
    check(workbook_close(book));
  }

 private:
  std::string staging_dir_;
  lxw_workbook* book_ = nullptr;
};

// Writes one record's cells from column A on, one call per column.
class RowWriter {
 public:
  RowWriter(lxw_worksheet* sheet, std::size_t row, lxw_format* money)
      : sheet_(sheet), money_(money) {
    // Rows past the sheet's last one are the writer's range error.
    row_ = row > LXW_ROW_MAX ? LXW_ROW_MAX : static_cast<lxw_row_t>(row);
  }
  // An empty text leaves its cell empty.
  RowWriter& text(const std::string& value) {
    if (!value.empty()) {
      const std::string cell = workbook_cell_text(value);
      check(worksheet_write_string(sheet_, row_, col_, cell.c_str(), nullptr));
    }
    ++col_;
    return *this;
  }
  RowWriter& text(const std::optional<std::string>& value) { return value ? text(*value) : skip(); }
  RowWriter& count(std::int64_t value) {
    check(worksheet_write_number(sheet_, row_, col_++, static_cast<double>(value), nullptr));
    return *this;
  }
  RowWriter& money(double value) {
    check(worksheet_write_number(sheet_, row_, col_++, value, money_));
    return *this;
  }

 private:
  RowWriter& skip() {
    ++col_;
    return *this;
  }
  lxw_worksheet* sheet_;
  lxw_format* money_;
  lxw_row_t row_;
  lxw_col_t col_ = 0;
};

// One column of a sheet: its header's title, its width in Excel character
// units and the record's cell under it. A sheet is its list of columns.
template <typename Record>
struct SheetColumn {
  const char* title;
  double width;
  void (*cell)(RowWriter& row, const Record& record);
};

template <auto Member>
void text_cell(RowWriter& row, const auto& record) {
  row.text(record.*Member);
}
template <auto Member>
void count_cell(RowWriter& row, const auto& record) {
  row.count(record.*Member);
}
template <auto Member>
void money_cell(RowWriter& row, const auto& record) {
  row.money(record.*Member);
}

using directory::Client;
using directory::Organization;
using directory::Place;
using receipts::Receipt;

constexpr SheetColumn<Receipt> kReceiptSheet[] = {
    {"Receipt No", 12, text_cell<&Receipt::receipt_number>},
    {"Date", 12, text_cell<&Receipt::date>},
    {"Client", 26, text_cell<&Receipt::client_name>},
    {"Contact", 20, text_cell<&Receipt::client_contact>},
    {"Service", 40, text_cell<&Receipt::service_description>},
    {"Amount (₹)", 14, money_cell<&Receipt::amount>},
    {"Payment Mode", 14, text_cell<&Receipt::payment_mode>},
    {"Paid", 8,
     [](RowWriter& row, const Receipt& r) { row.text(std::string(r.paid ? "Paid" : "Unpaid")); }},
    {"Status", 9, text_cell<&Receipt::status>},
    {"Amount in Words", 50, text_cell<&Receipt::amount_in_words>},
};
constexpr SheetColumn<Client> kPeopleSheet[] = {
    {"Name", 26, text_cell<&Client::name>},
    {"PAN", 14, text_cell<&Client::pan>},
    {"Contact", 22, text_cell<&Client::contact>},
    {"Organisation", 24, text_cell<&Client::org_name>},
    {"Place", 18, text_cell<&Client::place_name>},
    {"Receipts", 10, count_cell<&Client::receipt_count>},
    {"Total Billed (₹)", 15, money_cell<&Client::total_billed>},
    {"Last Receipt", 13, text_cell<&Client::last_receipt_date>},
    {"Notes", 36, text_cell<&Client::notes>},
};
constexpr SheetColumn<Organization> kOrganisationSheet[] = {
    {"Name", 28, text_cell<&Organization::name>},
    {"Contact", 24, text_cell<&Organization::contact>},
    {"Places", 9, count_cell<&Organization::place_count>},
    {"People", 9, count_cell<&Organization::client_count>},
    {"Notes", 40, text_cell<&Organization::notes>},
};
constexpr SheetColumn<Place> kPlaceSheet[] = {
    {"Name", 24, text_cell<&Place::name>},
    {"Organisation", 28, text_cell<&Place::org_name>},
    {"People", 9, count_cell<&Place::client_count>},
    {"Notes", 40, text_cell<&Place::notes>},
};

template <typename Record>
void write_sheet_header(Workbook& book, lxw_worksheet* sheet,
                        std::span<const SheetColumn<Record>> columns) {
  lxw_format* header = book.add_format();
  format_set_bold(header);
  format_set_pattern(header, LXW_PATTERN_SOLID);
  format_set_bg_color(header, kHeaderFill);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const auto col = static_cast<lxw_col_t>(i);
    check(worksheet_write_string(sheet, 0, col, columns[i].title, header));
    check(worksheet_set_column(sheet, col, col, columns[i].width, nullptr));
  }
  worksheet_freeze_panes(sheet, 1, 0);
}

// One sheet: its header, then record k (from 1) in row k, columns from A on.
template <typename Record>
void write_sheet(Workbook& book, lxw_format* money, const char* name,
                 std::span<const SheetColumn<Record>> columns, const std::vector<Record>& records) {
  lxw_worksheet* sheet = book.add_sheet(name);
  write_sheet_header(book, sheet, columns);
  for (std::size_t k = 0; k < records.size(); ++k) {
    RowWriter row(sheet, k + 1, money);
    for (const SheetColumn<Record>& column : columns) column.cell(row, records[k]);
  }
}

}  // namespace

std::int64_t write_export_workbook(store::Connection& conn, const std::string& path,
                                   const platform::ProtectedFiles& keep) {
  const std::vector<receipts::Receipt> receipts =
      receipts::list_receipts(conn, receipts::ReceiptQuery{});
  const std::vector<directory::Client> people = directory::list_clients(conn);
  const std::vector<directory::Organization> organisations = directory::list_orgs(conn);
  const std::vector<directory::Place> places = directory::list_places(conn);

  // Staged and written beside the destination, never in the system's
  // temporary folder (whose failed writes the writer does not report: a full
  // one gave an empty workbook answered as success), and under no name until
  // the package is whole: a failure at any point keeps an earlier export at
  // the path as it was.
  platform::replace_file(path, keep, [&](platform::PendingFile& file) {
    Workbook book(file.path().string(), file.folder().string());
    lxw_format* money = book.add_format();
    format_set_num_format(money, kMoneyFormat);

    write_sheet<Receipt>(book, money, "Receipts", kReceiptSheet, receipts);
    write_sheet<Client>(book, money, "People", kPeopleSheet, people);
    write_sheet<Organization>(book, money, "Organisations", kOrganisationSheet, organisations);
    write_sheet<Place>(book, money, "Places", kPlaceSheet, places);

    book.save();
    check_package(file.path());
  });
  return static_cast<std::int64_t>(receipts.size());
}

}  // namespace quorvi::files
