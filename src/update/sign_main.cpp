// movara-sign: signs a release for the update server. Never shipped in the program
// folder; scripts/sign-update builds and runs it.
//
//   movara-sign keygen SECRET_KEY_FILE   makes a key pair; the secret half goes to the
//                                        file (mode 0600, never overwritten), the
//                                        public half is printed for the built-in list
//   movara-sign sign SECRET_KEY_FILE SITE_FOLDER
//                                        signs SITE_FOLDER/update/movara/up.txt and
//                                        every file it offers, each found in
//                                        SITE_FOLDER under its URL's path; writes each
//                                        signature beside its file with ".sig"

#include "update/signature.h"
#include "update/update_files.h"
#include "update/update_list.h"

#include <sodium.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace movara;

namespace {

// Returns 1 so that callers can write `return fail(...)` and pass it on as the exit status; wrong
// usage exits with 2 instead.
int fail(const std::string& message) {
    std::fprintf(stderr, "movara-sign: %s\n", message.c_str());
    return 1;
}

// Reads the bytes unchanged, which matters because signatures are made over them. An empty file
// counts as read and gives an empty text.
bool read_whole(const fs::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return static_cast<bool>(in) || in.eof();
}

bool write_whole(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushed before the state is tested, so that an error in writing out buffered data, such as a
    // full disk, is still reported.
    out.flush();
    return static_cast<bool>(out);
}

// "https://host:port/a/b" -> "a/b"; nothing for an address without a path.
std::string url_path(const std::string& url) {
    const std::size_t scheme = url.find("://");
    const std::size_t slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return slash == std::string::npos ? std::string() : url.substr(slash + 1);
}

// `secret` must point to crypto_sign_SECRETKEYBYTES bytes. The result is the raw signature of
// crypto_sign_BYTES, the one length verify_signature accepts; that fixed length is why none is
// asked for here.
std::string sign(const std::string& message, const unsigned char* secret) {
    std::string signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         secret);
    return signature;
}

int keygen(const fs::path& key_file) {
    PublicKey public_key{};
    unsigned char secret[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(public_key.data(), secret);
    // O_EXCL makes the open fail when the name exists, so an earlier key cannot be overwritten.
    // Giving the mode at creation leaves no moment at which others could open the file.
    const int fd = ::open(key_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return fail("cannot create " + key_file.string() + " (it must not exist yet)");
    }
    // A partial write counts as a failure, since a shortened key would be refused by sign_release.
    const bool written = ::write(fd, secret, sizeof secret) == static_cast<ssize_t>(sizeof secret);
    sodium_memzero(secret, sizeof secret);
    // close() is tested first so that it runs even after a failed write, and because some file
    // systems report write errors only there.
    if (::close(fd) != 0 || !written) {
        return fail("cannot write " + key_file.string());
    }
    std::printf("%s\n", public_key_hex(public_key).c_str());
    return 0;
}

// Signs the offered files first and the list last, so the list gets its new signature only once
// every file has one. The first failure ends the run; signatures already written stay.
int sign_release(const fs::path& key_file, const fs::path& site) {
    std::string secret;
    struct stat st {};
    if (::stat(key_file.c_str(), &st) != 0 || !read_whole(key_file, secret) ||
        secret.size() != crypto_sign_SECRETKEYBYTES) {
        return fail(key_file.string() + " is not a secret key made by movara-sign keygen");
    }
    // 077 selects the permissions of group and others: 0640 leaves 040 and warns, 0600 leaves 0.
    // Signing goes on either way.
    if ((st.st_mode & 077) != 0) {
        std::fprintf(stderr, "movara-sign: warning: %s can be read by others\n", key_file.c_str());
    }
    const auto* secret_bytes = reinterpret_cast<const unsigned char*>(secret.data());
    PublicKey public_key{};
    // The public half is derived from the secret one, so the key file alone is enough to compare
    // with the built-in keys. A key that is not among them only causes a warning.
    crypto_sign_ed25519_sk_to_pk(public_key.data(), secret_bytes);
    bool built_in = false;
    for (const PublicKey& key : vendor_public_keys()) {
        built_in = built_in || key == public_key;
    }
    if (!built_in) {
        std::fprintf(stderr,
                     "movara-sign: warning: the key %s is not built into this Movara; "
                     "released programs will refuse this update\n",
                     public_key_hex(public_key).c_str());
    }

    // The first character, the leading slash, is dropped because joining an absolute path with `/`
    // would discard `site`.
    const fs::path list_path = site / std::string(kUpdateListPath).substr(1);
    std::string list;
    if (!read_whole(list_path, list)) {
        return fail("cannot read the update list " + list_path.string());
    }
    UpdateOffer offer;
    try {
        offer = parse_update_list(list, 0);
    } catch (const UpdateListError& e) {
        return fail(list_path.string() + ": " + e.what());
    }
    if (offer.newest <= 0) {
        return fail(list_path.string() + ": line 1 is not a version (digits and one \".\")");
    }
    for (const UpdateEntry& entry : offer.entries) {
        // This is the file's place in the program folder, which goes into the signature; where it
        // lies in the site folder comes from the URL below.
        const std::optional<std::string> relative =
            target_relative_path(entry.folder_line, entry.url);
        if (!relative) {
            return fail(entry.url + ": its place lies outside the program folder");
        }
        const std::string local_name = url_path(entry.url);
        if (local_name.empty()) {
            return fail(entry.url + ": no path to look the file up by");
        }
        const fs::path local = site / local_name;
        // file_sha256 refuses symbolic links and anything but regular files, so such an entry in
        // the site folder also ends here.
        const std::optional<Sha256> digest = file_sha256(local.string());
        if (!digest) {
            return fail("cannot read " + local.string());
        }
        // The version is part of the message, so an unchanged file still needs a new signature
        // when the list's version changes.
        const std::string signature =
            sign(file_signature_message(*relative, offer.version, *digest), secret_bytes);
        if (!write_whole(local.string() + kSignatureSuffix, signature)) {
            return fail("cannot write " + local.string() + kSignatureSuffix);
        }
        std::printf("signed %s for %s in %s\n", local.c_str(), relative->c_str(),
                    offer.version.c_str());
    }
    // Signs the bytes as read, not the parsed offer. Any later edit of the list, even of a line
    // ending, calls for signing again.
    if (!write_whole(list_path.string() + kSignatureSuffix,
                     sign(list_signature_message(list), secret_bytes))) {
        return fail("cannot write " + list_path.string() + kSignatureSuffix);
    }
    sodium_memzero(secret.data(), secret.size());
    std::printf("signed %s (version %s)\n", list_path.c_str(), offer.version.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // sodium_init() returns 1 when it has already run, so only a negative result is a failure, and
    // the later call in file_sha256 does no harm.
    if (sodium_init() < 0) {
        return fail("libsodium cannot start");
    }
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "keygen" && argc == 3) {
        return keygen(argv[2]);
    }
    if (command == "sign" && argc == 4) {
        return sign_release(argv[2], argv[3]);
    }
    std::fprintf(stderr, "usage: movara-sign keygen SECRET_KEY_FILE\n"
                         "       movara-sign sign SECRET_KEY_FILE SITE_FOLDER\n");
    return 2;
}
