#include "support/PostgresServer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The newest installed server's programs: /usr/lib/postgresql/<version>/bin.
fs::path serverPrograms()
{
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", error)) {
        if (fs::exists(entry.path() / "bin" / "postgres"))
            found.push_back(entry.path() / "bin");
    }
    if (found.empty())
        throw std::runtime_error("no PostgreSQL server in /usr/lib/postgresql: install postgresql (./dev does)");
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        return std::stoi(a.parent_path().filename().string()) < std::stoi(b.parent_path().filename().string());
    });
    return found.back();
}

struct Launch {
    std::vector<std::string> argv;
    uid_t uid = 0;
    gid_t gid = 0;
    std::string networkNamespace;
    fs::path output;  // stdout and stderr
};

// Forks the program as the launch says; the child dies with this process.
pid_t launch(const Launch& what)
{
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
    if (child != 0)
        return child;
    if (!what.networkNamespace.empty()) {
        const int ns = ::open(("/run/netns/" + what.networkNamespace).c_str(), O_RDONLY | O_CLOEXEC);
        if (ns < 0 || ::setns(ns, CLONE_NEWNET) != 0)
            ::_exit(125);
    }
    if (what.uid != ::geteuid() && (::setgroups(0, nullptr) != 0 || ::setgid(what.gid) != 0 || ::setuid(what.uid) != 0))
        ::_exit(125);
    // Set after the change of user, which clears it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(125);
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(what.output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (in < 0 || out < 0)
        ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    for (int fd = 3; fd < 1024; ++fd)
        ::close(fd);
    std::vector<char*> args;
    for (const auto& arg : what.argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
}

int waitFor(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

std::string readText(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A port that nothing on loopback holds now.
int freePort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (probe < 0 || ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error(std::string("no free port on loopback: ") + std::strerror(errno));
    ::close(probe);
    return ntohs(address.sin_port);
}

}  // namespace

PostgresServer::PostgresServer(PostgresOptions options) : options_(std::move(options)), bin_(serverPrograms())
{
    char name[] = "/tmp/zenvar-postgres-XXXXXX";
    if (::mkdtemp(name) == nullptr)
        throw std::runtime_error("cannot make a folder for the server");
    folder_ = name;
    uid_ = ::geteuid();
    gid_ = ::getegid();
    if (uid_ == 0) {
        const passwd* user = ::getpwnam("postgres");
        if (user == nullptr)
            throw std::runtime_error("no user postgres to run the server as (install postgresql)");
        uid_ = user->pw_uid;
        gid_ = user->pw_gid;
        if (::chown(folder_.c_str(), uid_, gid_) != 0)
            throw std::runtime_error("cannot hand the server's folder to postgres");
    }
    const fs::path passwordFile = folder_ / "password";
    std::ofstream(passwordFile) << kPassword << "\n";
    (void)!::chown(passwordFile.c_str(), uid_, gid_);
    const fs::path log = folder_ / "initdb.log";
    const pid_t initdb = launch({{(bin_ / "initdb").string(), "--pgdata=" + (folder_ / "data").string(), "--username=" + std::string(kUser),
                                  "--pwfile=" + passwordFile.string(), "--auth-host=scram-sha-256", "--auth-local=trust",
                                  "--encoding=UTF8", "--no-locale", "--no-sync"},
                                 uid_, gid_, "", log});
    const int status = waitFor(initdb);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        const std::string output = readText(log);
        fs::remove_all(folder_);
        throw std::runtime_error("initdb failed: " + output);
    }
    port_ = options_.networkNamespace.empty() ? freePort() : 5432;
    start();
}

PostgresServer::~PostgresServer()
{
    stop();
    std::error_code error;
    fs::remove_all(folder_, error);
}

std::string PostgresServer::connection(const std::string& database) const
{
    return "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=" + std::to_string(port_) + ";Database=" + database +
           ";UID=" + kUser + ";PWD=" + kPassword;
}

std::string PostgresServer::createDatabase()
{
    const std::string name = "test_" + std::to_string(++databases_);
    psql("postgres", "CREATE DATABASE " + name);
    return name;
}

std::string PostgresServer::psql(const std::string& database, const std::string& sql) const
{
    static std::atomic<int> runs{0};
    const fs::path output = folder_ / ("psql-" + std::to_string(::getpid()) + "-" + std::to_string(++runs) + ".out");
    std::error_code error;
    fs::remove(output, error);
    const pid_t child = launch({{(bin_ / "psql").string(), "--no-psqlrc", "--no-align", "--tuples-only",
                                 "--field-separator=\t", "--quiet", "--set=ON_ERROR_STOP=1", "--host=" + folder_.string(),
                                 "--port=" + std::to_string(port_), "--username=" + std::string(kUser),
                                 "--dbname=" + database, "--command=" + sql},
                                ::geteuid(), ::getegid(), "", output});
    const int status = waitFor(child);
    std::string text = readText(output);
    fs::remove(output, error);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("psql failed on '" + sql + "': " + text);
    return text;
}

void PostgresServer::start()
{
    const fs::path log = folder_ / "server.log";
    std::vector<std::string> argv{(bin_ / "postgres").string(),
                                  "-D", (folder_ / "data").string(),
                                  "-c", "listen_addresses=127.0.0.1",
                                  "-c", "port=" + std::to_string(port_),
                                  "-c", "unix_socket_directories=" + folder_.string(),
                                  "-c", "max_connections=200"};
    if (!options_.durable) {
        for (const char* setting : {"fsync=off", "synchronous_commit=off", "full_page_writes=off"}) {
            argv.push_back("-c");
            argv.push_back(setting);
        }
    }
    postmaster_ = launch({argv, uid_, gid_, options_.networkNamespace, log});
    // Ready once psql gets in through the socket.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (;;) {
        int status = 0;
        if (::waitpid(postmaster_, &status, WNOHANG) == postmaster_) {
            postmaster_ = -1;
            throw std::runtime_error("the PostgreSQL server did not start: " + readText(log));
        }
        try {
            psql("postgres", "SELECT 1");
            return;
        } catch (const std::runtime_error&) {
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("the PostgreSQL server did not come up within 60 s: " + readText(log));
        }
        std::this_thread::sleep_for(50ms);
    }
}

void PostgresServer::stop()
{
    if (postmaster_ < 0)
        return;
    resume();
    ::kill(postmaster_, SIGINT);  // fast shutdown: sessions end, the data stays
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    int status = 0;
    while (::waitpid(postmaster_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            for (const pid_t process : serverProcesses())
                ::kill(process, SIGKILL);
            ::kill(postmaster_, SIGKILL);
            waitFor(postmaster_);
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    postmaster_ = -1;
}

std::vector<pid_t> PostgresServer::serverProcesses() const
{
    std::vector<pid_t> processes;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit))
            continue;
        // "pid (comm) state ppid ...": the parent follows the command's closing parenthesis.
        const std::string stat = readText(entry.path() / "stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == postmaster_)
            processes.push_back(pid_t(std::stol(name)));
    }
    return processes;
}

void PostgresServer::pause()
{
    if (postmaster_ < 0 || paused_)
        return;
    ::kill(postmaster_, SIGSTOP);  // first, so that it starts no process meanwhile
    for (const pid_t process : serverProcesses())
        ::kill(process, SIGSTOP);
    paused_ = true;
}

void PostgresServer::resume()
{
    if (!paused_)
        return;
    for (const pid_t process : serverProcesses())
        ::kill(process, SIGCONT);
    ::kill(postmaster_, SIGCONT);
    paused_ = false;
}
