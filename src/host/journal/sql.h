// SPDX-License-Identifier: GPL-3.0-or-later
// Small owners of SQLite statements: every value goes in as a bound parameter, never as text
// of the statement.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// One prepared statement, finalized when it goes.
class Statement {
   public:
    Statement(sqlite3* db, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void Bind(int index, std::string_view text);
    void Bind(int index, const std::string& text) { Bind(index, std::string_view(text)); }
    void Bind(int index, const char* text) { Bind(index, std::string_view(text)); }
    void Bind(int index, long long value);
    void Bind(int index, int value) { Bind(index, static_cast<long long>(value)); }
    void Bind(int index, unsigned value) { Bind(index, static_cast<long long>(value)); }
    void Bind(int index, uint8_t value) { Bind(index, static_cast<long long>(value)); }
    void Bind(int index, uint16_t value) { Bind(index, static_cast<long long>(value)); }
    void Bind(int index, int16_t value) { Bind(index, static_cast<long long>(value)); }
    void Bind(int index, double value);

    // Runs a statement that gives no rows: SQLITE_OK, or the error.
    int Run();
    // The next row: SQLITE_ROW, SQLITE_DONE, or the error.
    int Step();
    std::string Text(int column) const;
    long long Integer(int column) const;
    double Real(int column) const;
    int Columns() const;
    std::string Name(int column) const;
    bool IsNull(int column) const;
    // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
    int Kind(int column) const;

   private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    int prepare_rc_ = SQLITE_OK;
    int bind_rc_ = SQLITE_OK;
};

// Statements run for their effect or for one value.
class Sql {
   public:
    explicit Sql(sqlite3* db) : db_(db) {}
    int Exec(const std::string& sql);
    int Text(const std::string& sql, std::string& value);
    int Integer(const std::string& sql, long long& value);

   private:
    sqlite3* db_;
};

}  // namespace host
