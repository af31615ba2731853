#pragma once
// One mpg123 handle as every MP3 reader here wants it: quiet, and decoding to signed 16-bit
// samples at whatever rate and channel count the file has.

#include <mpg123.h>

#include <mutex>
#include <string>

namespace qv {

/// A new handle, or null with `error` set; the caller deletes it with mpg123_delete.
inline mpg123_handle* new_mpg123_decoder(std::string& error) {
  static std::once_flag library_ready;
  std::call_once(library_ready, [] { mpg123_init(); });
  int err = MPG123_OK;
  mpg123_handle* mh = mpg123_new(nullptr, &err);
  if (!mh) {
    error = std::string("cannot start the MP3 decoder: ") + mpg123_plain_strerror(err);
    return nullptr;
  }
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  mpg123_format_none(mh);
  const long* rates = nullptr;
  size_t rate_count = 0;
  mpg123_rates(&rates, &rate_count);
  for (size_t i = 0; i < rate_count; ++i) mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  return mh;
}

}  // namespace qv
