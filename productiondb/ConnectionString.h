#pragma once

#include <string>
#include <vector>

namespace productiondb {

// An ODBC connection string ("Driver={PostgreSQL Unicode};Server=db;PWD=..." or
// "DSN=name;..."), read as ODBC reads it: attributes KEY=VALUE separated by ';', a
// value in braces may hold ';' and '}}' for '}'.

// The text with every secret value (PWD=, Password=, and any other keyword that names
// a password) replaced by ***, so that it can be shown, logged or kept on disk.
std::string maskedConnectionString(const std::string& connection);

// The secret values the text holds, for masking wherever else they may turn up
// (a driver's message that quotes them).
std::vector<std::string> connectionSecrets(const std::string& connection);

// text with every occurrence of each secret of connection replaced by ***.
std::string withoutSecrets(std::string text, const std::string& connection);

// Whether the text names a data source (DSN=) rather than a driver (Driver=): a
// driver manager that knows neither says the same for both.
bool namesDataSourceOnly(const std::string& connection);

// A short name for the database, the same for every connection string that differs
// only in its secrets: the first 16 hexadecimal digits of the SHA-256 of the masked text.
std::string databaseKey(const std::string& connection);

}  // namespace productiondb
