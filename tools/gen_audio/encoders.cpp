/*
 * Turns rendered sound buffers into 16-bit PCM, Ogg Vorbis and MP3. Both encoders build the
 * complete file in memory and hand it to write_file, which puts it in place with a rename. Looping
 * files carry their loop start and length as text, in Vorbis comments or in an ID3 tag ahead of
 * the MP3 frames. The MP3 path calls LAME through function pointers that have to be loaded first
 * and stay valid only while the library is open. Failures that are checked return false with a
 * message in error.
 */
#include "tools/gen_audio/encoders.h"

#include <dlfcn.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace gen {

qv::AudioPCM to_pcm(const Buffer& b, bool stereo) {
  qv::AudioPCM pcm;
  pcm.sample_rate = RATE;
  pcm.channels = stereo ? 2 : 1;
  pcm.samples.reserve(b.frames() * size_t(pcm.channels));
  // The clamp keeps loud samples from overflowing int16_t: 1.5 becomes 32767, 0.5 becomes 16384
  // and -1 becomes -32767.
  auto q = [](float v) { return int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)); };
  for (size_t i = 0; i < b.frames(); ++i) {
    pcm.samples.push_back(q(b.left[i]));
    if (stereo) pcm.samples.push_back(q(b.right[i]));
  }
  return pcm;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // Written beside the target and renamed, so an interrupted build never leaves half a file.
  std::string tmp = path + ".tmp";
  {
    // The enclosing block destroys the stream, which flushes and closes it before the rename
    // below.
    std::ofstream out(tmp, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
      error = "cannot write " + tmp;
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) error = "cannot rename " + tmp + ": " + ec.message();
  return !ec;
}

// Encodes in a fixed order: settings, comments, three header packets, audio in chunks, then the
// end of stream. The output has two channels, so left and right must both hold b.frames() samples.
bool write_ogg(const std::string& path, const Buffer& b, bool loop, std::string& error) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  // On refusal only vi has been set up, so it is the only thing to clear.
  if (vorbis_encode_init_vbr(&vi, 2, RATE, 0.5f) != 0) {
    vorbis_info_clear(&vi);
    error = "the Vorbis encoder refused its settings";
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "ENCODER", "quorvel gen_audio");
  // The loop length is counted in sample frames, not seconds, and covers the whole buffer.
  std::string length = std::to_string(b.frames());
  if (loop) {
    vorbis_comment_add_tag(&vc, "LOOPSTART", "0");
    vorbis_comment_add_tag(&vc, "LOOPLENGTH", length.c_str());
  }
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x51560001);

  std::vector<uint8_t> bytes;
  // The page points into memory owned by the Ogg stream, which later calls may reuse, so its bytes
  // are copied at once.
  auto put_page = [&](const ogg_page& page) {
    bytes.insert(bytes.end(), page.header, page.header + page.header_len);
    bytes.insert(bytes.end(), page.body, page.body + page.body_len);
  };
  ogg_packet header, header_comment, header_code;
  vorbis_analysis_headerout(&vd, &vc, &header, &header_comment, &header_code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &header_comment);
  ogg_stream_packetin(&os, &header_code);
  // Flushing forces the headers out even if their last page is not full, because Vorbis audio has
  // to begin on a fresh page.
  ogg_page page;
  while (ogg_stream_flush(&os, &page) != 0) put_page(page);

  const size_t chunk = 4096;
  size_t pos = 0;
  bool eos = false;
  while (!eos) {
    // pos never passes the frame count, so the subtraction cannot wrap. A buffer of 10000 frames
    // goes in as 4096, 4096, 1808 and then 0, and the 0 tells the encoder that the input has
    // ended.
    size_t n = std::min(chunk, b.frames() - pos);
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** in = vorbis_analysis_buffer(&vd, int(n));
      std::copy_n(b.left.begin() + std::ptrdiff_t(pos), n, in[0]);
      std::copy_n(b.right.begin() + std::ptrdiff_t(pos), n, in[1]);
      vorbis_analysis_wrote(&vd, int(n));
      pos += n;
    }
    // The encoder looks ahead, so one chunk may yield no block or several. Each finished block
    // passes through the bitrate manager, which hands out the packets.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page) != 0) {
          put_page(page);
          if (ogg_page_eos(&page)) eos = true;
        }
      }
    }
    // If draining the encoder produced no end-of-stream page, whatever is left is flushed and the
    // loop ends here; otherwise it would go on signalling the end forever.
    if (n == 0 && !eos) {
      while (ogg_stream_flush(&os, &page) != 0) put_page(page);
      eos = true;
    }
  }
  // Cleared in reverse order of set-up, with vi last because the encoder state refers to it.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return write_file(path, bytes, error);
}

namespace {

// The handful of LAME entry points used here, resolved from the shared library by name.
struct Lame {
  using Handle = void*;
  // Owned by this object: the destructor unloads it, after which none of the pointers below may be
  // called.
  void* library = nullptr;
  Handle (*init)() = nullptr;
  int (*set_in_samplerate)(Handle, int) = nullptr;
  int (*set_num_channels)(Handle, int) = nullptr;
  int (*set_brate)(Handle, int) = nullptr;
  int (*set_quality)(Handle, int) = nullptr;
  int (*set_bWriteVbrTag)(Handle, int) = nullptr;
  int (*init_params)(Handle) = nullptr;
  int (*encode_buffer_interleaved)(Handle, short*, int, unsigned char*, int) = nullptr;
  int (*encode_flush)(Handle, unsigned char*, int) = nullptr;
  size_t (*get_lametag_frame)(Handle, unsigned char*, size_t) = nullptr;
  int (*close)(Handle) = nullptr;

  bool load(std::string& error) {
    for (const char* name : {"libmp3lame.so.0", "libmp3lame.so"})
      if ((library = dlopen(name, RTLD_NOW | RTLD_LOCAL))) break;
    if (!library) {
      error = "the LAME MP3 encoder library (libmp3lame0) is not installed";
      return false;
    }
    bool ok = true;
    auto bind = [&](auto& fn, const char* symbol) {
      // The symbol is cast to the member's declared type. Nothing checks that against the library,
      // so the declarations above must match LAME's own.
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(library, symbol));
      // One missing symbol keeps ok false through the remaining binds, and load reports it once at
      // the end.
      ok = ok && fn != nullptr;
    };
    bind(init, "lame_init");
    bind(set_in_samplerate, "lame_set_in_samplerate");
    bind(set_num_channels, "lame_set_num_channels");
    bind(set_brate, "lame_set_brate");
    bind(set_quality, "lame_set_quality");
    bind(set_bWriteVbrTag, "lame_set_bWriteVbrTag");
    bind(init_params, "lame_init_params");
    bind(encode_buffer_interleaved, "lame_encode_buffer_interleaved");
    bind(encode_flush, "lame_encode_flush");
    bind(get_lametag_frame, "lame_get_lametag_frame");
    bind(close, "lame_close");
    if (!ok) error = "the LAME library lacks an expected function";
    return ok;
  }
  ~Lame() {
    if (library) dlclose(library);
  }
};

// Highest byte first: 300 is written as 0, 0, 1, 44.
void put_be32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

// An ID3v2.3 tag holding user text frames (TXXX), which the decoder reports by description.
std::vector<uint8_t> id3_text_tag(const std::vector<std::pair<std::string, std::string>>& texts) {
  std::vector<uint8_t> frames;
  for (const auto& [key, value] : texts) {
    std::vector<uint8_t> body{0};  // ISO-8859-1
    body.insert(body.end(), key.begin(), key.end());
    // This zero ends the description; the value runs to the end of the frame and needs no
    // terminator.
    body.push_back(0);
    body.insert(body.end(), value.begin(), value.end());
    frames.insert(frames.end(), {'T', 'X', 'X', 'X'});
    put_be32(frames, uint32_t(body.size()));
    frames.insert(frames.end(), {0, 0});
    frames.insert(frames.end(), body.begin(), body.end());
  }
  std::vector<uint8_t> tag{'I', 'D', '3', 3, 0, 0};
  uint32_t size = uint32_t(frames.size());
  // Each byte carries seven bits, so 300 becomes 0, 0, 2, 44. The frame sizes above are plain
  // 32-bit numbers in version 2.3. The size leaves out the ten-byte header.
  for (int s = 21; s >= 0; s -= 7) tag.push_back(uint8_t((size >> s) & 0x7F));  // sync-safe
  tag.insert(tag.end(), frames.begin(), frames.end());
  return tag;
}

}  // namespace

bool write_mp3(const std::string& path, const Buffer& b, bool loop, std::string& error) {
  // Unloads the library when the function returns, so each path that has a handle must close it
  // before then.
  Lame lame;
  if (!lame.load(error)) return false;
  Lame::Handle h = lame.init();
  if (!h) {
    error = "lame_init failed";
    return false;
  }
  lame.set_in_samplerate(h, RATE);
  lame.set_num_channels(h, 2);
  lame.set_brate(h, 192);
  lame.set_quality(h, 2);
  lame.set_bWriteVbrTag(h, 1);  // the Info frame lets the decoder drop the encoder's delay and padding
  if (lame.init_params(h) < 0) {
    lame.close(h);
    error = "the LAME encoder refused its settings";
    return false;
  }
  qv::AudioPCM pcm = to_pcm(b, true);
  std::vector<uint8_t> audio;
  // LAME's worst case for n samples is 1.25 * n + 7200 bytes, here 17440, and the buffer holds
  // twice that.
  std::vector<unsigned char> out(size_t(1.25 * 8192 + 7200) * 2);
  const int chunk = 8192;
  for (size_t pos = 0; pos < b.frames(); pos += chunk) {
    int n = int(std::min<size_t>(chunk, b.frames() - pos));
    // n counts frames per channel while the samples are interleaved, so frame 8192 starts at
    // sample 16384. A result of 0 only means that LAME is still buffering.
    int got = lame.encode_buffer_interleaved(h, pcm.samples.data() + 2 * pos, n, out.data(), int(out.size()));
    if (got < 0) {
      lame.close(h);
      error = "MP3 encoding failed (" + std::to_string(got) + ")";
      return false;
    }
    audio.insert(audio.end(), out.begin(), out.begin() + got);
  }
  int got = lame.encode_flush(h, out.data(), int(out.size()));
  if (got > 0) audio.insert(audio.end(), out.begin(), out.begin() + got);
  // The first frame was a placeholder: replace it with the finished Info frame.
  std::vector<unsigned char> tag_frame(4096);
  // Requested after the flush, when the totals are known, and before the handle closes. It
  // overwrites the start of audio, so the ID3 tag may only be put in front afterwards.
  size_t tag_size = lame.get_lametag_frame(h, tag_frame.data(), tag_frame.size());
  if (tag_size > 0 && tag_size <= audio.size()) std::copy_n(tag_frame.begin(), tag_size, audio.begin());
  lame.close(h);

  std::vector<std::pair<std::string, std::string>> texts;
  if (loop) texts = {{"LOOPSTART", "0"}, {"LOOPLENGTH", std::to_string(b.frames())}};
  std::vector<uint8_t> bytes = id3_text_tag(texts);
  bytes.insert(bytes.end(), audio.begin(), audio.end());
  return write_file(path, bytes, error);
}

}  // namespace gen
