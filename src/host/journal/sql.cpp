// SPDX-License-Identifier: GPL-3.0-or-later
// Prepared statements with bound parameters, and the one-value queries the journal asks.
#include "host/journal/sql.h"

namespace host {

// Carries a statement through prepare, bind, step and finalize, and keeps errors instead of
// throwing them. The constructor and the Bind calls only record a failure; the next Step or Run
// returns it, so a caller checks one code. The column readers look at the current row and are
// meant for use after Step has returned SQLITE_ROW. Sql builds on this with statements that live
// for one call.
Statement::Statement(sqlite3* db, const std::string& sql) : db_(db)
{
    prepare_rc_ =
        sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size() + 1), &stmt_, nullptr);
}

Statement::~Statement()
{
    sqlite3_finalize(stmt_);
}

void Statement::Bind(int index, std::string_view text)
{
    if (stmt_ == nullptr) return;
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may go before the
    // statement runs. Parameter indexes start at 1.
    const int rc = sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                                     SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) bind_rc_ = rc;
}

void Statement::Bind(int index, long long value)
{
    if (stmt_ == nullptr) return;
    const int rc = sqlite3_bind_int64(stmt_, index, value);
    if (rc != SQLITE_OK) bind_rc_ = rc;
}

void Statement::Bind(int index, double value)
{
    if (stmt_ == nullptr) return;
    const int rc = sqlite3_bind_double(stmt_, index, value);
    if (rc != SQLITE_OK) bind_rc_ = rc;
}

int Statement::Step()
{
    if (prepare_rc_ != SQLITE_OK) return prepare_rc_;
    // SQL that is empty or only a comment prepares without error but gives no statement.
    if (stmt_ == nullptr) return SQLITE_MISUSE;
    // A failed bind would leave its parameter NULL, so the statement is not run at all.
    if (bind_rc_ != SQLITE_OK) return bind_rc_;
    return sqlite3_step(stmt_);
}

int Statement::Run()
{
    int rc = Step();
    while (rc == SQLITE_ROW) rc = sqlite3_step(stmt_);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string Statement::Text(int column) const
{
    // The text is fetched before its length, since fetching may convert the value and the length
    // must be that of the result.
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    if (text == nullptr) return {};
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

long long Statement::Integer(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

double Statement::Real(int column) const
{
    return sqlite3_column_double(stmt_, column);
}

int Statement::Columns() const
{
    return sqlite3_column_count(stmt_);
}

std::string Statement::Name(int column) const
{
    const char* name = sqlite3_column_name(stmt_, column);
    return name != nullptr ? name : "";
}

bool Statement::IsNull(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

int Statement::Kind(int column) const
{
    return sqlite3_column_type(stmt_, column);
}

int Sql::Exec(const std::string& sql)
{
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
}

int Sql::Text(const std::string& sql, std::string& value)
{
    Statement s(db_, sql);
    const int rc = s.Step();
    // No row is not an error: value keeps what the caller put in it, which serves as the default.
    if (rc == SQLITE_ROW) value = s.Text(0);
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int Sql::Integer(const std::string& sql, long long& value)
{
    Statement s(db_, sql);
    const int rc = s.Step();
    if (rc == SQLITE_ROW) value = s.Integer(0);
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace host
