#include "support/test_env.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace movara::test {

namespace {
std::filesystem::path from_env(const char* name, const char* built_in) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : built_in;
}
} // namespace

std::filesystem::path fixtures_dir() {
    return from_env("MOVARA_FIXTURES", MOVARA_FIXTURES_DEFAULT);
}
std::filesystem::path fixture(const std::string& name) {
    return fixtures_dir() / name;
}
std::filesystem::path program_dir() {
    return from_env("MOVARA_PROGRAM_DIR", MOVARA_PROGRAM_DIR_DEFAULT);
}
std::filesystem::path source_dir() {
    return from_env("MOVARA_SOURCE_DIR", MOVARA_SOURCE_DIR_DEFAULT);
}

TempDir::TempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() /
                         ("movara-test-" + std::to_string(rd()) + std::to_string(attempt));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool end_signals_are_default() {
    for (int sig : {SIGINT, SIGTERM}) {
        struct sigaction now {};
        if (sigaction(sig, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) {
            return false;
        }
    }
    return true;
}

} // namespace movara::test
