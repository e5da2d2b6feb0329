#pragma once
// The update tests' HTTP server (update_server.py) on 127.0.0.1, started for one test
// and ended with it. Serves the files of `root`; see the script for the misbehaving
// paths.

#include <filesystem>
#include <string>

#include <sys/types.h>

namespace movara::test {

class HttpServer {
public:
    // With `certificate` and `key` (PEM files) it speaks https.
    explicit HttpServer(const std::filesystem::path& root, const std::string& certificate = {},
                        const std::string& key = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // "http://127.0.0.1:<port>" (or https)
    const std::string& base() const { return base_; }
    const std::string& port() const { return port_; }
    std::string url(const std::string& path) const { return base_ + path; }

private:
    pid_t pid_ = -1;
    int input_ = -1; // the server's standard input: closing it ends the server
    std::string base_;
    std::string port_;
};

} // namespace movara::test
