// Music streamed from its file: the mix must hear exactly what a whole decode holds, across loop
// seams, seeks and track changes, and a file damaged while it plays must end or loop cleanly.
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

constexpr const char* kOgg = "assets/audio/music/gameplay_bright_stars_loop.ogg";
constexpr const char* kMp3 = "assets/audio/music/menu_theme_loop.mp3";

std::vector<uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The generated track decoded whole, with the loop settings of `like`.
std::shared_ptr<AudioStream> whole_decode(const std::string& rel, const AudioStream& like) {
  std::vector<uint8_t> bytes = read_bytes(fs::path(QUORVEL_GENERATED_DIR) / rel);
  std::string error;
  std::shared_ptr<AudioStream> stream;
  if (rel.ends_with(".ogg")) stream = decode_ogg_vorbis(bytes, error);
  else stream = decode_mp3(bytes, error);
  EXPECT_TRUE(stream) << rel << ": " << error;
  if (stream) {
    stream->loop = like.loop;
    stream->loop_begin = like.loop_begin;
    stream->loop_end = like.loop_end;
  }
  return stream;
}

/// One player in a tree of its own, mixed straight from the server.
struct Voice {
  explicit Voice(std::shared_ptr<AudioStream> stream, float pitch = 1.0f) {
    player = fx.add_player(std::move(stream), "Music");
    player->pitch_scale = pitch;
  }
  std::vector<float> mix(double seconds) {
    std::vector<float> out(size_t(2 * std::llround(seconds * AudioServer::MIX_RATE)));
    fx.server().mix(out.data(), int(out.size() / 2));
    return out;
  }

  AudioFixture fx;
  AudioStreamPlayer* player = nullptr;
};

/// The first sample where the two mixes differ, or -1.
long first_difference(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return long(i);
  return -1;
}

class StreamedMusic : public ::testing::Test {
 protected:
  void SetUp() override { resources().set_data_roots({QUORVEL_GENERATED_DIR}); }
  ResourceLoader& resources() { return loader.tree().resources(); }
  /// A copy of the loaded track whose loop settings the test may change.
  std::shared_ptr<AudioStream> streamed(const char* rel) {
    auto loaded = resources().load_as<AudioStream>(rel);
    EXPECT_TRUE(loaded && loaded->get_streamed_file()) << rel;
    return loaded ? std::dynamic_pointer_cast<AudioStream>(loaded->duplicate()) : nullptr;
  }
  AudioFixture loader;
};

TEST_F(StreamedMusic, MixesSampleForSampleAsItsWholeDecode) {
  struct Case {
    const char* path;
    float pitch;
    double loop_begin, loop_end;  // seconds; 0 and 0: the file's own loop over the whole track
    double start, seek_to;        // the player starts at `start` (negative: from the end) and seeks midway
  };
  const Case cases[] = {
      {kOgg, 1.0f, 0.0, 0.0, -0.3, 12.0},  // across the loop seam, then a jump forward
      {kMp3, 1.0f, 0.0, 0.0, -0.3, 12.0},
      {kOgg, 1.37f, 5.0, 5.4, 4.9, 2.0},  // a short loop inside the track: several seams, and a jump back
      {kMp3, 0.61f, 5.0, 5.4, 4.9, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " at pitch " + std::to_string(c.pitch));
    auto stream = streamed(c.path);
    ASSERT_TRUE(stream);
    const int rate = stream->get_sample_rate();
    if (c.loop_end > 0.0) {
      stream->loop_begin = int64_t(c.loop_begin * rate);
      stream->loop_end = int64_t(c.loop_end * rate);
    }
    auto whole = whole_decode(c.path, *stream);
    ASSERT_TRUE(whole);
    Voice from_file(stream, c.pitch), from_memory(whole, c.pitch);
    const double start = c.start < 0.0 ? stream->get_length() + c.start : c.start;
    from_file.player->play(start);
    from_memory.player->play(start);
    EXPECT_EQ(first_difference(from_file.mix(1.3), from_memory.mix(1.3)), -1);
    EXPECT_DOUBLE_EQ(from_file.player->get_playback_position(), from_memory.player->get_playback_position());
    from_file.player->seek(c.seek_to);
    from_memory.player->seek(c.seek_to);
    EXPECT_EQ(first_difference(from_file.mix(0.7), from_memory.mix(0.7)), -1) << "after the seek";
    EXPECT_TRUE(from_file.player->is_playing());
  }
}

TEST_F(StreamedMusic, SwitchingTracksRestartsEachFromItsFirstSample) {
  auto ogg = streamed(kOgg), mp3 = streamed(kMp3);
  ASSERT_TRUE(ogg && mp3);
  Voice v(ogg);
  v.player->play();
  v.mix(0.4);
  for (const auto& [next, path] : {std::pair{mp3, kMp3}, std::pair{ogg, kOgg}}) {
    v.player->stream = next;
    v.mix(0.05);  // the replaced track stops at the next mix
    EXPECT_FALSE(v.player->is_playing());
    v.player->play();
    Voice reference(whole_decode(path, *next));
    reference.player->play();
    EXPECT_EQ(first_difference(v.mix(0.5), reference.mix(0.5)), -1) << path;
  }
  // Two players of one stream each keep a place of their own.
  Voice other(ogg);
  other.player->play(3.0);
  Voice reference(whole_decode(kOgg, *ogg));
  reference.player->play(3.0);
  v.mix(0.2);
  EXPECT_EQ(first_difference(other.mix(0.3), reference.mix(0.3)), -1);
}

TEST_F(StreamedMusic, NonLoopingTrackFinishesOnceAtItsLastFrame) {
  auto stream = streamed(kMp3);
  ASSERT_TRUE(stream);
  stream->loop = false;
  Voice v(stream);
  int finished = 0;
  v.player->finished.connect(nullptr, [&] { ++finished; });
  v.player->play(stream->get_length() - 0.25);
  v.fx.stepper.step_frames(30);
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(v.player->is_playing());
  EXPECT_NEAR(v.player->get_playback_position(), stream->get_length(), 0.02);
}

class DamagedStream : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of its own: other test processes (another build's suite) run this fixture too.
    std::string pattern = (fs::temp_directory_path() / "quorvel_streaming_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    fs::create_directories(root / "music");
  }
  void TearDown() override { fs::remove_all(root); }

  fs::path root;
};

TEST_F(DamagedStream, IsReportedOnceAndEndsOrLoopsWhereItsDataEnds) {
  enum Damage { CUT, GARBAGE, REMOVED };
  struct Case {
    const char* source;
    Damage damage;
    bool loop;
  };
  const Case cases[] = {{kOgg, CUT, true},     {kOgg, CUT, false},     {kMp3, CUT, true},     {kMp3, CUT, false},
                        {kOgg, GARBAGE, true}, {kMp3, GARBAGE, false}, {kOgg, REMOVED, true}, {kMp3, REMOVED, false}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " damage " + std::to_string(c.damage) + (c.loop ? " looping" : ""));
    const std::string rel = "music/track" + std::to_string(n++) + fs::path(c.source).extension().string();
    std::vector<uint8_t> bytes = read_bytes(fs::path(QUORVEL_GENERATED_DIR) / c.source);
    std::ofstream(root / rel, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    AudioFixture fx;
    fx.tree().resources().set_data_roots({root.string()});
    auto stream = fx.tree().resources().load_as<AudioStream>(rel);
    ASSERT_TRUE(stream);
    stream->loop = c.loop;
    const double length = stream->get_length();
    auto* p = fx.add_player(stream, "Music");
    int finished = 0;
    p->finished.connect(nullptr, [&] { ++finished; });

    LogCapture log;
    if (c.damage == REMOVED) fs::remove(root / rel);
    p->play();
    fx.stepper.step_frames(30);
    if (c.damage == CUT) fs::resize_file(root / rel, bytes.size() * 2 / 5);
    if (c.damage == GARBAGE) {
      std::fstream f(root / rel, std::ios::binary | std::ios::in | std::ios::out);
      f.seekp(std::streamoff(bytes.size() / 2));
      for (int i = 0; i < 20000; ++i) f.put(char((i * 7919) >> 3));
    }
    // Long enough to pass the damage, and for a looping track to come round several times.
    fx.stepper.step_seconds(2.5 * length);

    if (c.damage == GARBAGE) {
      EXPECT_LE(log.errors().size(), 1u);  // a decoder may skip the damaged pages unseen
    } else {
      ASSERT_EQ(log.errors().size(), 1u);
      EXPECT_NE(log.errors()[0].find((root / rel).string()), std::string::npos) << log.errors()[0];
      EXPECT_LT(stream->get_length(), 0.5 * length) << "the stream now ends where its data does";
    }
    if (c.loop && c.damage != REMOVED) {
      EXPECT_TRUE(p->is_playing());
      EXPECT_EQ(finished, 0);
      EXPECT_LE(p->get_playback_position(), stream->get_length());
    } else {
      EXPECT_FALSE(p->is_playing());
      EXPECT_EQ(finished, 1);
    }
  }
}

}  // namespace
}  // namespace qv::test
