#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/sqlite.h"

namespace quorvi::store {

// The value stored under `key` (exact, case-sensitive), or nothing when the
// key has no row. Keys and values are opaque: never trimmed or checked.
std::optional<std::string> read_setting(Connection& conn, std::string_view key);
// Stores `value` under `key`, replacing an existing value.
void write_setting(Connection& conn, std::string_view key, std::string_view value);

}  // namespace quorvi::store
