#pragma once

#include <chrono>
#include <string>

namespace productiondb {

// Where the database is and how long to wait for it.
struct DatabaseSettings {
    // An ODBC connection string, or "DSN=name". It may hold the password: it stays in
    // memory and goes to the driver only; everything shown or kept is masked.
    std::string connection;
    // The longest wait for a connection and its login, and for one statement. A
    // server that does not answer within them counts as not answering.
    std::chrono::seconds loginTimeout{10};
    std::chrono::seconds queryTimeout{30};
};

}  // namespace productiondb
