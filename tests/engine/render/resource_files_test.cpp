// Texture and material files through the resource loader, and clear errors for bad files.

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "engine/core/log.h"
#include "engine/core/resource.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"

namespace qv {
namespace {

// Checks that image and material files load with their values intact, and that bad ones yield no
// resource and an error naming the file. Each test writes its files into a temporary directory of
// its own, which is also the loader's data root, so files are written by full path and loaded by a
// path relative to that root. Free helper functions assemble PNG bytes by hand for images that a
// normal save would not produce.
class RenderResourceFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep directories apart when several tests run at once in
    // separate processes.
    _dir = std::filesystem::temp_directory_path() /
           ("quorvel_render_files_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(_dir / "assets");
    loader.set_data_roots({_dir.string()});
  }
  // Runs even when a failed ASSERT ends the test body early, so no files stay behind.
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
  // The far corner of a 3 x 2 image holds the one odd pixel, so swapped sides or flipped rows
  // would show. Alpha 0.5 has no exact 8-bit value, hence the tolerance.
  Color px = tex->get_image()->get_pixel(2, 1);
  EXPECT_NEAR(px.r, 1.0f, 0.01f);
  EXPECT_NEAR(px.a, 0.5f, 0.01f);
  EXPECT_NEAR(tex->get_image()->get_pixel(0, 0).b, 1.0f, 0.01f);
  EXPECT_EQ(tex->get_gl_texture(), 0u) << "no GL context: nothing is uploaded";
}

TEST_F(RenderResourceFiles, BadFilesGiveOneErrorNamingTheFile) {
  std::ofstream(file("assets/broken.png"), std::ios::binary) << "not a png at all";
  // The unnamed stream is closed at the end of the statement, which leaves a file of zero bytes on
  // disk before the loads begin.
  std::ofstream(file("assets/empty.jpg"), std::ios::binary);
  for (const char* path : {"assets/broken.png", "assets/empty.jpg", "assets/missing.png"}) {
    // A new capture for each path keeps the count of one error per file.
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

/// A PNG chunk: length, type, data and a CRC the decoder does not check.
std::string png_chunk(const char* type, const std::string& data) {
  uint32_t n = uint32_t(data.size());
  // The length goes out with its highest byte first, as PNG requires: 13 bytes of data give 0, 0,
  // 0, 13. It counts the data alone, not the type or CRC.
  std::string out{char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
  return out + type + data + std::string(4, '\0');
}

std::string deflated(const std::string& raw) {
  // The buffer starts at zlib's worst-case size; compress then overwrites size with the length it
  // really wrote, and the resize cuts off the unused tail. Without that cut the chunk would carry
  // trailing zeros.
  uLongf size = compressBound(uLong(raw.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));
  out.resize(size);
  return out;
}

std::string png_header(uint32_t width, uint32_t height) {
  std::string ihdr{char(width >> 24), char(width >> 16), char(width >> 8), char(width),
                   char(height >> 24), char(height >> 16), char(height >> 8), char(height), 8, 6, 0, 0, 0};
  return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", ihdr);
}

TEST_F(RenderResourceFiles, ImagesDecodeOnlyAsTheFormatContentAndNameAgreeOnWithinLimits) {
  // An uncompressed 65535 x 65535 TGA header: the library takes any bytes for a TGA.
  const std::string tga{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, char(0xFF), char(0xFF), char(0xFF), char(0xFF), 32, 8};
  auto png = Image::create(2, 2, Color(1, 0, 0, 1));
  ASSERT_TRUE(png->save_png(file("assets/real.png")));
  std::ifstream in(file("assets/real.png"), std::ios::binary);
  // The bytes of a valid PNG serve the cases where only the name or the file size is wrong, so the
  // content cannot be the reason for refusal.
  const std::string real_png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string jpeg_start{char(0xFF), char(0xD8), char(0xFF), char(0xE0), 0, 16};

  // Each name here needs its bytes in the map below: a lookup of a name not in the map would
  // insert an empty string, and the test would write an empty file.
  const std::pair<std::string, std::string> bad[] = {
      {"tga_header.png", "content is not a PNG image"},
      {"png_named.jpg", "content is not a JPEG image"},
      {"jpeg_named.png", "content is not a PNG image"},
      {"empty_data_chunk.png", "empty PNG image-data chunk"},
      {"huge.png", "larger than the limit"},
      {"tall.png", "larger than the limit"},
      {"image.tga", "neither .png nor .jpg"},
      {"oversized.png", "more than the limit"},
      {"chunk_past_the_end.png", "PNG chunk runs past the end of the data"},
      {"chunk_past_the_end_after_corrupt_data.png", "PNG chunk runs past the end of the data"},
      {"inflates_past_its_size.png", "PNG image data inflates past the size its header gives"},
  };
  std::map<std::string, std::string> bytes = {
      {"tga_header.png", tga},
      {"png_named.jpg", real_png},
      {"jpeg_named.png", jpeg_start},
      {"empty_data_chunk.png", png_header(1, 1) + png_chunk("IDAT", "") + png_chunk("IEND", "")},
      {"huge.png", png_header(4097, 4097) + png_chunk("IDAT", "x") + png_chunk("IEND", "")},
      {"tall.png", png_header(1, 100000) + png_chunk("IDAT", "x") + png_chunk("IEND", "")},
      {"image.tga", tga},
      {"oversized.png", real_png},
      // Claims 2 GB of image data: the decoder would reserve it before reading.
      {"chunk_past_the_end.png", png_header(1, 1) + std::string("\x7f\xff\xff\xf0IDAT", 8) + "xx"},
      // A corrupt first data chunk must not end the check before the oversized one.
      {"chunk_past_the_end_after_corrupt_data.png", png_header(1, 1) + png_chunk("IDAT", "\x78\x9c\xff\xff\xff\xff") +
                                                        std::string("\x7f\xff\xff\xf0IDAT", 8) + "xx"},
      // A 1 x 1 image whose data inflates to 4 MB.
      {"inflates_past_its_size.png", png_header(1, 1) + png_chunk("IDAT", deflated(std::string(size_t(4) << 20, '\0'))) +
                                         png_chunk("IEND", "")},
  };
  for (const auto& [name, reason] : bad) {
    SCOPED_TRACE(name);
    std::ofstream(file("assets/" + name), std::ios::binary) << bytes[name];
    // Growing the file on disk to one byte past the limit avoids building that much data in
    // memory. It has to follow the write above, which would truncate the file again.
    if (name == "oversized.png") std::filesystem::resize_file(file("assets/" + name), Image::MAX_FILE_BYTES + 1);
    std::string error;
    EXPECT_EQ(Image::load_from_file(file("assets/" + name), error), nullptr);
    EXPECT_NE(error.find(file("assets/" + name)), std::string::npos) << error;
    EXPECT_NE(error.find(reason), std::string::npos) << error;
  }
  std::string error;
  // The same bytes that are refused as png_named.jpg and oversized.png load under a fitting name
  // and size.
  EXPECT_NE(Image::load_from_file(file("assets/real.png"), error), nullptr) << error;
  // Data in memory has no file name to compare with, so the content alone decides and the message
  // holds no path.
  EXPECT_EQ(Image::load_from_memory(reinterpret_cast<const uint8_t*>(tga.data()), tga.size(), error), nullptr);
  EXPECT_EQ(error, "not a PNG or JPEG image");
}

TEST_F(RenderResourceFiles, MaterialFileWithTexture) {
  // The texture must exist before the material is loaded, since the material refers to it. Its
  // path counts from the data root, not from the material's own folder.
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
    // A material whose texture is absent still gives a single error, and that one message has to
    // name both the material and the texture.
    ASSERT_EQ(log.errors().size(), 1u) << c.name;
    EXPECT_NE(log.errors()[0].find(c.name), std::string::npos) << log.errors()[0];
    EXPECT_NE(log.errors()[0].find(c.detail), std::string::npos) << log.errors()[0];
  }
}

TEST(Image, PixelsOutsideAreTransparentAndWritesIgnored) {
  auto image = Image::create(2, 2, Color(1, 1, 1, 1));
  image->set_pixel(5, 5, Color(0, 0, 0, 1));
  EXPECT_EQ(image->get_pixel(-1, 0), Color(0, 0, 0, 0));
  // The last pixel keeps its colour: a write to (5, 5) clamped to the edge would have landed here.
  EXPECT_EQ(image->get_pixel(1, 1), Color(1, 1, 1, 1));
  // Three bytes cannot hold four pixels, so the image comes out empty instead of keeping a size
  // its data does not fill.
  Image wrong_size(2, 2, std::vector<uint8_t>(3));
  EXPECT_TRUE(wrong_size.is_empty());
}

}  // namespace
}  // namespace qv
