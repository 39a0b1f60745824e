/*
 * Keeps single text values by key in the settings table, with one prepared statement per call on
 * the caller's connection.
 */
#include "store/settings.h"

namespace quorvi::store {

std::optional<std::string> read_setting(Connection& conn, std::string_view key) {
  Statement select = conn.prepare("SELECT value FROM settings WHERE key = ?1");
  select.bind(1, key);
  // text() throws when the stored value is not TEXT, and that includes a NULL value.
  if (!select.step()) return std::nullopt;
  return select.text(0);
}

void write_setting(Connection& conn, std::string_view key, std::string_view value) {
  conn.prepare(
          "INSERT INTO settings (key, value) VALUES (?1, ?2)\n"
          "ON CONFLICT(key) DO UPDATE SET value = excluded.value")
      .bind(1, key)
      .bind(2, value)
      .run();
}

}  // namespace quorvi::store
