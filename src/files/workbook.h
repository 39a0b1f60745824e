#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "store/sqlite.h"

namespace quorvi::files {

// Writes every receipt, person, organisation and place into one workbook at
// `path`: the sheets "Receipts", "People", "Organisations", "Places", each
// with a bold, filled, frozen header row and fixed widths. The four queries
// run first and the workbook is built in memory; it is staged and written
// beside `path` and takes that name only once whole (links followed, none of
// `keep` and nothing that is not a regular file ever replaced). Gives the
// number of receipt rows. Throws quorvi::Error with `keep`'s refusal, a
// query's database text, the file system's or the workbook writer's text.
std::int64_t write_export_workbook(store::Connection& conn, const std::string& path,
                                   const platform::ProtectedFiles& keep);

// A text as a cell of the workbook holds it: every character XML cannot
// carry (controls other than tab, line feed and carriage return, U+FFFE,
// U+FFFF, and every byte that is not part of valid UTF-8, one per broken
// sequence) becomes U+FFFD, and the text is cut after the format's 32,767
// characters. The ledger itself keeps the text as it is.
std::string workbook_cell_text(std::string_view text);

}  // namespace quorvi::files
