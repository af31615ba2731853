/*
 * Reads whole files under a size limit, replaces text files in one step, and offers small
 * file-system and UTF-8 checks. Failures come back as an empty optional, false or a count, with a
 * message where the caller passed a string for it. A write goes to a temporary file beside the
 * target, is flushed, then renamed over it, so a reader of the path sees either the old text or
 * the new. Temporaries left by an interrupted write can be found again by their name prefix.
 */
#include "engine/core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace qv {

namespace {

// Takes the error code by value, since building the message could itself change errno. Either
// output may be null.
void set_error(std::string* error, int* error_number, const std::string& what, const std::string& path, int err) {
  if (error) *error = what + " '" + path + "': " + std::strerror(err);
  if (error_number) *error_number = err;
}

std::string folder_of(const std::string& path) {
  std::filesystem::path p(path);
  std::string parent = p.parent_path().string();
  // A bare name such as "save.json" has no parent path; "." keeps the joined path relative instead
  // of turning it into "/...".
  return parent.empty() ? std::string(".") : parent;
}

}  // namespace

namespace {

template <typename Buffer>
std::optional<Buffer> read_whole_file(const std::string& path, std::string* error, size_t max_bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    set_error(error, nullptr, "cannot open", path, errno);
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // st starts zeroed, so after a failed fstat the directory test is false and errno is used.
    int err = S_ISDIR(st.st_mode) ? EISDIR : (errno ? errno : EINVAL);
    ::close(fd);
    set_error(error, nullptr, "cannot read", path, err);
    return std::nullopt;
  }
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (uint64_t(st.st_size) > max_bytes) {
    ::close(fd);
    if (error)
      *error = "'" + path + "' is " + std::to_string(st.st_size) + " bytes, more than the limit of " +
               std::to_string(max_bytes) + " bytes";
    return std::nullopt;
  }
  // Parentheses matter: braces would make a two-element list of the size and 0.
  Buffer out(size_t(st.st_size), 0);
  size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::read(fd, reinterpret_cast<char*>(out.data()) + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the file shrank after fstat; the size check below then reports the short read.
    // Bytes added after fstat are not read.
    if (n <= 0) break;
    done += size_t(n);
  }
  ::close(fd);
  if (done != out.size()) {
    if (error) *error = "read " + std::to_string(done) + " of " + std::to_string(out.size()) + " bytes of '" + path + "'";
    return std::nullopt;
  }
  return out;
}

constexpr const char* kTempMarker = ".tmp";

/// The prefix every temporary file for `path` starts with, inside the same folder.
std::string temp_prefix(const std::string& path) {
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "." + std::string&&.
  std::string prefix = ".";
  prefix += std::filesystem::path(path).filename().string();
  prefix += kTempMarker;
  return prefix;
}

std::string random_suffix() {
  uint64_t bits = 0;
  // getentropy never blocks once the system is booted; the counter keeps names apart regardless.
  if (::getentropy(&bits, sizeof(bits)) != 0) bits = uint64_t(::time(nullptr)) * 0x9E3779B97F4A7C15ull;
  static std::atomic<uint64_t> counter{0};
  // The multiplier is odd, so different counts give different products modulo 2^64. Two calls in
  // the same second that both fall back to the clock therefore still get different suffixes.
  bits ^= counter.fetch_add(1) * 0xBF58476D1CE4E5B9ull;
  // Sixteen hex digits and the terminating zero.
  char text[17];
  std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(bits));
  return text;
}

}  // namespace

std::optional<std::string> read_text_file(const std::string& path, std::string* error, size_t max_bytes) {
  return read_whole_file<std::string>(path, error, max_bytes);
}

std::optional<std::vector<uint8_t>> read_binary_file(const std::string& path, std::string* error, size_t max_bytes) {
  return read_whole_file<std::vector<uint8_t>>(path, error, max_bytes);
}

bool write_text_file_atomic(const std::string& path, const std::string& text, std::string* error, int* error_number) {
  if (path.empty() || path.back() == '/') {
    set_error(error, error_number, "cannot write", path, EISDIR);
    return false;
  }
  std::string temp;
  int fd = -1;
  // A clash of random names is all but impossible; a few tries cover it without looping forever.
  for (int attempt = 0; attempt < 4 && fd < 0; ++attempt) {
    // The temporary must share the target's folder, because rename cannot move a file across file
    // systems.
    temp = folder_of(path) + "/" + temp_prefix(path) + random_suffix();
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // O_EXCL makes open fail rather than reuse an existing file. Only that clash is worth a new
    // name; other errors would repeat.
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    set_error(error, error_number, "cannot create a temporary file for", path, errno);
    return false;
  }
  auto fail = [&](const char* what) {
    // Saved first, as close and unlink may overwrite errno.
    int err = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    set_error(error, error_number, what, path, err);
    return false;
  };
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("cannot write");
    // A write may be partial: if 4 of 10 bytes go out, the next pass sends the remaining 6 from
    // offset 4.
    done += size_t(n);
  }
  // Must come before the rename, or a crash could leave the final name on data that never reached
  // the disk.
  if (::fsync(fd) != 0) return fail("cannot flush");
  // Handled apart from fail, which would close the descriptor a second time.
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    set_error(error, error_number, "cannot close", path, err);
    return false;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    set_error(error, error_number, "cannot replace", path, err);
    return false;
  }
  // Make the rename itself durable.
  int dir = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Best effort: the new file is already in place, so a failure here does not change the result.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

// Call it only when no write to the same path is under way, since that write's temporary matches
// too. A folder that cannot be opened gives 0.
int remove_stale_temporary_files(const std::string& path) {
  std::error_code ec;
  const std::string prefix = temp_prefix(path);
  int removed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder_of(path), ec)) {
    std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0 || !entry.is_regular_file(ec)) continue;
    if (::unlink(entry.path().c_str()) == 0) ++removed;
  }
  return removed;
}

bool make_directories(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // Asks for the end state, because create_directories returns false when the folder already
  // existed.
  return std::filesystem::is_directory(path, ec);
}

bool file_exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

bool remove_file(const std::string& path) {
  if (::unlink(path.c_str()) == 0) return true;
  // A file that was already missing counts as removed.
  return errno == ENOENT;
}

bool is_valid_utf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      // A continuation byte (0x80 to 0xBF) or 0xF8 and above cannot start a character.
      return false;
    }
    // Keeps the loop below from reading past the end when the last character is cut short.
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 0xE9.
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, surrogates and values past the Unicode range. C0 80 decodes to 0,
    // below the two-byte minimum of 0x80; ED A0 80 gives the surrogate 0xD800.
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

}  // namespace qv
