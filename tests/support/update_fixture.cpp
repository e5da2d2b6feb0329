/*
 * Prepares a scratch site for update tests: a web folder behind an HTTP server and a program
 * folder, both in one temporary folder, plus a fresh key pair. Publishing writes a file and, on
 * request, its detached signature beside it. The snapshot turns a folder tree into a map, so that
 * two calls can be compared.
 */
#include "support/update_fixture.h"

#include <sodium.h>

#include <stdexcept>

namespace movara::test {

namespace fs = std::filesystem;

std::map<std::string, std::string> folder_snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string relative = entry.path().lexically_relative(dir).string();
        // Links are tested first because is_directory follows them: a link to a folder would
        // otherwise be recorded as a folder.
        if (entry.is_symlink()) {
            files[relative] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            files[relative] = "<folder>";
        } else {
            // A file holding x with mode 0644 gives "x mode 420": the permission bits are written
            // in decimal.
            files[relative] = read_file(entry.path()) + " mode " +
                              std::to_string(static_cast<int>(entry.status().permissions()));
        }
    }
    return files;
}

namespace {
fs::path make_folder(const fs::path& path) {
    fs::create_directories(path);
    return path;
}
} // namespace

// Members are built in declaration order, so dir exists before the folders inside it, and www
// before the server receives it.
UpdateSite::UpdateSite()
    : www(make_folder(dir / "www")), program(make_folder(dir / "Movara")), server(www) {
    if (sodium_init() < 0 || crypto_sign_keypair(public_key_.data(), secret_key_.data()) != 0) {
        throw std::runtime_error("cannot make a signing key");
    }
}

std::string UpdateSite::sign(const std::string& content) const {
    std::string signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(content.data()), content.size(),
                         secret_key_.data());
    return signature;
}

std::string UpdateSite::key_hex() const {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : public_key_) {
        // High half first: 0x2f becomes 2f.
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

void UpdateSite::publish(const std::string& path, const std::string& content, bool signed_by_key) {
    fs::create_directories((www / path).parent_path());
    write_file(www / path, content);
    if (signed_by_key) {
        write_file(www / (path + ".sig"), sign(content));
    }
}

void UpdateSite::publish_signed_as(const std::string& path, const std::string& content,
                                   const std::string& signed_content) {
    // Published unsigned first; the signature then covers the other text, so it fails to match
    // content whenever the two differ.
    publish(path, content, false);
    write_file(www / (path + ".sig"), sign(signed_content));
}

} // namespace movara::test
