#pragma once
// A program folder, a web folder served on 127.0.0.1 and a signing key made for the
// test: what the update tests share.

#include "support/http_server.h"
#include "support/test_env.h"
#include "update/signature.h"

#include <array>
#include <filesystem>
#include <map>
#include <string>

namespace movara::test {

// Every file, folder and link below `dir` with its contents, to compare a folder
// before and after.
std::map<std::string, std::string> folder_snapshot(const std::filesystem::path& dir);

class UpdateSite {
public:
    UpdateSite();

    // Writes `content` to the web folder at `path`; with `signed_by_key` also
    // `path`.sig, the signature of `signed_content` (defaults to `content`).
    void publish(const std::string& path, const std::string& content, bool signed_by_key = true);
    void publish_signed_as(const std::string& path, const std::string& content,
                           const std::string& signed_content);

    const PublicKey& key() const { return public_key_; }
    std::string key_hex() const;
    std::string sign(const std::string& content) const;

    TempDir dir;
    std::filesystem::path www;
    std::filesystem::path program; // the program folder, "Movara"
    HttpServer server;

private:
    PublicKey public_key_{};
    std::array<unsigned char, 64> secret_key_{};
};

} // namespace movara::test
