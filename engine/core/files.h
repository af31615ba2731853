#pragma once
/// Plain file access for data and saves: whole-file UTF-8 text reads, atomic replacement,
/// folders. Every function is safe to call from any thread (no shared state).

#include <optional>
#include <string>
#include <string_view>

namespace qv {

/// The whole file as bytes; nullopt (with `error` set) when it cannot be opened or fully read.
std::optional<std::string> read_text_file(const std::string& path, std::string* error = nullptr);

/// Replaces `path` with `text`: writes a temporary file in the same folder, flushes it to disk and
/// renames it over the old one, so a failure at any point leaves the old file untouched and no
/// partial file behind. `error_number` receives the failing call's errno.
bool write_text_file_atomic(const std::string& path, const std::string& text, std::string* error = nullptr,
                            int* error_number = nullptr);

/// Creates the folder and its missing parents; true when it exists afterwards.
bool make_directories(const std::string& path);
/// Whether a regular file exists at the path.
bool file_exists(const std::string& path);
/// Deletes a file; true when no file is left at the path.
bool remove_file(const std::string& path);
/// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

}  // namespace qv
