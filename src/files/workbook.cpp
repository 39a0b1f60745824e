#include "files/workbook.h"

#include <xlsxwriter.h>

#include <optional>
#include <vector>

#include "base/error.h"
#include "directory/directory.h"
#include "receipts/receipts.h"

namespace quorvi {

namespace {

constexpr SheetColumn kReceiptSheet[] = {
    {"Receipt No", 12},      {"Date", 12},    {"Client", 26},
    {"Contact", 20},         {"Service", 40}, {"Amount (₹)", 14},
    {"Payment Mode", 14},    {"Paid", 8},     {"Status", 9},
    {"Amount in Words", 50},
};
constexpr SheetColumn kPeopleSheet[] = {
    {"Name", 26},  {"PAN", 14},      {"Contact", 22},          {"Organisation", 24},
    {"Place", 18}, {"Receipts", 10}, {"Total Billed (₹)", 15}, {"Last Receipt", 13},
    {"Notes", 36},
};
constexpr SheetColumn kOrganisationSheet[] = {
    {"Name", 28}, {"Contact", 24}, {"Places", 9}, {"People", 9}, {"Notes", 40},
};
constexpr SheetColumn kPlaceSheet[] = {
    {"Name", 24},
    {"Organisation", 28},
    {"People", 9},
    {"Notes", 40},
};

constexpr lxw_color_t kHeaderFill = 0xD6EDE2;
constexpr const char* kMoneyFormat = "#,##0.00";

// The writer's own text for its error code.
[[noreturn]] void fail(lxw_error error) {
  throw Error(lxw_strerror(error));
}

void check(lxw_error error) {
  if (error != LXW_NO_ERROR) fail(error);
}

// The workbook in memory. Dropped before save() it is freed without a file
// being written.
class Workbook {
 public:
  explicit Workbook(const std::string& path) : book_(workbook_new(path.c_str())) {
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
  lxw_workbook* book_;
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
    if (!value.empty()) check(worksheet_write_string(sheet_, row_, col_, value.c_str(), nullptr));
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

void write_sheet_header(Workbook& book, lxw_worksheet* sheet,
                        std::span<const SheetColumn> columns) {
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
template <typename Record, typename WriteRow>
void write_sheet(Workbook& book, lxw_format* money, const char* name,
                 std::span<const SheetColumn> columns, const std::vector<Record>& records,
                 WriteRow write_row) {
  lxw_worksheet* sheet = book.add_sheet(name);
  write_sheet_header(book, sheet, columns);
  for (std::size_t k = 0; k < records.size(); ++k) {
    RowWriter row(sheet, k + 1, money);
    write_row(row, records[k]);
  }
}

}  // namespace

std::int64_t write_export_workbook(db::Connection& conn, const std::string& path) {
  const std::vector<Receipt> receipts = list_receipts(conn, ReceiptQuery{});
  const std::vector<Client> people = list_clients(conn);
  const std::vector<Organization> organisations = list_orgs(conn);
  const std::vector<Place> places = list_places(conn);

  Workbook book(path);
  lxw_format* money = book.add_format();
  format_set_num_format(money, kMoneyFormat);

  write_sheet(book, money, "Receipts", kReceiptSheet, receipts,
              [](RowWriter& row, const Receipt& r) {
                row.text(r.receipt_number)
                    .text(r.date)
                    .text(r.client_name)
                    .text(r.client_contact)
                    .text(r.service_description)
                    .money(r.amount)
                    .text(r.payment_mode)
                    .text(std::string(r.paid ? "Paid" : "Unpaid"))
                    .text(r.status)
                    .text(r.amount_in_words);
              });
  write_sheet(book, money, "People", kPeopleSheet, people, [](RowWriter& row, const Client& c) {
    row.text(c.name)
        .text(c.pan)
        .text(c.contact)
        .text(c.org_name)
        .text(c.place_name)
        .count(c.receipt_count)
        .money(c.total_billed)
        .text(c.last_receipt_date)
        .text(c.notes);
  });
  write_sheet(
      book, money, "Organisations", kOrganisationSheet, organisations,
      [](RowWriter& row, const Organization& o) {
        row.text(o.name).text(o.contact).count(o.place_count).count(o.client_count).text(o.notes);
      });
  write_sheet(book, money, "Places", kPlaceSheet, places, [](RowWriter& row, const Place& p) {
    row.text(p.name).text(p.org_name).count(p.client_count).text(p.notes);
  });

  book.save();
  return static_cast<std::int64_t>(receipts.size());
}

}  // namespace quorvi
