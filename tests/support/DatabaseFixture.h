#pragma once

#include "support/PostgresServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

// Whether condition came true within the limit, which only stops a hang.
inline bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Tests against a PostgreSQL server that the suite starts once, for all its tests
// (starting one takes a second or two); each test gets a database of its own.
class DatabaseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<PostgresServer>(); }
    static void TearDownTestSuite() { server_.reset(); }

    static PostgresServer& server() { return *server_; }

    const std::string database = server_->createDatabase();
    const std::string connection = server_->connection(database);

private:
    static inline std::unique_ptr<PostgresServer> server_;
};
