/*
 * Checks how sound files become streams, and what is left when they cannot. The first test encodes
 * a tone to WAV in memory and decodes it again. The others write files into a temporary folder
 * that serves as the resource loader's data root, then load them by relative path as a game would.
 * Refused files must give a null stream and exactly one logged error, and the failures in the
 * table are also handed to a player, which has to stay silent.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/log.h"
#include "engine/core/resource.h"
#include "engine/core/scene_tree.h"
#include "tests/engine/audio/audio_test_support.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

TEST(AudioStreamWAV, DecodesWhatItEncodes) {
  struct Case {
    int bits, channels, rate;
    int64_t loop_begin, loop_end;
  };
  // A loop_end of 0 means the file carries no loop. The looping case holds about 1102 frames (0.05
  // s at 22050 Hz), so its region of 100 to 900 lies inside the sound.
  for (Case c : {Case{16, 1, 44100, 0, 0}, Case{16, 2, 22050, 100, 900}, Case{8, 1, 8000, 0, 0},
                 Case{8, 2, 48000, 0, 0}}) {
    AudioPCM pcm = make_tone(0.05, c.channels, c.rate, 0.5f);
    std::string error;
    auto stream = decode_wav(encode_wav(pcm, c.bits, c.loop_begin, c.loop_end), error);
    ASSERT_TRUE(stream) << error;
    const AudioPCM& back = *stream->get_pcm();
    EXPECT_EQ(back.channels, c.channels);
    EXPECT_EQ(back.sample_rate, c.rate);
    ASSERT_EQ(back.samples.size(), pcm.samples.size());
    // One 8-bit step spans 256 steps of a 16-bit sample, so that much rounding is allowed; 16-bit
    // data must come back exactly.
    int tolerance = c.bits == 8 ? 256 : 0;
    for (size_t i = 0; i < pcm.samples.size(); ++i)
      ASSERT_LE(std::abs(back.samples[i] - pcm.samples[i]), tolerance) << c.bits << " bits, sample " << i;
    EXPECT_EQ(stream->loop, c.loop_end > 0);
    if (stream->loop) {
      EXPECT_EQ(stream->loop_begin, c.loop_begin);
      EXPECT_EQ(stream->loop_end, c.loop_end);
    }
    EXPECT_NEAR(stream->get_length(), 0.05, 1e-3);
  }
}

// Gives each test an empty folder of its own as the only data root, so a resource path such as
// sfx/a.wav resolves to a file the test wrote itself.
class AudioFileErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quorvel_audio_XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name only after
    // this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    fs::create_directories(root / "sfx");
    fx.tree().resources().set_data_roots({root.string()});
  }
  void TearDown() override { fs::remove_all(root); }
  // The temporary stream is closed at the end of the statement, so the bytes are on disk before a
  // load that follows. The parent folder must already exist; SetUp creates sfx.
  void write(const std::string& rel, const std::vector<uint8_t>& bytes) {
    std::ofstream(root / rel, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  fs::path root;
  AudioFixture fx;
};

TEST_F(AudioFileErrors, EachBadFileGivesOneErrorNamingItAndASilentPlayer) {
  std::vector<uint8_t> wav = encode_wav(make_tone(0.1));
  std::vector<uint8_t> float_wav = wav;
  float_wav[20] = 3;  // format tag: IEEE float
  std::vector<uint8_t> cut_data(wav.begin(), wav.begin() + 60);
  std::vector<uint8_t> garbage(4000);
  // A fixed formula rather than random numbers, so every run feeds the decoders the same bytes.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t((i * 7919u) >> 3);
  std::vector<uint8_t> ogg_garbage = garbage;
  // The Ogg page marker lets the data pass a check of the first four bytes, so the refusal has to
  // come from deeper in the decoder.
  std::copy_n("OggS", 4, ogg_garbage.begin());

  struct Case {
    const char* path;
    std::vector<uint8_t> bytes;  // empty: the file is not written
    const char* reason;
  };
  // Each cut lands in a different part of the WAV: 10 bytes end inside the 12-byte RIFF header, 30
  // inside the format chunk, and 60 among the samples. The text is 13 bytes, long enough to be
  // refused for its content rather than its length. The file called empty.ogg holds one byte,
  // because an empty list here means that no file is written.
  const Case cases[] = {
      {"sfx/missing.wav", {}, "no file for resource path"},
      {"sfx/short.wav", std::vector<uint8_t>(wav.begin(), wav.begin() + 10), "truncated WAV header"},
      {"sfx/cut_header.wav", std::vector<uint8_t>(wav.begin(), wav.begin() + 30), "truncated WAV"},
      {"sfx/cut_data.wav", cut_data, "truncated WAV data"},
      {"sfx/float.wav", float_wav, "unsupported WAV format"},
      {"sfx/text.wav", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'},
       "not a RIFF WAVE file"},
      {"sfx/garbage.ogg", ogg_garbage, "not an Ogg Vorbis file"},
      {"sfx/empty.ogg", std::vector<uint8_t>{0}, "not an Ogg Vorbis file"},
      {"sfx/garbage.mp3", std::vector<uint8_t>(200, 0x20), "not an MP3 file"},
  };
  for (const Case& c : cases) {
    if (!c.bytes.empty()) write(c.path, c.bytes);
    // A new capture for each case keeps the count of one error from including earlier files.
    LogCapture log;
    auto stream = fx.tree().resources().load_as<AudioStream>(c.path);
    EXPECT_FALSE(stream) << c.path;
    ASSERT_EQ(log.errors().size(), 1u) << c.path;
    EXPECT_NE(log.errors()[0].find(c.path), std::string::npos) << log.errors()[0];
    EXPECT_NE(log.errors()[0].find(c.reason), std::string::npos) << log.errors()[0];
    if (!c.bytes.empty()) {
      EXPECT_NE(log.errors()[0].find((root / c.path).string()), std::string::npos) << "names the file: " << log.errors()[0];
    }

    // The failed load's null stream goes to a player as it is, so a missing sound must not break
    // the code that plays it.
    auto* p = fx.add_player(stream);
    p->play();
    fx.stepper.step_frames(2);
    EXPECT_FALSE(p->is_playing()) << c.path;
    p->free();
  }
  // The fixture is shared by all the cases, so this one check covers every player above.
  EXPECT_EQ(fx.server().get_bus_meter(0).peak, 0.0f);
}

/// An ID3v2.3 tag of user text frames (TXXX, description then value, Latin-1).
std::vector<uint8_t> id3_tag(const std::vector<std::pair<std::string, std::string>>& texts) {
  std::vector<uint8_t> frames;
  for (const auto& [description, value] : texts) {
    // The leading 0 selects Latin-1, and the 0 after the description ends it; the value needs no
    // terminator because the frame size bounds it.
    std::vector<uint8_t> body{0};
    body.insert(body.end(), description.begin(), description.end());
    body.push_back(0);
    body.insert(body.end(), value.begin(), value.end());
    // The frame size is a plain big-endian number that leaves out the frame's own 10-byte header;
    // the two zeros after it are flags.
    const uint32_t n = uint32_t(body.size());
    frames.insert(frames.end(), {'T', 'X', 'X', 'X', uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n), 0, 0});
    frames.insert(frames.end(), body.begin(), body.end());
  }
  // The tag size, unlike a frame's, carries seven bits per byte so that no size byte has its top
  // bit set. For example, 200 is stored as 0, 0, 1, 72. It leaves out the 10-byte tag header.
  const uint32_t n = uint32_t(frames.size());
  const uint8_t header[10] = {'I', 'D', '3', 3, 0, 0, uint8_t((n >> 21) & 0x7F), uint8_t((n >> 14) & 0x7F),
                              uint8_t((n >> 7) & 0x7F), uint8_t(n & 0x7F)};
  std::vector<uint8_t> tag(std::size(header) + frames.size());
  std::copy(std::begin(header), std::end(header), tag.begin());
  std::copy(frames.begin(), frames.end(), tag.begin() + std::ptrdiff_t(std::size(header)));
  return tag;
}

TEST_F(AudioFileErrors, LoopTagsPastAnySoundAndEmptyFilesAreHarmless) {
  // The generated music's frames under a tag whose loop start is the largest 64-bit number.
  std::ifstream in(std::string(QUORVEL_GENERATED_DIR) + "/assets/audio/music/menu_theme_loop.mp3", std::ios::binary);
  std::vector<uint8_t> music((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(music.size(), 10u);
  // An existing tag is skipped by its 10-byte header plus its seven-bit-per-byte size, so the tag
  // built below is the only one in front of the audio frames.
  size_t skip = 0;
  if (music[0] == 'I' && music[1] == 'D' && music[2] == '3')
    skip = 10 + ((size_t(music[6]) << 21) | (size_t(music[7]) << 14) | (size_t(music[8]) << 7) | music[9]);
  // Adding the length of 4096 to this start would overflow a signed 64-bit number, so the range
  // has to be rejected without trusting that sum.
  std::vector<uint8_t> hostile = id3_tag({{"LOOPSTART", "9223372036854775807"}, {"LOOPLENGTH", "4096"}});
  hostile.insert(hostile.end(), music.begin() + std::ptrdiff_t(skip), music.end());
  write("sfx/huge_loop.mp3", hostile);
  auto stream = fx.tree().resources().load_as<AudioStream>("sfx/huge_loop.mp3");
  ASSERT_TRUE(stream);
  EXPECT_FALSE(stream->loop) << "a loop start past any sound is ignored";
  auto* p = fx.add_player(stream);
  p->play();
  fx.stepper.step_frames(2);
  // Only the loop is dropped; the sound itself still loads and plays.
  EXPECT_TRUE(p->is_playing());

  write("sfx/empty.ogg", {});
  write("sfx/oversized.wav", encode_wav(make_tone(0.1)));
  fs::resize_file(root / "sfx/oversized.wav", kMaxSoundFileBytes + 1);  // sparse: no disk taken
  // Each reason begins with the quote that closes the path in the message, so the check below
  // requires the full path and the reason side by side. The size shown is one byte over the
  // 67108864-byte limit.
  const std::pair<const char*, const char*> refused[] = {{"sfx/empty.ogg", "': not an Ogg Vorbis file"},
                                                         {"sfx/oversized.wav", "' is 67108865 bytes, more than the limit"}};
  for (const auto& [path, reason] : refused) {
    LogCapture log;
    EXPECT_FALSE(fx.tree().resources().load_as<AudioStream>(path));
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_NE(log.errors()[0].find((root / path).string() + reason), std::string::npos) << log.errors()[0];
  }
}

TEST_F(AudioFileErrors, GoodWavLoadsByPathAndKeepsIt) {
  write("sfx/tone.wav", encode_wav(make_tone(0.2, 2)));
  auto stream = fx.tree().resources().load_as<AudioStreamWAV>("sfx/tone.wav");
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->get_path(), "sfx/tone.wav");
  EXPECT_EQ(stream->get_pcm()->channels, 2);
  auto copy = std::dynamic_pointer_cast<AudioStream>(stream->duplicate());
  ASSERT_TRUE(copy);
  // This compares pointers, not samples: a duplicate shares the decoded sound instead of copying
  // it.
  EXPECT_EQ(copy->get_pcm(), stream->get_pcm());
}

}  // namespace
}  // namespace qv::test
