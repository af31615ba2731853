#pragma once
/// Plain file access for data and saves: whole-file UTF-8 text reads, atomic replacement,
/// folders. Every function is safe to call from any thread (no shared state).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

/// Largest file read_text_file takes when the caller names no limit of its own.
inline constexpr size_t kDefaultMaxFileBytes = size_t(16) << 20;

/// The whole file as bytes; nullopt (with `error` set) when it cannot be opened or fully read, or
/// is larger than `max_bytes` (checked before any memory is taken).
std::optional<std::string> read_text_file(const std::string& path, std::string* error = nullptr,
                                          size_t max_bytes = kDefaultMaxFileBytes);
/// The same for binary data.
std::optional<std::vector<uint8_t>> read_binary_file(const std::string& path, std::string* error,
                                                     size_t max_bytes);

/// Replaces `path` with `text`: writes a temporary file in the same folder, flushes it to disk and
/// renames it over the old one, so a failure at any point leaves the old file untouched and no
/// partial file behind. The temporary name is random, so it never depends on the process id.
/// `error_number` receives the failing call's errno, and `error` its text.
bool write_text_file_atomic(const std::string& path, const std::string& text, std::string* error = nullptr,
                            int* error_number = nullptr);

/// Deletes temporary files that write_text_file_atomic left for `path` when a process died
/// mid-write; answers how many it removed.
int remove_stale_temporary_files(const std::string& path);

/// Creates the folder and its missing parents; true when it exists afterwards.
bool make_directories(const std::string& path);
/// Whether a regular file exists at the path.
bool file_exists(const std::string& path);
/// Deletes a file; true when no file is left at the path.
bool remove_file(const std::string& path);
/// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

}  // namespace qv
