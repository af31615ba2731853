// Texture uploads under a GL context: the box-filtered mip chain, and a texture read from a file
// keeping only its GPU copy yet giving its pixels back (to callers and to a new context).

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/core/os.h"
#include "engine/render/texture.h"
#include "tests/support/gl_window_tree.h"

namespace qv {
namespace {

class TextureUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    _tree = test::make_gl_window_tree({64, 64}, error);
    if (!_tree) GTEST_SKIP() << error;
    gl_context::set_current(true);
    _file = (std::filesystem::temp_directory_path() /
             ("quorvel_texture_upload_test_" + std::to_string(::getpid()) + ".png"))
                .string();
  }
  void TearDown() override {
    if (_tree) gl_context::set_current(false);
    if (!_file.empty()) std::filesystem::remove(_file);
  }

  /// A 4x2 image of distinct pixels.
  static std::shared_ptr<Image> pattern() {
    auto image = Image::create(4, 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) image->set_pixel(x, y, Color(x / 3.0f, y * 1.0f, (x + y) / 4.0f, 1.0f - x / 8.0f));
    return image;
  }

  /// The RGBA bytes of one level of a GL texture.
  static std::vector<uint8_t> level_bytes(unsigned int texture, int level, int width, int height) {
    std::vector<uint8_t> out(size_t(width) * size_t(height) * 4);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
  }

  std::unique_ptr<SceneTree> _tree;
  std::string _file;
};

TEST_F(TextureUploadTest, MipLevelsAreBoxAveragesOfTheLevelAbove) {
  auto image = pattern();
  auto tex = Texture2D::create_from_image(image);
  unsigned int name = tex->get_gl_texture();
  ASSERT_NE(name, 0u);
  EXPECT_EQ(level_bytes(name, 0, 4, 2), image->get_data());
  const std::vector<uint8_t>& px = image->get_data();
  std::vector<uint8_t> level1(2 * 4);
  for (int x = 0; x < 2; ++x)
    for (int c = 0; c < 4; ++c) {
      auto at = [&](int xx, int yy) { return unsigned(px[(size_t(yy) * 4 + size_t(xx)) * 4 + size_t(c)]); };
      level1[size_t(x) * 4 + size_t(c)] = uint8_t((at(2 * x, 0) + at(2 * x + 1, 0) + at(2 * x, 1) + at(2 * x + 1, 1) + 2) / 4);
    }
  EXPECT_EQ(level_bytes(name, 1, 2, 1), level1);
  std::vector<uint8_t> level2(4);
  for (int c = 0; c < 4; ++c) level2[size_t(c)] = uint8_t((2u * level1[size_t(c)] + 2u * level1[4 + size_t(c)] + 2) / 4);
  EXPECT_EQ(level_bytes(name, 2, 1, 1), level2);
  EXPECT_EQ(tex->get_image(), image) << "pixels made in code stay in memory";

  // New pixels of another size replace the GPU copy at the next use.
  auto wider = Image::create(8, 2, Color(0.2f, 0.4f, 0.6f, 0.8f));
  tex->set_image(wider);
  unsigned int replaced = tex->get_gl_texture();
  ASSERT_NE(replaced, 0u);
  EXPECT_EQ(level_bytes(replaced, 0, 8, 2), wider->get_data());
  EXPECT_EQ(level_bytes(replaced, 3, 1, 1), std::vector<uint8_t>(wider->get_data().begin(), wider->get_data().begin() + 4));
}

TEST_F(TextureUploadTest, ATextureFromAFileKeepsOnlyItsGpuCopyAndReadsTheFileAgain) {
  auto image = pattern();
  ASSERT_TRUE(image->save_png(_file));
  auto tex = Texture2D::load_from_file(_file);
  ASSERT_TRUE(tex);
  std::weak_ptr<Image> decoded = tex->get_image();
  unsigned int name = tex->get_gl_texture();
  ASSERT_NE(name, 0u);
  EXPECT_TRUE(decoded.expired()) << "the decoded pixels are freed once uploaded";
  EXPECT_EQ(tex->get_width(), 4);
  EXPECT_EQ(tex->get_height(), 2);
  ASSERT_TRUE(tex->get_image());
  EXPECT_EQ(tex->get_image()->get_data(), image->get_data());
  EXPECT_EQ(tex->get_gl_texture(), name) << "uploaded once";

  // A new context has none of the old names: the texture uploads again from its file.
  gl_context::set_current(false);
  gl_context::set_current(true);
  unsigned int again = tex->get_gl_texture();
  ASSERT_NE(again, 0u);
  EXPECT_EQ(level_bytes(again, 0, 4, 2), image->get_data());
  auto copy = std::dynamic_pointer_cast<Texture2D>(tex->duplicate());
  ASSERT_TRUE(copy && copy->get_image());
  EXPECT_EQ(copy->get_width(), 4);
  EXPECT_EQ(copy->get_image()->get_data(), image->get_data());
}

}  // namespace
}  // namespace qv
