/*
 * Loads the generated effects and music through the tree's resource loader and checks their
 * lengths, loop settings and playback. Setup points the data roots at the generated folder, which
 * is where the relative asset paths resolve. The music is also decoded whole from its raw bytes,
 * and that second copy is the reference for the streamed version's frame count, loop end and seam.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/core/log.h"
#include "engine/core/resource.h"
#include "engine/core/scene_tree.h"
#include "tests/engine/audio/audio_test_support.h"

namespace qv::test {
namespace {

class GeneratedAudio : public ::testing::Test {
 protected:
  void SetUp() override { fx.tree().resources().set_data_roots({QUORVEL_GENERATED_DIR}); }
  AudioFixture fx;
};

TEST_F(GeneratedAudio, EveryEffectLoadsAsAShortSound) {
  const char* effects[] = {"kick_contact_light", "kick_contact_strong", "kick_swing", "kick_miss",
                           "kick_charge_start", "kick_charge_full", "jump_takeoff", "goal_completed",
                           "goal_failed", "level_reset", "ui_click", "ui_cue", "whistle", "chime", "bonus",
                           "tick", "fuse", "explosion", "button_press"};
  // Created before the loop so that errors logged by the loads are there to be checked after it.
  LogCapture log;
  for (const char* name : effects) {
    std::string path = std::string("assets/audio/sfx/") + name + ".wav";
    auto stream = fx.tree().resources().load_as<AudioStreamWAV>(path);
    ASSERT_TRUE(stream) << path;
    EXPECT_GT(stream->get_length(), 0.03) << path;
    EXPECT_LT(stream->get_length(), 2.0) << path;
    // The fuse is the one effect that must loop.
    EXPECT_EQ(stream->loop, std::string(name) == "fuse") << path;
  }
  EXPECT_TRUE(log.errors().empty());
}

TEST_F(GeneratedAudio, MusicLoopsSeamlesslyOverItsWholeLength) {
  struct Case {
    const char* path;
    const char* stream_class;
    // The captureless lambdas below convert to this pointer and turn each decoder's result into
    // the base type, so one table serves both formats.
    std::shared_ptr<AudioStream> (*decode_whole)(const std::vector<uint8_t>&, std::string&);
  };
  const Case cases[] = {
      {"assets/audio/music/gameplay_bright_stars_loop.ogg", "AudioStreamOggVorbis",
       [](const std::vector<uint8_t>& b, std::string& e) -> std::shared_ptr<AudioStream> { return decode_ogg_vorbis(b, e); }},
      {"assets/audio/music/menu_theme_loop.mp3", "AudioStreamMP3",
       [](const std::vector<uint8_t>& b, std::string& e) -> std::shared_ptr<AudioStream> { return decode_mp3(b, e); }}};
  for (const Case& c : cases) {
    auto stream = fx.tree().resources().load_as<AudioStream>(c.path);
    ASSERT_TRUE(stream) << c.path;
    EXPECT_STREQ(stream->get_class(), c.stream_class);
    EXPECT_TRUE(stream->get_streamed_file()) << c.path << ": music streams from its file";
    std::ifstream in(std::string(QUORVEL_GENERATED_DIR) + "/" + c.path, std::ios::binary);
    // The extra parentheses around the first iterator keep this line from being parsed as a
    // function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    auto whole = c.decode_whole(bytes, error);
    ASSERT_TRUE(whole) << error;
    const AudioPCM& pcm = *whole->get_pcm();
    EXPECT_EQ(stream->get_channels(), 2);
    EXPECT_EQ(stream->get_frame_count(), pcm.frame_count()) << c.path << ": the headers give the decoded length";
    EXPECT_GE(stream->get_length(), 30.0) << c.path;
    EXPECT_LE(stream->get_length(), 60.0) << c.path;
    EXPECT_TRUE(stream->loop) << c.path;
    EXPECT_EQ(stream->loop_begin, 0) << c.path;
    EXPECT_EQ(stream->loop_end, pcm.frame_count()) << c.path << ": the decoder must drop encoder padding";

    // The step from the last frame to the first is no bigger than the steps inside the tune.
    double sum = 0.0;
    // Samples are interleaved stereo, so a stride of 2 compares each left sample with the left
    // sample one frame earlier.
    for (size_t i = 2; i < pcm.samples.size(); i += 2) sum += std::pow(pcm.samples[i] - pcm.samples[i - 2], 2.0);
    double typical = std::sqrt(sum / double(pcm.samples.size() / 2));
    // Index size - 2 is the left sample of the last frame. With a typical step of 500, the jump
    // back to the first frame must stay under 2000.
    double seam = std::fabs(double(pcm.samples[0]) - pcm.samples[pcm.samples.size() - 2]);
    EXPECT_LT(seam, 4.0 * typical) << c.path;
  }
}

TEST_F(GeneratedAudio, LoopedMusicPlaysOnAcrossItsEnd) {
  auto stream = fx.tree().resources().load_as<AudioStream>("assets/audio/music/gameplay_bright_stars_loop.ogg");
  ASSERT_TRUE(stream);
  auto* p = fx.add_player(stream, "Music");
  int finished = 0;
  p->finished.connect(nullptr, [&] { ++finished; });
  // Starts half a second before the end. The 60 frames advance one second, so playback wraps and
  // stands 0.5 s into the next round; a stream that ended instead would emit finished.
  p->play(stream->get_length() - 0.5);
  fx.stepper.step_frames(60);
  EXPECT_TRUE(p->is_playing());
  EXPECT_EQ(finished, 0);
  EXPECT_NEAR(p->get_playback_position(), 0.5, 1e-3);
  EXPECT_GT(fx.server().get_bus_meter(fx.bus("Music")).rms(), 0.01);
}

}  // namespace
}  // namespace qv::test
