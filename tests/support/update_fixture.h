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

// An Ed25519 key pair made for one test.
class SigningKey {
public:
    SigningKey();
    const PublicKey& public_key() const { return public_; }
    std::string public_hex() const { return public_key_hex(public_); }
    // The 64 bytes of the secret key, as the signing command reads them from a file.
    std::string secret() const;
    // A detached signature of `message`.
    std::string sign(const std::string& message) const;
    // The signature of an update file `content` for its place and version.
    std::string sign_file(const std::string& content, const std::string& relative,
                          const std::string& version) const;
    std::string sign_list(const std::string& list) const;

private:
    PublicKey public_{};
    std::array<unsigned char, 64> secret_{};
};

class UpdateSite {
public:
    UpdateSite();

    // Writes `content` to the web folder at `path`, unsigned.
    void publish(const std::string& path, const std::string& content);
    // The same, with `path`.sig signing it as an update file for `relative` in version
    // `version`.
    void publish_file(const std::string& path, const std::string& content,
                      const std::string& relative, const std::string& version = "2.1");
    // The update list at its place on the server, with its signature.
    void publish_list(const std::string& text);

    const PublicKey& key() const { return signer.public_key(); }
    std::vector<PublicKey> keys() const { return {signer.public_key()}; }
    std::string key_hex() const { return signer.public_hex(); }
    std::string list_url() const;

    TempDir dir;
    std::filesystem::path www;
    std::filesystem::path program; // the program folder, "Movara"
    HttpServer server;
    SigningKey signer;
};

} // namespace movara::test
