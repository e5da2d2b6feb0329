#pragma once
// What an update is trusted by: Ed25519 detached signatures (libsodium's
// crypto_sign_detached, 64 bytes) published at an address + ".sig", checked against
// the vendor's keys built into the program.
//
// Two things are signed, each as a message of its own that starts with a fixed tag, so
// that no signature of one kind passes as the other:
//   the update list   kListSignatureTag, a NUL, then the list's bytes exactly as served
//   each update file  kFileSignatureTag, a NUL, the file's place below the program
//                     folder ("data/Help.html"), a NUL, the list's version text
//                     (line 1, "2.1"), a NUL, then the 32 bytes of the file's SHA-256
// So a file signed for one place or one version fails at any other, and a list is
// trusted whole or not at all.
//
// Only the test build (MOVARA_TEST_SEAMS) reads the setting "UpdateKey" (section
// "Links", 64 hexadecimal digits), which then replaces the built-in keys; a release
// build ignores it.

#include "base/settings.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace movara {

using PublicKey = std::array<unsigned char, 32>;
using Sha256 = std::array<unsigned char, 32>;

inline constexpr const char* kSignatureSuffix = ".sig";
inline constexpr std::string_view kListSignatureTag = "Movara update list v1";
inline constexpr std::string_view kFileSignatureTag = "Movara update file v1";

// The vendor's keys, built in: the current one first, then any still honoured while a
// new one takes over.
std::vector<PublicKey> vendor_public_keys();

// 64 hexadecimal digits (either case) as a key.
std::optional<PublicKey> parse_public_key(std::string_view hex);
std::string public_key_hex(const PublicKey& key);

// The keys the update is checked against.
std::vector<PublicKey> update_public_keys(const Settings& settings);

// The messages that are signed.
std::string list_signature_message(std::string_view list);
std::string file_signature_message(std::string_view relative, std::string_view version,
                                   const Sha256& digest);

// The SHA-256 of the file at `path`, read in blocks; nothing when it cannot be read or
// is not a plain file.
std::optional<Sha256> file_sha256(const std::string& path);

// Whether `signature` (64 bytes) is a signature of `message` by one of `keys`.
bool verify_signature(std::string_view message, std::string_view signature,
                      const std::vector<PublicKey>& keys);

// Whether `signature` signs the file `path` for its place `relative` in an update to
// `version`. False for an unreadable file or a signature of another size.
bool verify_file_signature(const std::string& path, std::string_view relative,
                           std::string_view version, std::string_view signature,
                           const std::vector<PublicKey>& keys);

} // namespace movara
