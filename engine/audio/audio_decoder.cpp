/*
 * Decodes Ogg Vorbis and MP3 files from disk piece by piece into 16-bit interleaved samples behind
 * one interface. AudioDecoder::open picks the class by format, and open_as drops a decoder whose
 * own open failed. Opening fills the shared rate, channel, length and tag fields; read and seek
 * then work on the library handle, which holds the position. The channel count stays fixed after
 * opening, because the caller's buffer size and the frame arithmetic depend on it.
 */
#include "engine/audio/audio_decoder.h"

#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include "engine/audio/mpg123_setup.h"

namespace qv {

namespace {

/// An Ogg Vorbis file read through vorbisfile, which seeks by sample.
class OggVorbisDecoder : public AudioDecoder {
 public:
  ~OggVorbisDecoder() override {
    // ov_clear may run only on a file that ov_fopen accepted, hence the flag set right after that
    // call succeeds.
    if (_open) ov_clear(&_vf);
  }

  bool open(const std::string& file_path, std::string& error) {
    if (ov_fopen(file_path.c_str(), &_vf) != 0) {
      error = "not an Ogg Vorbis file";
      return false;
    }
    _open = true;
    vorbis_info* info = ov_info(&_vf, -1);
    // Without stream info the count stays 0, which callers must reject before read, since read
    // divides by the frame size.
    _channels = info ? info->channels : 0;
    _sample_rate = info ? int(info->rate) : 0;
    ogg_int64_t total = ov_pcm_total(&_vf, -1);
    _declared_frames = total > 0 ? int64_t(total) : 0;
    if (vorbis_comment* vc = ov_comment(&_vf, -1)) {
      for (int i = 0; i < vc->comments; ++i) {
        // Comments carry their own lengths, so the string is built by length. "LOOPSTART=1000"
        // becomes the pair LOOPSTART and 1000; an entry without '=' is skipped.
        std::string entry(vc->user_comments[i], size_t(vc->comment_lengths[i]));
        size_t eq = entry.find('=');
        if (eq != std::string::npos) _tags.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
      }
    }
    return true;
  }

  int64_t read(int16_t* out, int64_t max_frames, std::string& error) override {
    const int frame_bytes = 2 * _channels;
    for (;;) {
      int section = 0;
      long got = ov_read(&_vf, reinterpret_cast<char*>(out), int(max_frames * frame_bytes), 0, 2, 1, &section);
      if (got == OV_HOLE) continue;  // a gap in the data: what follows still plays
      if (got < 0) {
        error = "corrupt Ogg Vorbis data";
        return -1;
      }
      vorbis_info* now = ov_info(&_vf, section);
      // A chained file can start a new stream with another layout. The samples just decoded would
      // then be interleaved differently, so the call fails instead of returning them.
      if (got > 0 && (!now || now->channels != _channels)) {
        error = "Ogg Vorbis file changes its channel layout";
        return -1;
      }
      return got / frame_bytes;
    }
  }

  bool seek(int64_t frame) override { return ov_pcm_seek(&_vf, ogg_int64_t(frame)) == 0; }

 private:
  OggVorbis_File _vf{};
  bool _open = false;
};

/// An MPEG audio file read through mpg123; the file is scanned once at open, so its length is
/// exact and seeks land on the sample.
class Mp3Decoder : public AudioDecoder {
 public:
  ~Mp3Decoder() override {
    if (_mh) mpg123_delete(_mh);
  }

  bool open(const std::string& file_path, std::string& error) {
    _mh = new_mpg123_decoder(error);
    if (!_mh) return false;
    long rate = 0;
    int encoding = 0;
    if (mpg123_open(_mh, file_path.c_str()) != MPG123_OK || mpg123_scan(_mh) != MPG123_OK ||
        mpg123_getformat(_mh, &rate, &_channels, &encoding) != MPG123_OK) {
      error = "not an MP3 file (no audio frames found)";
      return false;
    }
    _sample_rate = int(rate);
    off_t length = mpg123_length(_mh);
    _declared_frames = length > 0 ? int64_t(length) : 0;
    mpg123_id3v1* v1 = nullptr;
    mpg123_id3v2* v2 = nullptr;
    // Only ID3v2 user texts become tags. Both strings are checked for null before being copied out
    // of memory the handle owns.
    if ((mpg123_meta_check(_mh) & MPG123_ID3) && mpg123_id3(_mh, &v1, &v2) == MPG123_OK && v2) {
      for (size_t i = 0; i < v2->extras; ++i) {
        const mpg123_text& t = v2->extra[i];
        if (t.description.p && t.text.p) _tags.emplace_back(t.description.p, t.text.p);
      }
    }
    return true;
  }

  int64_t read(int16_t* out, int64_t max_frames, std::string& error) override {
    const size_t frame_bytes = size_t(2 * _channels);
    for (;;) {
      size_t done = 0;
      int rc = mpg123_read(_mh, reinterpret_cast<unsigned char*>(out), size_t(max_frames) * frame_bytes, &done);
      if (rc == MPG123_NEW_FORMAT) {
        long rate = 0;
        int channels = 0, encoding = 0;
        mpg123_getformat(_mh, &rate, &channels, &encoding);
        if (channels != _channels) {
          error = "MP3 file changes its channel layout";
          return -1;
        }
      }
      // Decoded frames are handed over before the result code is judged, so an error that arrives
      // together with data does not discard that data. A format notice without data goes round the
      // loop again.
      if (done > 0) return int64_t(done / frame_bytes);
      if (rc == MPG123_DONE) return 0;
      if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) {
        error = std::string("corrupt MP3 data: ") + mpg123_strerror(_mh);
        return -1;
      }
    }
  }

  bool seek(int64_t frame) override { return mpg123_seek(_mh, off_t(frame), SEEK_SET) >= 0; }

 private:
  mpg123_handle* _mh = nullptr;
};

template <typename Decoder>
std::unique_ptr<AudioDecoder> open_as(const std::string& file_path, std::string& error) {
  auto decoder = std::make_unique<Decoder>();
  // On failure the unique_ptr destroys the half-opened decoder, whose destructor releases whatever
  // handle it got.
  if (!decoder->open(file_path, error)) return nullptr;
  return decoder;
}

}  // namespace

std::unique_ptr<AudioDecoder> AudioDecoder::open(const std::string& file_path, AudioFileFormat format,
                                                 std::string& error) {
  switch (format) {
    case AudioFileFormat::OGG_VORBIS: return open_as<OggVorbisDecoder>(file_path, error);
    case AudioFileFormat::MP3: return open_as<Mp3Decoder>(file_path, error);
  }
  return nullptr;
}

}  // namespace qv
