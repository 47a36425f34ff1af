// Installing a catalogue as plain SQLite when the update client holds a payload key: deciphering a
// download into a file, checking a file against a manifest, the verified install, and the manifest
// that describes a catalogue file as it is on disk (written after a delta).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vellum_core {

class UpdateCancellation;

// Deciphers the server's enciphered catalogue beside `target` into an owner-only file created
// exclusively ("<target>.<monotonic ns>.dec"), checks it against the manifest's size_bytes and sha256
// and installs it with InstallFileStaged, which promotes only a copy whose hash is the checked one.
// False with "invalid AES-256-CBC key or IV length", "encrypted database file does not exist",
// "manifest file does not exist", "unable to decrypt update file: ...", "manifest verification failed
// after decrypt: ..." or "unable to apply verified update: ..."; no ".dec" file is left and the
// installed catalogue is unchanged. The manifest is not touched. A raised `stop` ends the install's
// wait for the catalogue folder lock, and its staging copy and read-back, as a failure;
// `lockWaited` (the run's earlier waits for that lock) counts against the lock's wait
// (InstallFileStaged). `error` and `stop` may be null.
bool ApplyVerifiedUpdate(const std::filesystem::path& encryptedFile, const std::filesystem::path& manifestFile,
                         const std::filesystem::path& target, const std::vector<uint8_t>& key,
                         const std::vector<uint8_t>& iv, std::string* error,
                         const UpdateCancellation* stop = nullptr, std::chrono::milliseconds lockWaited = {});

// Streams `input` through AES-256-CBC deciphering into `output` (opened without following a link,
// owner-only when new, emptied) in 4096-byte blocks. False with "invalid AES-256-CBC key or IV
// length", "unable to open input file" (followed by ": " and the reason when the input is there but
// is no regular file of at most kMaxCatalogueFileBytes, refused without waiting or reading), "unable
// to read input file: " and the reason, "unable to open output file", "unable to create OpenSSL
// cipher context" or "AES decryption failed"; the output then keeps what was written.
bool DecryptFileToFile(const std::filesystem::path& input, const std::filesystem::path& output,
                       const std::vector<uint8_t>& key, const std::vector<uint8_t>& iv, std::string* error);

// Checks `file` against the manifest's size_bytes, then its sha256. False with the manifest reader's
// text, "unable to read database file size", "database size mismatch" or "database hash mismatch".
bool VerifyDatabaseFile(const std::filesystem::path& manifestPath, const std::filesystem::path& file,
                        std::string* error);

// Writes the manifest of `database` as it is on disk: "version=", "sha256=", "size_bytes=",
// "encrypted=" (1 or 0), "schema=" (the file's user version, 1.0 when unreadable) and, when
// `releaseHash` is not empty, "release_hash=" (the server's sha256 of that version, which the update
// check compares instead of the local file's). The text goes through a temporary file and a rename,
// so a failure leaves an existing manifest whole. False with "database file does not exist", "unable
// to read database file size", "unable to compute database sha256" or "unable to create manifest
// file" (and the system's text).
bool WriteManifest(const std::filesystem::path& database, const std::filesystem::path& manifestPath,
                   const std::string& version, bool encrypted, std::string* error,
                   const std::string& releaseHash = {});

}  // namespace vellum_core
