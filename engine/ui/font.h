#pragma once
/// Text: UTF-8 decoding, FreeType fonts with an on-demand glyph atlas, measurement and line
/// breaking for Latin and Chinese text.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/resource.h"

namespace qv {

enum class HorizontalAlignment { LEFT, CENTER, RIGHT, FILL };
enum class VerticalAlignment { TOP, CENTER, BOTTOM, FILL };

/// Code points of UTF-8 text; every maximal invalid sequence becomes one U+FFFD.
std::u32string utf8_decode(std::string_view text);
std::string utf8_encode(std::u32string_view text);

/// Whether a line may break between `before` and `after` (spaces, hyphens, CJK ideographs;
/// never before closing or after opening punctuation).
bool can_break_between(char32_t before, char32_t after);

/// One laid-out line of text.
struct TextLine {
  std::u32string text;
  float width = 0.0f;  ///< Without trailing spaces.
};

/// A font face loaded with FreeType. Glyphs are rasterised on first use into atlas pages whose
/// GL copies the UI renderer refreshes lazily. Main thread only once created.
class Font : public Resource {
  QV_CLASS(Font, Resource)

 public:
  /// A glyph in the atlas at one pixel size.
  struct Glyph {
    Vector2 offset{0.0f};  ///< From the pen position on the baseline to the bitmap's top-left.
    Vector2 size{0.0f};    ///< Bitmap size in pixels (zero for blanks).
    Rect2 uv;              ///< In the atlas page, 0..1.
    float advance = 0.0f;
    int page = -1;         ///< -1: nothing to draw.
  };
  /// A single-channel coverage atlas page; `dirty_*` marks rows the GPU copy still lacks.
  struct AtlasPage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    int dirty_top = 0, dirty_bottom = 0;  ///< Empty when equal.
    unsigned int gl_texture = 0;
    uint64_t gl_generation = 0;
    int shelf_x = 0, shelf_y = 0, shelf_h = 0;
  };

  Font();
  ~Font() override;

  /// The UI's default font: "Noto Sans CJK SC" through fontconfig (Latin and Chinese).
  static std::shared_ptr<Font> get_default();
  /// The installed font fontconfig matches for `family`; when the match is another family,
  /// logs one warning naming both. Null (with one error) when no font is installed at all.
  static std::shared_ptr<Font> find_system(const std::string& family);
  /// Loads a font file (.ttf, .otf, .ttc); null with one error naming the file on failure.
  static std::shared_ptr<Font> load_from_file(const std::string& file_path, int face_index = 0);

  /// Opens a font file into this (empty) font; false with a reason in `error`.
  bool open(const std::string& file_path, int face_index, std::string& error);

  const std::string& get_family_name() const { return _family; }
  const std::string& get_file_path() const { return _file; }

  // --- Metrics (pixel sizes) ---------------------------------------------------------------
  float get_ascent(int size);
  float get_descent(int size);
  /// Distance between baselines of consecutive lines.
  float get_height(int size);
  /// Width and height of one line (line breaks are not applied).
  Vector2 get_string_size(std::string_view text, int size);
  /// Size of the text with its line breaks, wrapped at `width` when above zero.
  Vector2 get_multiline_string_size(std::string_view text, int size, float width = -1.0f, float line_spacing = 0.0f);
  /// Height of the text wrapped at `width`: lines times line height (plus spacing between lines).
  float get_wrapped_height(std::string_view text, int size, float width, float line_spacing = 0.0f);
  /// Breaks text into lines at its line breaks and, when `width` > 0, at break opportunities so
  /// that each line fits (a word wider than the line is split between characters).
  std::vector<TextLine> break_lines(std::u32string_view text, int size, float width, bool arbitrary = false);

  // --- Glyphs -----------------------------------------------------------------------------------
  /// The face's glyph for a code point; 0 (the missing-glyph box) when the font lacks it.
  uint32_t get_glyph_index(char32_t code_point);
  const Glyph& get_glyph(uint32_t glyph_index, int size);
  /// Kerning adjustment between two glyphs, in pixels (0 when the face has none).
  float get_kerning(uint32_t left, uint32_t right, int size);
  /// Advance of a code point including kerning after `previous` (0: none).
  float get_advance(char32_t code_point, char32_t previous, int size);
  AtlasPage& get_page(int index) { return _pages[size_t(index)]; }
  int get_page_count() const { return int(_pages.size()); }

 private:
  void _set_size(int size);
  int _place_bitmap(int w, int h, int& x, int& y);
  float _glyph_advance(uint32_t glyph_index, int size);

  struct Impl;
  std::unique_ptr<Impl> _impl;
  std::string _family;
  std::string _file;
  int _current_size = 0;
  bool _has_kerning = false;
  std::unordered_map<char32_t, uint32_t> _glyph_indices;
  std::unordered_map<uint64_t, Glyph> _glyphs;
  std::unordered_map<uint64_t, float> _advances;  // measured without rasterising
  std::vector<AtlasPage> _pages;
};

}  // namespace qv
