#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "store/sqlite.h"

namespace quorvi {

// One column of a sheet's header: its title and width in Excel character
// units. Each sheet's columns are constant data walked by the header writer.
struct SheetColumn {
  const char* title;
  double width;
};

// Writes every receipt, person, organisation and place into one workbook at
// `path`: the sheets "Receipts", "People", "Organisations", "Places", each
// with a bold, filled, frozen header row and fixed widths. The four queries
// run first and the workbook is built in memory; nothing is on disk until
// the final save. Gives the number of receipt rows. Throws quorvi::Error with
// a query's database text or the workbook writer's text.
std::int64_t write_export_workbook(db::Connection& conn, const std::string& path);

}  // namespace quorvi
