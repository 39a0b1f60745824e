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

// A text as it is handed to the workbook writer, so that a reader of the
// cell gets the record's text back: the characters XML cannot carry that
// the writer leaves as they are (U+0000, U+FFFE, U+FFFF) are written in the
// format's escape "_xHHHH_", as the writer itself writes the other control
// characters (all below U+0020 but tab and line feed), and an underscore
// that a reader would take for the start of such an escape is written as
// "_x005F_": one followed by "x", four hex digits and an underscore, the
// text's own or the first of an escape written for the next character.
// Only what holds no character (a byte that is not part of
// valid UTF-8, one U+FFFD per broken sequence) is replaced. The text is cut
// where the writer would count more than the format's 32,767 characters (an
// escape of ours counts seven). The ledger itself keeps the text as it is.
std::string workbook_cell_text(std::string_view text);

}  // namespace quorvi::files
