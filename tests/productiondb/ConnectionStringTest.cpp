/*
 * Checks what is read out of an ODBC connection string as text: which values are secrets, how they
 * are masked, the key that stands for a database, and whether the string names a data source or a
 * driver. The expected strings are exact, so key case, order and spacing outside a secret's value
 * have to survive masking.
 */
#include "productiondb/ConnectionString.h"

#include <gtest/gtest.h>

namespace {

using namespace productiondb;

TEST(ConnectionString, SecretValuesAreMaskedAndEverythingElseStays)
{
    // Keys count in any case and with spaces round them. In "pwd = s3cret ;" the space before the
    // value stays and the one after it goes with the value. An empty PWD= gets the mask as well.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Driver={PostgreSQL Unicode};Server=db;Port=5432;Database=production;UID=bench;PWD=s3cret",
         "Driver={PostgreSQL Unicode};Server=db;Port=5432;Database=production;UID=bench;PWD=***"},
        {"DSN=production;Password=s3cret;", "DSN=production;Password=***;"},
        {"dsn=production; pwd = s3cret ;uid=bench", "dsn=production; pwd = ***;uid=bench"},
        // A braced value may hold ';', '=' and '}}'.
        {"DSN=x;PWD={a;b=c}}d};UID=u", "DSN=x;PWD=***;UID=u"},
        // An unclosed brace runs to the end: nothing of it shows.
        {"DSN=x;PWD={a;UID=u", "DSN=x;PWD=***"},
        {"Driver={x};Server=s;SSLPassword=key-pass;PWD=", "Driver={x};Server=s;SSLPassword=***;PWD=***"},
        {"DSN=production", "DSN=production"},
        {"", ""},
    };
    for (const auto& [connection, masked] : cases)
        EXPECT_EQ(maskedConnectionString(connection), masked) << connection;
}

TEST(ConnectionString, SecretsAreFoundAsTheDriverReadsThem)
{
    // Inside braces '}}' stands for one '}', so {a;b}}c} gives a;b}c, without its outer braces.
    EXPECT_EQ(connectionSecrets("DSN=x;PWD={a;b}}c};UID=u;Password=two"), (std::vector<std::string>{"a;b}c", "two"}));
    EXPECT_EQ(connectionSecrets("DSN=x;UID=u"), std::vector<std::string>{});
    EXPECT_EQ(withoutSecrets("login for s3cret failed: s3cret", "DSN=x;PWD=s3cret"), "login for *** failed: ***");
}

TEST(ConnectionString, TheDatabasesKeyIgnoresThePasswordOnly)
{
    // Only PWD differs between "one" and "two", so a changed password leads to the same key.
    const std::string key = databaseKey("Driver={PostgreSQL Unicode};Server=db;UID=bench;PWD=one");
    EXPECT_EQ(key.size(), 16u);
    EXPECT_EQ(key, databaseKey("Driver={PostgreSQL Unicode};Server=db;UID=bench;PWD=two"));
    EXPECT_NE(key, databaseKey("Driver={PostgreSQL Unicode};Server=db2;UID=bench;PWD=one"));
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(ConnectionString, ADataSourceIsToldFromADriver)
{
    EXPECT_TRUE(namesDataSourceOnly("DSN=production;PWD=x"));
    EXPECT_TRUE(namesDataSourceOnly("dsn = production"));
    EXPECT_FALSE(namesDataSourceOnly("Driver={PostgreSQL Unicode};Server=db"));
    // A Driver key decides, even beside a DSN.
    EXPECT_FALSE(namesDataSourceOnly("DSN=production;Driver={PostgreSQL Unicode}"));
}

}  // namespace
