#pragma once

#include "support/PostgresServer.h"

#include <gtest/gtest.h>

#include <memory>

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
