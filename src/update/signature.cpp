/*
 * Checks a file against a detached signature with libsodium. A hexadecimal key from the settings
 * is parsed first, and the built-in key steps in when parsing fails. verify_file_signature() then
 * maps the file and hands mapping, signature and key to the library. A failure before that call
 * gives false, the same answer as a mismatch.
 */
#include "update/signature.h"

#include "base/ascii_text.h"

#include <sodium.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace movara {

namespace {
// The vendor's update signing key. Its secret half never enters this repository.
constexpr std::string_view kVendorKeyHex =
    "d330d42ace13b4b12383f2165730bc923cffc682081627dc3b46bf19c6d662a1";

// The file's bytes, mapped read-only for as long as the view lives.
class MappedFile {
public:
    explicit MappedFile(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        // An early return leaves `ok_` false, while a descriptor already opened stays in `fd_` for
        // the destructor to close.
        if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            return;
        }
        size_ = static_cast<std::size_t>(st.st_size);
        ok_ = true;
        // mmap() rejects a length of zero, so an empty file counts as readable but is not mapped;
        // data() then supplies a valid pointer to go with size 0.
        if (size_ > 0) {
            data_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
            ok_ = data_ != MAP_FAILED;
        }
    }
    ~MappedFile() {
        if (data_ != nullptr && data_ != MAP_FAILED) {
            ::munmap(data_, size_);
        }
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool ok() const { return ok_; }
    const unsigned char* data() const {
        static const unsigned char empty = 0;
        return size_ > 0 ? static_cast<const unsigned char*>(data_) : &empty;
    }
    std::size_t size() const { return size_; }

private:
    int fd_ = -1;
    void* data_ = nullptr;
    std::size_t size_ = 0;
    bool ok_ = false;
};

} // namespace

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
        // The first digit is the high half: "3f" gives 3 * 16 + 15 = 63.
        key[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return key;
}

PublicKey vendor_public_key() {
    // Dereferenced without a test, so the constant must stay at 64 hexadecimal digits.
    return *parse_public_key(kVendorKeyHex);
}

PublicKey update_public_key(const Settings& settings) {
    return parse_public_key(settings.text(keys::UpdateKey)).value_or(vendor_public_key());
}

bool verify_file_signature(const std::string& path, std::string_view signature,
                           const PublicKey& key) {
    // The library reads 64 signature bytes without being told a length, so the size is tested
    // first. sodium_init() may be called repeatedly; only a negative result is a failure.
    if (signature.size() != crypto_sign_BYTES || sodium_init() < 0) {
        return false;
    }
    const MappedFile file(path);
    if (!file.ok()) {
        return false;
    }
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       file.data(), file.size(), key.data()) == 0;
}

} // namespace movara
