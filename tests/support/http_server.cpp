/*
 * Runs the Python test server as a child process whose life is tied to this object. Two pipes join
 * them: the child reports its port as the first line of its output, and its input stays open until
 * the destructor closes it. The constructor returns only once the port is known, so base() and
 * url() can be used at once.
 */
#include "support/http_server.h"

#include "support/test_env.h"

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace movara::test {

HttpServer::HttpServer(const std::filesystem::path& root, const std::string& certificate,
                       const std::string& key) {
    // Loopback never goes through a proxy the environment may name.
    setenv("no_proxy", "127.0.0.1", 1);
    setenv("NO_PROXY", "127.0.0.1", 1);
    int to_server[2];
    int from_server[2];
    if (pipe(to_server) != 0 || pipe(from_server) != 0) {
        throw std::runtime_error("cannot make pipes for the test server");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_server[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_server[1], 1);
    // The child must not hold the parent's end of its own input pipe, or closing input_ would not
    // reach it as end of file.
    posix_spawn_file_actions_addclose(&actions, to_server[1]);
    posix_spawn_file_actions_addclose(&actions, from_server[0]);
    const std::string script = (source_dir() / "tests" / "support" / "update_server.py").string();
    const std::string folder = root.string();
    std::vector<char*> argv = {const_cast<char*>("python3"), const_cast<char*>(script.c_str()),
                               const_cast<char*>(folder.c_str())};
    if (!certificate.empty()) {
        argv.push_back(const_cast<char*>("--tls"));
        argv.push_back(const_cast<char*>(certificate.c_str()));
        argv.push_back(const_cast<char*>(key.c_str()));
    }
    argv.push_back(nullptr);
    const int rc = posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(to_server[0]);
    // If the parent kept this write end, a server that dies early would leave the loop below
    // waiting for its time limit instead of seeing end of file.
    close(from_server[1]);
    input_ = to_server[1];
    if (rc != 0) {
        close(from_server[0]);
        throw std::runtime_error("cannot start python3 for the test server");
    }
    // The port line; a server that cannot start ends, which ends the wait too.
    std::string port;
    pollfd pfd{from_server[0], POLLIN, 0};
    char c = 0;
    while (poll(&pfd, 1, 60000) > 0 && read(from_server[0], &c, 1) == 1 && c != '\n') {
        port += c;
    }
    close(from_server[0]);
    if (port.empty()) {
        throw std::runtime_error("the test server did not start");
    }
    port_ = port;
    base_ = (certificate.empty() ? "http://127.0.0.1:" : "https://127.0.0.1:") + port;
}

HttpServer::~HttpServer() {
    // This comes before waitpid because it is what tells the server to end; the other way round
    // both would wait for each other.
    close(input_);
    int status = 0;
    waitpid(pid_, &status, 0);
}

} // namespace movara::test
