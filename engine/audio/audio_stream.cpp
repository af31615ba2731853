/*
 * Turns sound files into AudioStream resources, which hold either fully decoded samples or a
 * record of a file to stream from. The loaders registered at the end decode .wav whole and open
 * .ogg and .mp3 as streamed files, while decode_ogg_vorbis and decode_mp3 produce whole samples
 * from memory. These paths share the layout check, the sample limit and, for the compressed
 * formats, the loop tag handling. encode_wav writes samples back out in a form decode_wav reads,
 * loop included.
 */
#include "engine/audio/audio_stream.h"

#include <mpg123.h>
#include <sys/stat.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cerrno>
#include <optional>

#include "engine/audio/mpg123_setup.h"
#include "engine/core/class_registry.h"
#include "engine/core/files.h"

namespace qv {

QV_REGISTER_CLASS(AudioStream) {
  c.property("loop", &AudioStream::loop);
  c.property("loop_begin", &AudioStream::loop_begin);
  c.property("loop_end", &AudioStream::loop_end);
}
QV_REGISTER_CLASS(AudioStreamWAV) {}
QV_REGISTER_CLASS(AudioStreamOggVorbis) {}
QV_REGISTER_CLASS(AudioStreamMP3) {}

int64_t AudioStream::get_frame_count() const {
  // Decoded samples take precedence over a streamed file; with neither, the stream reports zero
  // frames. The rate and channel getters choose the same way.
  if (_pcm) return _pcm->frame_count();
  return _streamed ? _streamed->frames : 0;
}

int AudioStream::get_sample_rate() const {
  if (_pcm) return _pcm->sample_rate;
  return _streamed ? _streamed->sample_rate : 0;
}

int AudioStream::get_channels() const {
  if (_pcm) return _pcm->channels;
  return _streamed ? _streamed->channels : 0;
}

double AudioStream::get_length() const {
  const int rate = get_sample_rate();
  // An empty stream has rate 0 and gets length 0 instead of a division by zero.
  return rate > 0 ? double(get_frame_count()) / rate : 0.0;
}

// Yields a half-open range that lies inside the sound whatever the loop fields hold. For 1000
// frames, loop_end 0 or 5000 gives end 1000, and loop_begin 1500 is pulled back to 999, so at
// least one frame loops. An empty sound gives 0 and 0.
void AudioStream::get_loop_region(int64_t& begin, int64_t& end) const {
  int64_t frames = get_frame_count();
  end = loop_end > 0 ? std::min(loop_end, frames) : frames;
  begin = std::clamp<int64_t>(loop_begin, 0, std::max<int64_t>(end - 1, 0));
}

std::shared_ptr<Resource> AudioStream::duplicate() const {
  auto copy = std::dynamic_pointer_cast<AudioStream>(Resource::duplicate());
  if (copy) {
    // The samples and the file record are not registered properties, so they are handed over
    // explicitly. Both streams then point to the same audio data.
    copy->set_pcm(_pcm);
    copy->set_streamed_file(_streamed);
  }
  return copy;
}

std::shared_ptr<AudioStreamWAV> AudioStreamWAV::from_pcm(AudioPCM pcm) {
  auto stream = std::make_shared<AudioStreamWAV>();
  stream->set_pcm(std::make_shared<AudioPCM>(std::move(pcm)));
  return stream;
}

namespace {

// Assembles little-endian values byte by byte, which works at any alignment and on any host: bytes
// 44 AC (hex) give 0xAC44, or 44100.
uint16_t read_u16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t read_u32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

// Start and length are each at most 2^40, so their sum is at most 2^41 and fits easily in 64 bits.
constexpr long long kMaxLoopTagFrame = 1LL << 40;

// Reads a LOOPSTART / LOOPLENGTH / LOOPEND tag pair into the stream's loop settings.
void apply_loop_tag(AudioStream& stream, const std::string& key, const std::string& value) {
  std::string k = key;
  // Keys match in any letter case. The unsigned char parameter matters, because toupper is
  // undefined for negative values other than EOF.
  std::transform(k.begin(), k.end(), k.begin(), [](unsigned char ch) { return char(std::toupper(ch)); });
  char* end = nullptr;
  errno = 0;
  long long n = std::strtoll(value.c_str(), &end, 10);
  // Positions past any real sound are ignored, so later loop arithmetic cannot overflow.
  if (end == value.c_str() || errno == ERANGE || n < 0 || n > kMaxLoopTagFrame) return;
  if (k == "LOOPSTART") {
    // Only a start tag switches looping on; a length or end tag merely sets where a loop would
    // stop.
    stream.loop = true;
    stream.loop_begin = n;
  } else if (k == "LOOPLENGTH" && n > 0) {
    stream.loop_end = -n;  // resolved against the start once every tag is read
  } else if (k == "LOOPEND" && n > 0) {
    stream.loop_end = n;
  }
}

// Must run after the last tag, since a length may come before its start. LOOPSTART 1000 with
// LOOPLENGTH 500 leaves loop_end at -500, which becomes 1000 + 500 = 1500. A negative value can
// only be such a pending length, because apply_loop_tag rejects negative numbers.
void finish_loop_tags(AudioStream& stream) {
  if (stream.loop_end < 0) stream.loop_end = stream.loop_begin - stream.loop_end;
}

// The limit counts samples over all channels, so a stereo sound reaches it in half the frames of a
// mono one.
std::string too_long_error() {
  return "the sound decodes to more than " + std::to_string(kMaxDecodedSamples) + " samples";
}

// Also catches the zero channels or rate that stand for missing stream info. Code that divides by
// the channel count or sizes buffers with it depends on this check having passed.
bool valid_layout(int channels, int rate, std::string& error) {
  if (channels < 1 || channels > 2) {
    error = "unsupported channel count " + std::to_string(channels) + " (mono or stereo only)";
    return false;
  }
  if (rate < 1000 || rate > 384000) {
    error = "unsupported sample rate " + std::to_string(rate);
    return false;
  }
  return true;
}

// --- Ogg Vorbis from memory ----------------------------------------------------------------------

struct MemoryReader {
  // Borrowed: the bytes must outlive the OggVorbis_File that reads through this struct. pos stays
  // at or below their size, so the subtraction in mem_read cannot wrap.
  const std::vector<uint8_t>* bytes;
  size_t pos = 0;
};

// Follows the fread contract for vorbisfile: returns whole items read, and 0 at the end of the
// data.
size_t mem_read(void* dst, size_t size, size_t count, void* source) {
  auto* r = static_cast<MemoryReader*>(source);
  size_t want = size * count;
  size_t have = std::min(want, r->bytes->size() - r->pos);
  if (have == 0) return 0;  // also keeps an empty file's null data pointer away from memcpy
  std::memcpy(dst, r->bytes->data() + r->pos, have);
  r->pos += have;
  return size ? have / size : 0;
}
int mem_seek(void* source, ogg_int64_t offset, int whence) {
  auto* r = static_cast<MemoryReader*>(source);
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(r->pos) : int64_t(r->bytes->size());
  int64_t target = base + offset;
  // The position just past the last byte is allowed, because vorbisfile seeks to the end to learn
  // the length. A refused seek leaves pos unchanged.
  if (target < 0 || target > int64_t(r->bytes->size())) return -1;
  r->pos = size_t(target);
  return 0;
}
long mem_tell(void* source) { return long(static_cast<MemoryReader*>(source)->pos); }

}  // namespace

// Walks the chunk list first and only notes where the three chunks of interest lie, then
// interprets them, so their order in the file does not matter. The noted pointers lead into the
// caller's bytes. If a chunk type repeats, the last one counts.
std::shared_ptr<AudioStreamWAV> decode_wav(const std::vector<uint8_t>& bytes, std::string& error) {
  if (bytes.size() < 12) {
    error = "truncated WAV header";
    return nullptr;
  }
  if (std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    error = "not a RIFF WAVE file";
    return nullptr;
  }
  const uint8_t* fmt = nullptr;
  uint32_t fmt_size = 0;
  const uint8_t* data = nullptr;
  uint32_t data_size = 0;
  const uint8_t* smpl = nullptr;
  uint32_t smpl_size = 0;
  size_t pos = 12;
  while (pos + 8 <= bytes.size()) {
    const uint8_t* chunk = bytes.data() + pos;
    uint32_t size = read_u32(chunk + 4);
    // Compared by subtraction, which the loop condition keeps from going below zero. Passing this
    // test is what makes later reads within the chunk's size stay inside the file.
    if (size > bytes.size() - pos - 8) {
      error = std::memcmp(chunk, "data", 4) == 0 ? "truncated WAV data" : "truncated WAV chunk";
      return nullptr;
    }
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      fmt = chunk + 8;
      fmt_size = size;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = chunk + 8;
      data_size = size;
    } else if (std::memcmp(chunk, "smpl", 4) == 0) {
      smpl = chunk + 8;
      smpl_size = size;
    }
    // Chunks are padded to an even length that their size field leaves out: a 5-byte chunk
    // advances by 8 + 5 + 1 = 14.
    pos += 8 + size + (size & 1);
  }
  if (!fmt || fmt_size < 16) {
    // pos still at 12 means not a single chunk followed the RIFF header, so the file counts as cut
    // short rather than as lacking its format.
    error = fmt ? "truncated WAV header" : (pos <= 12 ? "truncated WAV header" : "WAV file has no fmt chunk");
    return nullptr;
  }
  int tag = read_u16(fmt);
  int channels = read_u16(fmt + 2);
  // A stored rate too large for int turns negative here and is refused by valid_layout.
  int rate = int(read_u32(fmt + 4));
  int bits = read_u16(fmt + 14);
  // Reading the sub-format takes bytes 24 and 25, hence at least 26. An extensible file whose
  // sub-format is 1 is then handled as plain PCM.
  if (tag == 0xFFFE && fmt_size >= 26) tag = read_u16(fmt + 24);  // extensible: the sub-format
  if (tag != 1 || (bits != 8 && bits != 16)) {
    error = "unsupported WAV format (format tag " + std::to_string(tag) + ", " + std::to_string(bits) +
            " bits; 8- or 16-bit PCM only)";
    return nullptr;
  }
  if (!valid_layout(channels, rate, error)) return nullptr;
  if (!data) {
    error = "WAV file has no data chunk";
    return nullptr;
  }
  AudioPCM pcm;
  pcm.sample_rate = rate;
  pcm.channels = channels;
  size_t bytes_per_sample = size_t(bits / 8);
  size_t count = data_size / bytes_per_sample;
  // Drops an incomplete last frame: 10 bytes of 16-bit stereo are 5 samples, of which 4 remain, or
  // 2 frames.
  count -= count % size_t(channels);
  if (count > kMaxDecodedSamples) {
    error = too_long_error();
    return nullptr;
  }
  pcm.samples.resize(count);
  for (size_t i = 0; i < count; ++i) {
    // 8-bit WAV samples are unsigned around 128, 16-bit ones signed. Bytes 0, 128 and 255 become
    // -32768, 0 and 32512.
    pcm.samples[i] = bits == 8 ? int16_t((int(data[i]) - 128) << 8) : int16_t(read_u16(data + 2 * i));
  }
  auto stream = std::make_shared<AudioStreamWAV>();
  // The chunk has a 36-byte header, with the loop count at offset 28, followed by 24-byte loop
  // records. Only the first record is used, and both sizes must fit before it is read.
  if (smpl && smpl_size >= 36 + 24 && read_u32(smpl + 28) > 0) {
    const uint8_t* first_loop = smpl + 36;
    stream->loop = true;
    stream->loop_begin = read_u32(first_loop + 8);
    // A stored range of 100 to 199 becomes loop_begin 100 and loop_end 200. Positions beyond the
    // sound are left as they are, since get_loop_region clamps them.
    stream->loop_end = int64_t(read_u32(first_loop + 12)) + 1;  // stored inclusive
  }
  stream->set_pcm(std::make_shared<AudioPCM>(std::move(pcm)));
  return stream;
}

std::shared_ptr<AudioStreamOggVorbis> decode_ogg_vorbis(const std::vector<uint8_t>& bytes, std::string& error) {
  MemoryReader reader{&bytes};
  // No close callback, because the reader owns nothing. ov_clear must still run on each way out
  // once the open has succeeded, to free the decoder's own state.
  ov_callbacks callbacks{mem_read, mem_seek, nullptr, mem_tell};
  OggVorbis_File vf;
  if (ov_open_callbacks(&reader, &vf, nullptr, 0, callbacks) != 0) {
    error = "not an Ogg Vorbis file";
    return nullptr;
  }
  auto stream = std::make_shared<AudioStreamOggVorbis>();
  vorbis_info* info = ov_info(&vf, -1);
  AudioPCM pcm;
  pcm.channels = info ? info->channels : 0;
  pcm.sample_rate = info ? int(info->rate) : 0;
  if (!valid_layout(pcm.channels, pcm.sample_rate, error)) {
    ov_clear(&vf);
    return nullptr;
  }
  if (vorbis_comment* vc = ov_comment(&vf, -1)) {
    for (int i = 0; i < vc->comments; ++i) {
      std::string entry(vc->user_comments[i], size_t(vc->comment_lengths[i]));
      size_t eq = entry.find('=');
      if (eq != std::string::npos) apply_loop_tag(*stream, entry.substr(0, eq), entry.substr(eq + 1));
    }
    // Every comment has been seen by now, so a length can be added to its start.
    finish_loop_tags(*stream);
  }
  char buffer[16384];
  int section = 0;
  bool failed = false;
  for (;;) {
    // Requests little-endian signed 16-bit samples, matching the raw copy into int16_t below on a
    // little-endian host.
    long got = ov_read(&vf, buffer, sizeof(buffer), 0, 2, 1, &section);
    if (got == 0) break;
    if (got == OV_HOLE) continue;  // a gap in the data: keep what follows
    if (got < 0) {
      // Damage ends decoding but keeps what came before; it becomes an error only if nothing was
      // decoded at all.
      failed = true;
      break;
    }
    vorbis_info* now = ov_info(&vf, section);
    // A chained file may change layout between its streams, and the samples gathered so far could
    // not be continued in one interleaved buffer.
    if (!now || now->channels != pcm.channels) {
      error = "Ogg Vorbis file changes its channel layout";
      ov_clear(&vf);
      return nullptr;
    }
    size_t n = size_t(got) / 2;
    size_t old = pcm.samples.size();
    // Checked before growing the buffer, so a small file that expands enormously stops at the
    // limit instead of exhausting memory.
    if (old + n > kMaxDecodedSamples) {
      error = too_long_error();
      ov_clear(&vf);
      return nullptr;
    }
    pcm.samples.resize(old + n);
    std::memcpy(pcm.samples.data() + old, buffer, n * 2);
  }
  ov_clear(&vf);
  pcm.samples.resize(pcm.samples.size() - pcm.samples.size() % size_t(pcm.channels));
  if (pcm.samples.empty()) {
    error = failed ? "corrupt Ogg Vorbis data" : "Ogg Vorbis file holds no audio";
    return nullptr;
  }
  stream->set_pcm(std::make_shared<AudioPCM>(std::move(pcm)));
  return stream;
}

std::shared_ptr<AudioStreamMP3> decode_mp3(const std::vector<uint8_t>& bytes, std::string& error) {
  mpg123_handle* mh = new_mpg123_decoder(error);
  if (!mh) return nullptr;

  auto stream = std::make_shared<AudioStreamMP3>();
  AudioPCM pcm;
  // Zero means no format announced yet; the first MPG123_NEW_FORMAT sets it, and later ones must
  // agree with it.
  pcm.channels = 0;
  bool tags_read = false;
  mpg123_open_feed(mh);
  // The whole file is fed in one go, so a later request for more input can only mean that the data
  // has run out.
  mpg123_feed(mh, bytes.data(), bytes.size());
  std::vector<unsigned char> out(32768);
  for (;;) {
    size_t done = 0;
    int rc = mpg123_read(mh, out.data(), out.size(), &done);
    if (rc == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0, encoding = 0;
      mpg123_getformat(mh, &rate, &channels, &encoding);
      if (pcm.channels != 0 && channels != pcm.channels) {
        error = "MP3 file changes its channel layout";
        mpg123_delete(mh);
        return nullptr;
      }
      pcm.channels = channels;
      pcm.sample_rate = int(rate);
    }
    if (!tags_read && (mpg123_meta_check(mh) & MPG123_ID3)) {
      // The tags are applied once only, although the metadata flag is tested on every pass.
      tags_read = true;
      mpg123_id3v1* v1 = nullptr;
      mpg123_id3v2* v2 = nullptr;
      if (mpg123_id3(mh, &v1, &v2) == MPG123_OK && v2) {
        for (size_t i = 0; i < v2->extras; ++i) {
          const mpg123_text& t = v2->extra[i];
          if (t.description.p && t.text.p) apply_loop_tag(*stream, t.description.p, t.text.p);
        }
        finish_loop_tags(*stream);
      }
    }
    // Independent of the result code, so samples delivered along with a format notice or the final
    // status are kept.
    if (done > 0 && pcm.channels > 0) {
      size_t n = done / 2;
      size_t old = pcm.samples.size();
      if (old + n > kMaxDecodedSamples) {
        error = too_long_error();
        mpg123_delete(mh);
        return nullptr;
      }
      pcm.samples.resize(old + n);
      std::memcpy(pcm.samples.data() + old, out.data(), n * 2);
    }
    if (rc == MPG123_OK || rc == MPG123_NEW_FORMAT) continue;
    break;  // MPG123_NEED_MORE: every byte is fed, so this is the end; errors end it too
  }
  mpg123_delete(mh);
  if (pcm.channels == 0 || pcm.samples.empty()) {
    error = "not an MP3 file (no audio frames found)";
    return nullptr;
  }
  // The format is known only after decoding has begun, so this check comes later than in the other
  // decoders.
  if (!valid_layout(pcm.channels, pcm.sample_rate, error)) return nullptr;
  pcm.samples.resize(pcm.samples.size() - pcm.samples.size() % size_t(pcm.channels));
  stream->set_pcm(std::make_shared<AudioPCM>(std::move(pcm)));
  return stream;
}

namespace {

// Writes the low byte first, as RIFF requires, and ignores anything above 16 bits.
void put_u16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  put_u16(out, v & 0xFFFF);
  put_u16(out, v >> 16);
}
void put_tag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}

}  // namespace

// Builds a complete WAV file in memory; a bits value other than 8 gives 16-bit samples. loop_end
// is exclusive, and a range with loop_end at or below loop_begin writes no loop.
std::vector<uint8_t> encode_wav(const AudioPCM& pcm, int bits, int64_t loop_begin, int64_t loop_end) {
  const uint32_t bytes_per_sample = bits == 8 ? 1 : 2;
  const uint32_t data_size = uint32_t(pcm.samples.size()) * bytes_per_sample;
  const bool has_loop = loop_end > loop_begin;
  std::vector<uint8_t> out;
  put_tag(out, "RIFF");
  // Counts everything after this field, padding included. Three 8-bit mono samples without a loop
  // give 4 + 24 + 12 = 40, for a file of 48 bytes.
  put_u32(out, 4 + (8 + 16) + (8 + data_size + (data_size & 1)) + (has_loop ? 8 + 60 : 0));
  put_tag(out, "WAVE");
  put_tag(out, "fmt ");
  put_u32(out, 16);
  put_u16(out, 1);
  put_u16(out, uint32_t(pcm.channels));
  put_u32(out, uint32_t(pcm.sample_rate));
  // Bytes per second, then bytes per frame: 16-bit stereo at 44100 Hz gives 176400 and 4.
  put_u32(out, uint32_t(pcm.sample_rate * pcm.channels) * bytes_per_sample);
  put_u16(out, uint32_t(pcm.channels) * bytes_per_sample);
  put_u16(out, bytes_per_sample * 8);
  put_tag(out, "data");
  put_u32(out, data_size);
  for (int16_t s : pcm.samples) {
    // Keeps the high byte and recentres it on 128: -32768, 0 and 32767 become 0, 128 and 255. The
    // low byte is lost.
    if (bits == 8) out.push_back(uint8_t((s >> 8) + 128));
    else put_u16(out, uint16_t(s));
  }
  if (data_size & 1) out.push_back(0);
  if (has_loop) {
    put_tag(out, "smpl");
    // Nine header fields of 4 bytes and one loop record of six make 36 + 24 = 60, so adding or
    // removing a field here means changing this size and the RIFF size above.
    put_u32(out, 60);
    for (int i = 0; i < 7; ++i) put_u32(out, 0);  // manufacturer .. SMPTE offset
    put_u32(out, 1);                              // one loop
    put_u32(out, 0);                              // no sampler data
    put_u32(out, 0);                              // cue id
    put_u32(out, 0);                              // forward loop
    put_u32(out, uint32_t(loop_begin));
    put_u32(out, uint32_t(loop_end - 1));  // inclusive
    put_u32(out, 0);
    put_u32(out, 0);  // loop forever
  }
  return out;
}

// Opens the file just to check it and to collect its format, length and tags. The decoder is
// dropped on return, so the stream keeps only the path and these facts, not an open file.
std::shared_ptr<AudioStream> open_streamed_sound(const std::string& file_path, AudioFileFormat format,
                                                 std::string& error) {
  std::unique_ptr<AudioDecoder> decoder = AudioDecoder::open(file_path, format, error);
  if (!decoder) return nullptr;
  auto file = std::make_shared<StreamedAudioFile>();
  file->file_path = file_path;
  file->format = format;
  file->sample_rate = decoder->get_sample_rate();
  file->channels = decoder->get_channels();
  file->frames = decoder->get_declared_frames();
  // Has to come before the buffer is sized and before read, which divides by the frame size.
  if (!valid_layout(file->channels, file->sample_rate, error)) return nullptr;
  // Frames are never negative here, because the decoders store 0 for an unknown length, so the
  // unsigned casts keep the value.
  if (uint64_t(file->frames) * uint64_t(file->channels) > kMaxDecodedSamples) {
    error = too_long_error();
    return nullptr;
  }
  // The first frames must decode; damage further on is found, and reported, as the sound plays.
  std::vector<int16_t> first(size_t(1024) * size_t(file->channels));
  const int64_t got = decoder->read(first.data(), 1024, error);
  if (got < 0) return nullptr;
  const bool ogg = format == AudioFileFormat::OGG_VORBIS;
  // A declared length of zero is refused even if frames decode, since the length and loop region
  // of a streamed sound are computed from it.
  if (got == 0 || file->frames == 0) {
    error = ogg ? "Ogg Vorbis file holds no audio" : "not an MP3 file (no audio frames found)";
    return nullptr;
  }
  std::shared_ptr<AudioStream> stream;
  if (ogg) stream = std::make_shared<AudioStreamOggVorbis>();
  else stream = std::make_shared<AudioStreamMP3>();
  for (const auto& [key, value] : decoder->get_tags()) apply_loop_tag(*stream, key, value);
  finish_loop_tags(*stream);
  stream->set_streamed_file(std::move(file));
  return stream;
}

namespace {

std::string malformed(const std::string& file_path, const std::string& reason) {
  return "malformed sound file '" + file_path + "': " + reason;
}

template <typename Decode>
ResourceLoaderFn file_loader(Decode decode) {
  // Wraps a decoder of in-memory bytes as a resource loader. A read failure is reported in
  // read_binary_file's own words, while a decoding failure gets the path added in front of its
  // reason.
  return [decode](const std::string& file_path, const std::string&, std::string& error) -> std::shared_ptr<Resource> {
    std::optional<std::vector<uint8_t>> bytes = read_binary_file(file_path, &error, kMaxSoundFileBytes);
    if (!bytes) return nullptr;
    std::string reason;
    std::shared_ptr<Resource> stream = decode(*bytes, reason);
    if (!stream) error = malformed(file_path, reason);
    return stream;
  };
}

ResourceLoaderFn streamed_loader(AudioFileFormat format) {
  return [format](const std::string& file_path, const std::string&, std::string& error) -> std::shared_ptr<Resource> {
    struct stat st {};
    // The size is checked without reading the file. If stat itself fails, loading goes on and the
    // decoder's open reports the problem.
    if (::stat(file_path.c_str(), &st) == 0 && uint64_t(st.st_size) > kMaxSoundFileBytes) {
      error = "'" + file_path + "' is " + std::to_string(st.st_size) + " bytes, more than the limit of " +
              std::to_string(kMaxSoundFileBytes) + " bytes";
      return nullptr;
    }
    std::string reason;
    std::shared_ptr<Resource> stream = open_streamed_sound(file_path, format, reason);
    if (!stream) error = malformed(file_path, reason);
    return stream;
  };
}

// The variable exists only so that its initialiser runs, which registers the loaders during static
// initialisation; register_loader must therefore work that early.
[[maybe_unused]] const bool g_loaders_registered = [] {
  ResourceLoader::register_loader(".wav", file_loader(decode_wav));
  ResourceLoader::register_loader(".ogg", streamed_loader(AudioFileFormat::OGG_VORBIS));
  ResourceLoader::register_loader(".mp3", streamed_loader(AudioFileFormat::MP3));
  return true;
}();

}  // namespace

}  // namespace qv
