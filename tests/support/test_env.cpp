/*
 * Gives the tests their folders and a few file and process probes. The folder getters take an
 * environment variable first and a built-in path second, while TempDir owns one scratch folder for
 * as long as the object lives. The other functions stand alone and keep no state between calls.
 */
#include "support/test_env.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace movara::test {

namespace {
// A variable that is set but empty counts as unset, so the built-in path is used in both cases.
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
        // create_directory returns false when the folder is already there, so a name in use is
        // skipped and the destructor removes only a folder made here.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the process.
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
        // With a null new action, sigaction only reports the current one.
        if (sigaction(sig, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> mp4_top_level_boxes(const std::filesystem::path& file) {
    std::vector<std::string> types;
    std::ifstream in(file, std::ios::binary);
    in.seekg(0, std::ios::end);
    if (!in) {
        return types;
    }
    const auto end = static_cast<uint64_t>(in.tellg());
    uint64_t at = 0;
    // Each round needs a whole 8-byte header. Size bytes 00 00 00 18 at offset 0 give 24, so the
    // next header is read at 24.
    while (at + 8 <= end) {
        unsigned char head[16] = {};
        in.seekg(static_cast<std::streamoff>(at));
        in.read(reinterpret_cast<char*>(head), 8);
        uint64_t size = (uint64_t{head[0]} << 24) | (uint64_t{head[1]} << 16) |
                        (uint64_t{head[2]} << 8) | head[3];
        types.emplace_back(reinterpret_cast<const char*>(head + 4), 4);
        if (size == 1) { // a 64-bit size follows the type
            in.read(reinterpret_cast<char*>(head + 8), 8);
            size = 0;
            for (int i = 8; i < 16; ++i) {
                size = (size << 8) | head[i];
            }
        } else if (size == 0) { // to the end of the file
            size = end - at;
        }
        // A size below 8 would not get past its own header. The type read just before stays in the
        // result.
        if (size < 8 || !in) {
            break;
        }
        at += size;
    }
    return types;
}

} // namespace movara::test
