/*
 * Publishes signed update files on a local web server and takes folder snapshots to compare.
 * UpdateSite joins the parts: its publish methods write below www, which its server serves, and
 * signatures from its own SigningKey go beside the files. That key is new for each site, so
 * whatever checks the signatures must be given key() or key_hex().
 */
#include "support/update_fixture.h"

#include "update/update_list.h"

#include <sodium.h>

#include <stdexcept>

namespace movara::test {

namespace fs = std::filesystem;

std::map<std::string, std::string> folder_snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string relative = entry.path().lexically_relative(dir).string();
        // Links are tested first because is_directory follows them and would record a link to a
        // folder as a folder.
        if (entry.is_symlink()) {
            files[relative] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            files[relative] = "<folder>";
        } else {
            // The mode is written in decimal, 0644 as 420, so a change of permissions alone shows
            // up too.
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

SigningKey::SigningKey() {
    // sodium_init returns 1 when it has already run, so only a negative value is a failure and
    // further keys can be made.
    if (sodium_init() < 0 || crypto_sign_keypair(public_.data(), secret_.data()) != 0) {
        throw std::runtime_error("cannot make a signing key");
    }
}

std::string SigningKey::secret() const {
    return std::string(reinterpret_cast<const char*>(secret_.data()), secret_.size());
}

std::string SigningKey::sign(const std::string& message) const {
    std::string signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         secret_.data());
    return signature;
}

std::string SigningKey::sign_file(const std::string& content, const std::string& relative,
                                  const std::string& version) const {
    Sha256 digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(content.data()),
                       content.size());
    return sign(file_signature_message(relative, version, digest));
}

std::string SigningKey::sign_list(const std::string& list) const {
    return sign(list_signature_message(list));
}

// Members are built in the header's order, so www exists before the server starts on it; on
// destruction the server ends before dir is removed.
UpdateSite::UpdateSite()
    : www(make_folder(dir / "www")), program(make_folder(dir / "Movara")), server(www) {}

std::string UpdateSite::list_url() const {
    return update_list_url(server.base());
}

void UpdateSite::publish(const std::string& path, const std::string& content) {
    fs::create_directories((www / path).parent_path());
    write_file(www / path, content);
}

void UpdateSite::publish_file(const std::string& path, const std::string& content,
                              const std::string& relative, const std::string& version) {
    publish(path, content);
    write_file(www / (path + kSignatureSuffix), signer.sign_file(content, relative, version));
}

void UpdateSite::publish_list(const std::string& text) {
    // The first character is dropped because a path with a leading slash would replace www when
    // joined to it.
    const std::string path = std::string(kUpdateListPath).substr(1);
    publish(path, text);
    write_file(www / (path + kSignatureSuffix), signer.sign_list(text));
}

} // namespace movara::test
