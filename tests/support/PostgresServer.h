#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

// A PostgreSQL server of the test's own (Linux only): Debian's initdb in a temporary
// folder, the server run as an unprivileged user (initdb refuses root; as root the
// tests run it as "postgres"), listening on 127.0.0.1 on a free port, or inside a
// network namespace of the test's. It dies with the test process (SIGKILL when its
// parent goes) and stops when the object goes, also when the test fails.
struct PostgresOptions {
    std::string networkNamespace;  // empty: this process's own
    // Commits on the disk as a real server keeps them (the benchmarks); the tests'
    // servers skip the disk's waits.
    bool durable = false;
};

class PostgresServer {
public:

    // The login of every connection string below: a superuser with a password, so
    // that tests can search outputs and files for it.
    static constexpr const char* kUser = "zenvar_owner";
    static constexpr const char* kPassword = "Pw-7Xq93-secret";

    explicit PostgresServer(PostgresOptions options = {});
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    int port() const { return port_; }
    // "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=N;Database=NAME;UID=...;PWD=..."
    std::string connection(const std::string& database) const;
    // A fresh database of its own for a test; its name.
    std::string createDatabase();
    // Runs SQL in the database as the superuser, through the server's Unix socket
    // with psql (a reader independent of the program's own), and returns its output:
    // unaligned rows, fields separated by tabs. Raises std::runtime_error on failure.
    std::string psql(const std::string& database, const std::string& sql) const;

    // The server stopped (fast shutdown) and started again on the same port and data.
    void stop();
    void start();
    // Every process of the server stopped with SIGSTOP: connections stay open and
    // nothing answers; and SIGCONT again.
    void pause();
    void resume();

private:
    std::vector<pid_t> serverProcesses() const;

    PostgresOptions options_;
    std::filesystem::path folder_;
    std::filesystem::path bin_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    int port_ = 0;
    pid_t postmaster_ = -1;
    bool paused_ = false;
    int databases_ = 0;
};
