/*
 * Builds the byte messages that update signatures cover and checks Ed25519 signatures over them
 * against a set of public keys. Signing and checking have to use the same message functions, since
 * a difference of one byte makes a signature fail. A file enters its message through its SHA-256
 * digest, together with its place and version. The functions that hash or verify start libsodium
 * themselves and report a failed start as a missing digest or a refused signature.
 */
#include "update/signature.h"

#include "base/ascii_text.h"

#include <sodium.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace movara {

namespace {
// The vendor's update signing keys. Their secret halves never enter this repository;
// scripts/sign-update signs a release with one kept elsewhere.
constexpr std::string_view kVendorKeysHex[] = {
    "d330d42ace13b4b12383f2165730bc923cffc682081627dc3b46bf19c6d662a1",
};

// The zero byte marks where the tag ends. With differing tags, a signature made for a list cannot
// pass as one for a file.
std::string tagged(std::string_view tag) {
    std::string message(tag);
    message += '\0';
    return message;
}
} // namespace

// Accepts exactly two hex digits per key byte and nothing else, not even surrounding spaces. "d3"
// becomes 13 * 16 + 3 = 211.
std::optional<PublicKey> parse_public_key(std::string_view hex) {
    PublicKey key{};
    if (hex.size() != key.size() * 2) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < key.size(); ++i) {
        const int high = hex_digit_value(hex[2 * i]);
        const int low = hex_digit_value(hex[2 * i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        key[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return key;
}

// The reverse of parse_public_key, in lower case: 211 gives 211 >> 4 = 13, "d", and 211 & 15 = 3,
// "3".
std::string public_key_hex(const PublicKey& key) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : key) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

std::vector<PublicKey> vendor_public_keys() {
    std::vector<PublicKey> keys;
    for (std::string_view hex : kVendorKeysHex) {
        // Dereferenced without a test, so each built-in string must be a full-length hex key.
        keys.push_back(*parse_public_key(hex));
    }
    return keys;
}

// In builds with the test seams a valid key from the settings replaces the vendor's keys
// altogether; a missing or malformed one falls back to them. Other builds ignore the settings.
std::vector<PublicKey> update_public_keys([[maybe_unused]] const Settings& settings) {
#if defined(MOVARA_TEST_SEAMS) && MOVARA_TEST_SEAMS
    if (const auto key = parse_public_key(settings.text(keys::UpdateKey))) {
        return {*key};
    }
#endif
    return vendor_public_keys();
}

std::string list_signature_message(std::string_view list) {
    std::string message = tagged(kListSignatureTag);
    message += list;
    return message;
}

// The zero bytes keep the fields apart: without them "a" + "bc" and "ab" + "c" would give the same
// message. The digest has a fixed size and comes last, so it needs no mark.
std::string file_signature_message(std::string_view relative, std::string_view version,
                                   const Sha256& digest) {
    std::string message = tagged(kFileSignatureTag);
    message += relative;
    message += '\0';
    message += version;
    message += '\0';
    message.append(reinterpret_cast<const char*>(digest.data()), digest.size());
    return message;
}

std::optional<Sha256> file_sha256(const std::string& path) {
    if (sodium_init() < 0) {
        return std::nullopt;
    }
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat st {};
    if (fd < 0) {
        return std::nullopt;
    }
    // Checks the opened descriptor rather than the path, so the file tested is the one then read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    unsigned char block[65536];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        // A read interrupted by a signal is repeated; other errors give no digest, so a partly
        // read file never yields one.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        crypto_hash_sha256_update(&state, block, static_cast<unsigned long long>(got));
    }
    ::close(fd);
    Sha256 digest{};
    crypto_hash_sha256_final(&state, digest.data());
    return digest;
}

bool verify_signature(std::string_view message, std::string_view signature,
                      const std::vector<PublicKey>& keys) {
    // libsodium is given no signature length and reads crypto_sign_BYTES bytes, so a shorter text
    // must be turned away first.
    if (signature.size() != crypto_sign_BYTES || sodium_init() < 0) {
        return false;
    }
    // One matching key is enough; with an empty list every signature is refused.
    for (const PublicKey& key : keys) {
        if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                        reinterpret_cast<const unsigned char*>(message.data()),
                                        message.size(), key.data()) == 0) {
            return true;
        }
    }
    return false;
}

bool verify_file_signature(const std::string& path, std::string_view relative,
                           std::string_view version, std::string_view signature,
                           const std::vector<PublicKey>& keys) {
    // Tested here as well to avoid hashing a whole file for a signature that cannot be valid.
    if (signature.size() != crypto_sign_BYTES) {
        return false;
    }
    const std::optional<Sha256> digest = file_sha256(path);
    return digest &&
           verify_signature(file_signature_message(relative, version, *digest), signature, keys);
}

} // namespace movara
