// Texture and material files through the resource loader, and clear errors for bad files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/core/resource.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"

namespace qv {
namespace {

class RenderResourceFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    _dir = std::filesystem::temp_directory_path() /
           ("quorvel_render_files_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(_dir / "assets");
    loader.set_data_roots({_dir.string()});
  }
  void TearDown() override { std::filesystem::remove_all(_dir); }
  std::string file(const std::string& rel) const { return (_dir / rel).string(); }

  ResourceLoader loader;

 private:
  std::filesystem::path _dir;
};

TEST_F(RenderResourceFiles, PngRoundTripKeepsPixels) {
  auto image = Image::create(3, 2, Color(0, 0, 1, 1));
  image->set_pixel(2, 1, Color(1, 0, 0, 0.5f));
  ASSERT_TRUE(image->save_png(file("assets/sky.png")));

  auto tex = loader.load_as<Texture2D>("assets/sky.png");
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->get_path(), "assets/sky.png");
  EXPECT_EQ(tex->get_width(), 3);
  EXPECT_EQ(tex->get_height(), 2);
  Color px = tex->get_image()->get_pixel(2, 1);
  EXPECT_NEAR(px.r, 1.0f, 0.01f);
  EXPECT_NEAR(px.a, 0.5f, 0.01f);
  EXPECT_NEAR(tex->get_image()->get_pixel(0, 0).b, 1.0f, 0.01f);
  EXPECT_EQ(tex->get_gl_texture(), 0u) << "no GL context: nothing is uploaded";
}

TEST_F(RenderResourceFiles, BadFilesGiveOneErrorNamingTheFile) {
  std::ofstream(file("assets/broken.png"), std::ios::binary) << "not a png at all";
  std::ofstream(file("assets/empty.jpg"), std::ios::binary);
  for (const char* path : {"assets/broken.png", "assets/empty.jpg", "assets/missing.png"}) {
    LogCapture log;
    EXPECT_EQ(loader.load(path), nullptr) << path;
    ASSERT_EQ(log.errors().size(), 1u) << path;
    EXPECT_NE(log.errors()[0].find(path), std::string::npos) << log.errors()[0];
  }
  LogCapture log;
  EXPECT_EQ(Texture2D::load_from_file(file("assets/broken.png")), nullptr);
  ASSERT_EQ(log.errors().size(), 1u);
  EXPECT_NE(log.errors()[0].find("broken.png"), std::string::npos);
}

TEST_F(RenderResourceFiles, MaterialFileWithTexture) {
  ASSERT_TRUE(Image::create(2, 2, Color(1, 1, 1))->save_png(file("assets/lines.png")));
  std::ofstream(file("assets/m_1_light.material.json")) << R"({
    "type": "StandardMaterial3D",
    "settings": {
      "resource_name": "M_1",
      "albedo_color": [0.5, 0.6, 0.7, 0.8],
      "albedo_texture": "assets/lines.png",
      "transparency": "TRANSPARENCY_ALPHA",
      "emission_enabled": true,
      "emission_energy": 1.35
    }
  })";
  auto m = loader.load_as<StandardMaterial3D>("assets/m_1_light.material.json");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->get_path(), "assets/m_1_light.material.json");
  EXPECT_EQ(m->resource_name, "M_1");
  EXPECT_FLOAT_EQ(m->albedo_color.a, 0.8f);
  EXPECT_TRUE(m->is_transparent());
  EXPECT_FLOAT_EQ(m->emission_energy, 1.35f);
  ASSERT_TRUE(m->albedo_texture);
  EXPECT_EQ(m->albedo_texture->get_width(), 2);
}

TEST_F(RenderResourceFiles, BadMaterialFilesGiveOneErrorNamingTheFile) {
  struct Case {
    const char* name;
    const char* text;
    const char* detail;
  };
  const Case cases[] = {
      {"assets/syntax.material.json", "{\n  \"type\": \"StandardMaterial3D\",\n  \"settings\": {,}\n}", ":3:"},
      {"assets/kind.material.json", R"({"type": "BoxMesh", "settings": {}})", "BoxMesh"},
      {"assets/setting.material.json", R"({"type": "StandardMaterial3D", "settings": {"glow": 1}})", "glow"},
      {"assets/texture.material.json",
       R"({"type": "StandardMaterial3D", "settings": {"albedo_texture": "assets/none.png"}})", "assets/none.png"},
  };
  for (const Case& c : cases) {
    std::ofstream(file(c.name)) << c.text;
    LogCapture log;
    EXPECT_EQ(loader.load(c.name), nullptr) << c.name;
    ASSERT_EQ(log.errors().size(), 1u) << c.name;
    EXPECT_NE(log.errors()[0].find(c.name), std::string::npos) << log.errors()[0];
    EXPECT_NE(log.errors()[0].find(c.detail), std::string::npos) << log.errors()[0];
  }
}

TEST(Image, PixelsOutsideAreTransparentAndWritesIgnored) {
  auto image = Image::create(2, 2, Color(1, 1, 1, 1));
  image->set_pixel(5, 5, Color(0, 0, 0, 1));
  EXPECT_EQ(image->get_pixel(-1, 0), Color(0, 0, 0, 0));
  EXPECT_EQ(image->get_pixel(1, 1), Color(1, 1, 1, 1));
  Image wrong_size(2, 2, std::vector<uint8_t>(3));
  EXPECT_TRUE(wrong_size.is_empty());
}

}  // namespace
}  // namespace qv
