#pragma once
// Every downloaded update file is checked against a detached Ed25519 signature (the
// 64 bytes of libsodium's crypto_sign_detached over the whole file) published at the
// file's URL + ".sig", with the vendor's public key built into the program. The
// setting "UpdateKey" (section "Links") replaces the key: 64 hexadecimal digits; a
// value that does not read as a key leaves the built-in one in force.

#include "base/settings.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace movara {

using PublicKey = std::array<unsigned char, 32>;

inline constexpr const char* kSignatureSuffix = ".sig";

// The vendor's key, built in.
PublicKey vendor_public_key();

// 64 hexadecimal digits (either case) as a key.
std::optional<PublicKey> parse_public_key(std::string_view hex);

// The key update files are checked against.
PublicKey update_public_key(const Settings& settings);

// Whether `signature` (64 bytes) is the key's signature of the whole file `path`.
// False for an unreadable file or a signature of another size.
bool verify_file_signature(const std::string& path, std::string_view signature,
                           const PublicKey& key);

} // namespace movara
