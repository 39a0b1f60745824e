/*
 * Wraps the SQLite C interface in owning types that turn each failing engine code into
 * quorvi::Error. open_flags opens and configures a handle. Statement prepares on a Connection,
 * binds by 1-based index, steps, and reads columns with type checks. Transaction brackets work
 * with BEGIN IMMEDIATE and rolls back in its destructor. Statements and transactions keep a
 * pointer or reference to their connection, so the connection must outlive them.
 */
#include "store/sqlite.h"

#include "base/error.h"

namespace quorvi::store {

namespace {

// Names a stored type for column_type_error's message; SQLITE_NULL falls to the default.
const char* type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "Integer";
    case SQLITE_FLOAT:
      return "Real";
    case SQLITE_TEXT:
      return "Text";
    case SQLITE_BLOB:
      return "Blob";
    default:
      return "Null";
  }
}

}  // namespace

Connection Connection::open(const std::string& path) {
  return open_flags(path, SQLITE_OPEN_CREATE);
}

Connection Connection::open_existing(const std::string& path) {
  // Without SQLITE_OPEN_CREATE, a missing file fails here with the engine's cannot-open error
  // instead of becoming a new empty database.
  return open_flags(path, 0);
}

Connection Connection::open_flags(const std::string& path, int extra_flags) {
  sqlite3* raw = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | extra_flags;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  // The engine can return a handle even when opening fails, so its message is read from that
  // handle before it is closed. sqlite3_close_v2 also accepts the null handle left when none was
  // allocated.
  if (rc != SQLITE_OK) {
    std::string message = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    const int code = raw ? sqlite3_extended_errcode(raw) : rc;
    sqlite3_close_v2(raw);
    throw Error(message, code);
  }
  Connection conn(raw);
  // 5000 ms: a lock held by another connection is waited on for that long before SQLITE_BUSY is
  // returned.
  conn.check(sqlite3_busy_timeout(raw, 5000));
  conn.check(sqlite3_extended_result_codes(raw, 1));
  return conn;
}

Connection::Connection(Connection&& other) noexcept : db_(other.db_) {
  // Nulling the source keeps its destructor from closing the same handle a second time.
  other.db_ = nullptr;
}

Connection::~Connection() {
  if (db_ != nullptr) sqlite3_close_v2(db_);
}

void Connection::exec(const char* sql) {
  check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr));
}

std::int64_t Connection::changes() const {
  return sqlite3_changes64(db_);
}

bool Connection::in_transaction() const {
  return sqlite3_get_autocommit(db_) == 0;
}

void Connection::fail() const {
  throw Error(sqlite3_errmsg(db_), sqlite3_extended_errcode(db_));
}

Statement::Statement(Connection& conn, std::string_view sql) : conn_(&conn) {
  conn.check(
      sqlite3_prepare_v2(conn.handle(), sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr));
}

Statement::Statement(Statement&& other) noexcept : conn_(other.conn_), stmt_(other.stmt_) {
  other.stmt_ = nullptr;
}

Statement::~Statement() {
  sqlite3_finalize(stmt_);
}

Statement& Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes the engine copy the bytes, so the view need not outlive this call.
  conn_->check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                                 SQLITE_TRANSIENT));
  return *this;
}

Statement& Statement::bind(int index, const std::optional<std::string>& text) {
  return text ? bind(index, std::string_view(*text)) : bind_null(index);
}

Statement& Statement::bind(int index, double value) {
  conn_->check(sqlite3_bind_double(stmt_, index, value));
  return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
  conn_->check(sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

Statement& Statement::bind_null(int index) {
  conn_->check(sqlite3_bind_null(stmt_, index));
  return *this;
}

bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Any other result, such as SQLITE_BUSY after the timeout or a refused constraint, throws with
  // the connection's message.
  conn_->fail();
}

void Statement::run() {
  while (step()) {
  }
}

// Example message: "Invalid column type Null at index: 0, name: value".
void Statement::column_type_error(int column) const {
  throw Error(std::string("Invalid column type ") + type_name(sqlite3_column_type(stmt_, column)) +
              " at index: " + std::to_string(column) +
              ", name: " + sqlite3_column_name(stmt_, column));
}

std::string_view Statement::text_view(int column) const {
  if (sqlite3_column_type(stmt_, column) != SQLITE_TEXT) column_type_error(column);
  // sqlite3_column_text is called before sqlite3_column_bytes so the byte count is that of the
  // text form returned.
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return {data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
}

std::optional<std::string_view> Statement::optional_text_view(int column) const {
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
  return text_view(column);
}

std::string Statement::text(int column) const {
  return std::string(text_view(column));
}

std::optional<std::string> Statement::optional_text(int column) const {
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
  return text(column);
}

double Statement::real(int column) const {
  const int type = sqlite3_column_type(stmt_, column);
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) column_type_error(column);
  return sqlite3_column_double(stmt_, column);
}

std::int64_t Statement::integer(int column) const {
  if (sqlite3_column_type(stmt_, column) != SQLITE_INTEGER) column_type_error(column);
  return sqlite3_column_int64(stmt_, column);
}

bool Statement::is_null(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

Transaction::Transaction(Connection& conn) : conn_(conn) {
  conn_.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
  // done_ stays false when COMMIT failed. The autocommit check skips the rollback when the engine
  // has already ended the transaction.
  if (!done_ && conn_.in_transaction()) {
    sqlite3_exec(conn_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

void Transaction::commit() {
  conn_.exec("COMMIT");
  done_ = true;
}

}  // namespace quorvi::store
