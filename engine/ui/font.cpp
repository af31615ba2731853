/*
 * Measures, wraps and rasterises text with FreeType, and finds installed fonts with Fontconfig.
 * UTF-8 is decoded to code points, which become glyph indices; from there _glyph_advance gives
 * widths for layout, while get_glyph renders a bitmap into an atlas page. All sizes share one
 * FreeType face whose pixel size is mutable state, so each method that reads scaled data calls
 * _set_size first. Results are cached by code point or by size and glyph.
 */
#include "engine/ui/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <mutex>

#include "engine/core/class_registry.h"
#include "engine/core/log.h"

namespace qv {

QV_REGISTER_CLASS(Font) {}

namespace {

// U+FFFD, the Unicode replacement character, stands in for malformed input in both directions.
constexpr char32_t kReplacement = 0xFFFD;
// The least width and height of an atlas page in pixels; a larger glyph gets a page grown to fit
// it.
constexpr int kPageSize = 1024;

// 0x3000 is the ideographic space. The no-break space U+00A0 is not listed, so it does not offer a
// break the way a space does.
bool is_space(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }

// The first range takes in kana as well as ideographs, and 0xAC00 to 0xD7AF holds the Hangul
// syllables; can_break_between allows breaks beside these without a space.
bool is_cjk(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

// Characters that must not begin a line.
bool is_closing(char32_t c) {
  static const std::u32string closing = U",.;:!?)]}%，。、；：！？）」』】》〉〕｝］’”…·";
  return closing.find(c) != std::u32string::npos;
}

// Characters that must not end a line.
bool is_opening(char32_t c) {
  static const std::u32string opening = U"([{（「『【《〈〔｛［‘“";
  return opening.find(c) != std::u32string::npos;
}

bool equals_ignore_case(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

// --- UTF-8 ------------------------------------------------------------------------------------

std::u32string utf8_decode(std::string_view text) {
  std::u32string out;
  // Each code point written consumes at least one byte, so the byte count is an upper bound.
  out.reserve(text.size());
  size_t i = 0, n = text.size();
  while (i < n) {
    auto b0 = uint8_t(text[i]);
    if (b0 < 0x80) {
      out.push_back(b0);
      ++i;
      continue;
    }
    int len = 0;
    char32_t cp = 0, min = 0;
    // Lead bytes outside these ranges leave len at 0: stray continuation bytes, 0xC0 and 0xC1
    // (overlong forms only), and 0xF5 upwards (beyond U+10FFFF).
    if (b0 >= 0xC2 && b0 <= 0xDF) len = 2, cp = b0 & 0x1F, min = 0x80;
    else if (b0 >= 0xE0 && b0 <= 0xEF) len = 3, cp = b0 & 0x0F, min = 0x800;
    else if (b0 >= 0xF0 && b0 <= 0xF4) len = 4, cp = b0 & 0x07, min = 0x10000;
    if (len == 0) {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    // Consume continuation bytes while they can still form a valid sequence.
    size_t j = i + 1;
    bool ok = true;
    for (int k = 1; k < len; ++k, ++j) {
      if (j >= n || (uint8_t(text[j]) & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      // Each continuation byte adds six bits: for E2 82 AC, cp goes from 0x02 to 0x82 to 0x20AC.
      char32_t next = (cp << 6) | (uint8_t(text[j]) & 0x3F);
      // Reject overlong forms, surrogates and values above U+10FFFF as early as possible.
      if (k == 1) {
        auto b1 = uint8_t(text[j]);
        if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 > 0x9F) || (b0 == 0xF0 && b1 < 0x90) ||
            (b0 == 0xF4 && b1 > 0x8F)) {
          ok = false;
          break;
        }
      }
      cp = next;
    }
    if (!ok || cp < min) {
      out.push_back(kReplacement);
      // j is at the byte that failed, which is decoded afresh: E2 82 41 gives one replacement
      // character and then "A".
      i = std::max(j, i + 1);
      continue;
    }
    out.push_back(cp);
    i = j;
  }
  return out;
}

std::string utf8_encode(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    // Surrogates and values past U+10FFFF have no valid UTF-8 form, so they are replaced before
    // the length is chosen.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      // U+20AC comes out as E2 82 AC: the top four bits, then two groups of six.
      out.push_back(char(0xE0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (c >> 18)));
      out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// The order of the tests matters: the punctuation rules come before the space rule, so a closing
// bracket after a space still does not start a line.
bool can_break_between(char32_t before, char32_t after) {
  if (is_space(after)) return false;  // Spaces stay on the line they end.
  if (is_closing(after) || is_opening(before)) return false;
  if (is_space(before)) return true;
  if (before == U'-' && !is_space(after)) return true;
  // Two characters outside the CJK ranges, such as letters within a Latin word, do not break here.
  return is_cjk(before) || is_cjk(after);
}

// --- Font -------------------------------------------------------------------------------------

struct Font::Impl {
  // Both handles belong to this struct's Font and stay null until open succeeds in creating them.
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

Font::Font() : _impl(std::make_unique<Impl>()) {}

Font::~Font() {
  // The face goes first, because FT_Done_FreeType also destroys the faces its library still holds.
  if (_impl->face) FT_Done_Face(_impl->face);
  if (_impl->library) FT_Done_FreeType(_impl->library);
  // GL names are released with their context; deleting them here could hit a dead context.
}

// Call it once, on a fresh Font: the handles are written without releasing earlier ones.
bool Font::open(const std::string& file_path, int face_index, std::string& error) {
  // One FreeType library per face keeps fonts independent across loader threads.
  if (FT_Init_FreeType(&_impl->library) != 0) {
    error = "FreeType could not start";
    return false;
  }
  // On failure the library stays in _impl for the destructor to free.
  if (FT_New_Face(_impl->library, file_path.c_str(), face_index, &_impl->face) != 0) {
    error = "Cannot open font file " + file_path + ".";
    return false;
  }
  _file = file_path;
  // FreeType may report no family name, and a std::string must not be built from null.
  _family = _impl->face->family_name ? _impl->face->family_name : "";
  _has_kerning = FT_HAS_KERNING(_impl->face);
  return true;
}

std::shared_ptr<Font> Font::load_from_file(const std::string& file_path, int face_index) {
  auto font = std::make_shared<Font>();
  std::string error;
  if (!font->open(file_path, face_index, error)) {
    log_error(error);
    return nullptr;
  }
  return font;
}

std::shared_ptr<Font> Font::find_system(const std::string& family) {
  static std::mutex fc_mutex;
  std::string file, matched_family;
  int index = 0;
  bool exact = false;
  {
    std::lock_guard<std::mutex> lock(fc_mutex);
    FcConfig* config = FcInitLoadConfigAndFonts();
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    // Fontconfig requires both substitution steps before FcFontMatch.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    // The match is the closest installed font, not necessarily the family asked for, hence the
    // name check below.
    if (match) {
      FcChar8* f = nullptr;
      // The string belongs to the pattern, so it is copied before FcPatternDestroy.
      if (FcPatternGetString(match, FC_FILE, 0, &f) == FcResultMatch) file = reinterpret_cast<char*>(f);
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      FcChar8* fam = nullptr;
      // A font can list several family names, for instance one per language; a match on any of
      // them counts as exact.
      for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &fam) == FcResultMatch; ++i) {
        std::string name = reinterpret_cast<char*>(fam);
        if (i == 0) matched_family = name;
        if (equals_ignore_case(name, family)) exact = true, matched_family = name;
      }
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
  }
  if (file.empty()) {
    log_error("No font is installed to draw text (wanted \"%s\").", family);
    return nullptr;
  }
  if (!exact) log_warning("Font \"%s\" is not installed; using \"%s\" instead.", family, matched_family);
  auto font = load_from_file(file, index);
  // open stored the name FreeType reports, which can differ from the listed name that matched the
  // request.
  if (font && exact) font->_family = matched_family;
  return font;
}

std::shared_ptr<Font> Font::get_default() {
  // The search runs once, on first use, and a null result is kept too.
  static std::shared_ptr<Font> font = find_system("Noto Sans CJK SC");
  return font;
}

void Font::_set_size(int size) {
  size = std::max(size, 1);
  // Skipping an unchanged size saves rescaling the face on every glyph lookup.
  if (_current_size == size || !_impl->face) return;
  FT_Set_Pixel_Sizes(_impl->face, 0, FT_UInt(size));
  _current_size = size;
}

float Font::get_ascent(int size) {
  if (!_impl->face) return 0.0f;
  _set_size(size);
  // FreeType metrics are in 1/64 pixel: 1216 means 19 pixels.
  return float(_impl->face->size->metrics.ascender) / 64.0f;
}

float Font::get_descent(int size) {
  if (!_impl->face) return 0.0f;
  _set_size(size);
  // FreeType's descender is negative below the baseline, so -320 becomes a descent of 5 pixels.
  return -float(_impl->face->size->metrics.descender) / 64.0f;
}

float Font::get_height(int size) {
  if (!_impl->face) return 0.0f;
  _set_size(size);
  return float(_impl->face->size->metrics.height) / 64.0f;
}

uint32_t Font::get_glyph_index(char32_t code_point) {
  auto it = _glyph_indices.find(code_point);
  if (it != _glyph_indices.end()) return it->second;
  uint32_t index = _impl->face ? FT_Get_Char_Index(_impl->face, FT_ULong(code_point)) : 0;
  // Index 0, a missing glyph, is cached as well.
  _glyph_indices.emplace(code_point, index);
  return index;
}

float Font::get_kerning(uint32_t left, uint32_t right, int size) {
  if (!_has_kerning || left == 0 || right == 0) return 0.0f;
  // Kerning comes back scaled to the face's current size, so the size has to be set first.
  _set_size(size);
  FT_Vector k{0, 0};
  if (FT_Get_Kerning(_impl->face, left, right, FT_KERNING_DEFAULT, &k) != 0) return 0.0f;
  return float(k.x) / 64.0f;
}

int Font::_place_bitmap(int w, int h, int& x, int& y) {
  // Shelf packing with one pixel of padding so bilinear sampling never bleeds.
  int pw = w + 1, ph = h + 1;
  // The first pass tries the last page; if the bitmap does not fit, a page at least pw by ph is
  // added and the second pass uses it. Earlier pages are not searched again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!_pages.empty()) {
      AtlasPage& p = _pages.back();
      // A full shelf is closed and the next starts below its tallest bitmap: with shelf_x 1000,
      // shelf_h 21 and pw 31 on a 1024 page, x returns to 0 and y moves down 21.
      if (p.shelf_x + pw > p.width) {
        p.shelf_y += p.shelf_h;
        p.shelf_x = 0;
        p.shelf_h = 0;
      }
      if (p.shelf_y + ph <= p.height && pw <= p.width) {
        x = p.shelf_x;
        y = p.shelf_y;
        p.shelf_x += pw;
        p.shelf_h = std::max(p.shelf_h, ph);
        return int(_pages.size()) - 1;
      }
    }
    AtlasPage page;
    page.width = std::max(kPageSize, pw);
    page.height = std::max(kPageSize, ph);
    page.pixels.assign(size_t(page.width) * size_t(page.height), 0);
    _pages.push_back(std::move(page));
  }
  return -1;
}

const Font::Glyph& Font::get_glyph(uint32_t glyph_index, int size) {
  size = std::max(size, 1);
  // Size in the high 32 bits, glyph index in the low: size 16 and glyph 5 give 0x1000000005.
  uint64_t key = (uint64_t(uint32_t(size)) << 32) | glyph_index;
  auto it = _glyphs.find(key);
  if (it != _glyphs.end()) return it->second;
  Glyph g;
  if (_impl->face) {
    _set_size(size);
    if (FT_Load_Glyph(_impl->face, glyph_index, FT_LOAD_DEFAULT | FT_LOAD_RENDER) == 0) {
      FT_GlyphSlot slot = _impl->face->glyph;
      g.advance = float(slot->advance.x) / 64.0f;
      const FT_Bitmap& bm = slot->bitmap;
      int w = int(bm.width), h = int(bm.rows);
      // Blank glyphs such as the space have no bitmap; they keep their advance and take no atlas
      // room.
      if (w > 0 && h > 0) {
        int x = 0, y = 0;
        int page_index = _place_bitmap(w, h, x, y);
        AtlasPage& page = _pages[size_t(page_index)];
        for (int row = 0; row < h; ++row) {
          // Rows are found by pitch, since a bitmap row may be padded beyond its width.
          const uint8_t* src = bm.buffer + row * bm.pitch;
          std::copy(src, src + w, page.pixels.begin() + ptrdiff_t(size_t(y + row) * size_t(page.width) + size_t(x)));
        }
        // Equal bounds mean no rows are pending. Otherwise the range widens to cover both: rows 0
        // to 10 joined with 21 to 30 become 0 to 30.
        if (page.dirty_top == page.dirty_bottom) {
          page.dirty_top = y;
          page.dirty_bottom = y + h;
        } else {
          page.dirty_top = std::min(page.dirty_top, y);
          page.dirty_bottom = std::max(page.dirty_bottom, y + h);
        }
        g.page = page_index;
        g.size = Vector2(float(w), float(h));
        // bitmap_top counts upwards from the baseline, while y grows downwards here.
        g.offset = Vector2(float(slot->bitmap_left), -float(slot->bitmap_top));
        g.uv = Rect2(float(x) / float(page.width), float(y) / float(page.height), float(w) / float(page.width),
                     float(h) / float(page.height));
      }
    }
  }
  // A glyph that failed to load is cached too, so it is not tried again.
  return _glyphs.emplace(key, g).first->second;
}

float Font::_glyph_advance(uint32_t glyph_index, int size) {
  // Measuring (layout, headless runs) needs only advances; bitmaps wait until drawn.
  size = std::max(size, 1);
  uint64_t key = (uint64_t(uint32_t(size)) << 32) | glyph_index;
  if (auto it = _glyphs.find(key); it != _glyphs.end()) return it->second.advance;
  // Kept apart from _glyphs, so that a glyph only measured so far is still rendered when get_glyph
  // asks for it.
  if (auto it = _advances.find(key); it != _advances.end()) return it->second;
  float adv = 0.0f;
  if (_impl->face) {
    _set_size(size);
    if (FT_Load_Glyph(_impl->face, glyph_index, FT_LOAD_DEFAULT) == 0) adv = float(_impl->face->glyph->advance.x) / 64.0f;
  }
  _advances.emplace(key, adv);
  return adv;
}

float Font::get_advance(char32_t code_point, char32_t previous, int size) {
  uint32_t gi = get_glyph_index(code_point);
  float adv = _glyph_advance(gi, size);
  // A previous of 0 marks the start of a line, where there is nothing to kern against.
  if (previous != 0) adv += get_kerning(get_glyph_index(previous), gi, size);
  return adv;
}

Vector2 Font::get_string_size(std::string_view text, int size) {
  std::u32string cps = utf8_decode(text);
  float w = 0.0f;
  char32_t prev = 0;
  for (char32_t c : cps) {
    // Newlines add no width, and the height below stays that of one line;
    // get_multiline_string_size handles real line breaks.
    if (c == U'\n') continue;
    w += get_advance(c, prev, size);
    prev = c;
  }
  return {w, get_height(size)};
}

std::vector<TextLine> Font::break_lines(std::u32string_view text, int size, float width, bool arbitrary) {
  std::vector<TextLine> lines;
  size_t para_start = 0;
  // The <= lets a trailing newline, or empty text, yield a last empty line: "a\n" gives "a" and
  // "".
  while (para_start <= text.size()) {
    size_t para_end = text.find(U'\n', para_start);
    if (para_end == std::u32string_view::npos) para_end = text.size();
    std::u32string_view para = text.substr(para_start, para_end - para_start);

    size_t start = 0;
    // The body runs at least once, so an empty paragraph still produces a line.
    do {
      float pen = 0.0f;
      size_t last_break = std::u32string_view::npos;  // where a new line could start
      size_t cut = std::u32string_view::npos;
      for (size_t i = start; i < para.size(); ++i) {
        char32_t c = para[i];
        if (i > start && !arbitrary && can_break_between(para[i - 1], c)) last_break = i;
        float adv = get_advance(c, i > start ? para[i - 1] : 0, size);
        // Requiring i > start puts at least one character on each line, so the loop advances
        // however narrow the width. Spaces may overhang the edge, and a width of 0 or less turns
        // wrapping off.
        if (width > 0.0f && i > start && !is_space(c) && pen + adv > width) {
          // With 10-pixel characters and width 50, "hello world" overflows at "w", where
          // last_break is 6, so the line is "hello". A word with no break chance is cut at the
          // character that overflows.
          cut = last_break == std::u32string_view::npos ? i : last_break;
          break;
        }
        pen += adv;
      }
      size_t end = cut == std::u32string_view::npos ? para.size() : cut;
      std::u32string line(para.substr(start, end - start));
      while (!line.empty() && is_space(line.back())) line.pop_back();
      // Measured again because pen may include trimmed spaces and characters past the cut.
      float lw = 0.0f;
      for (size_t k = 0; k < line.size(); ++k) lw += get_advance(line[k], k ? line[k - 1] : 0, size);
      lines.push_back({std::move(line), lw});
      if (cut == std::u32string_view::npos) break;
      start = cut;
      while (start < para.size() && is_space(para[start])) ++start;
    } while (start < para.size());
    if (para_end >= text.size()) break;
    para_start = para_end + 1;
  }
  return lines;
}

Vector2 Font::get_multiline_string_size(std::string_view text, int size, float width, float line_spacing) {
  std::vector<TextLine> lines = break_lines(utf8_decode(text), size, width);
  float w = 0.0f;
  for (const TextLine& l : lines) w = std::max(w, l.width);
  float n = float(lines.size());
  // n lines have n - 1 gaps: three lines of height 20 with spacing 4 give 68.
  return {w, n * get_height(size) + std::max(0.0f, n - 1.0f) * line_spacing};
}

float Font::get_wrapped_height(std::string_view text, int size, float width, float line_spacing) {
  return get_multiline_string_size(text, size, width, line_spacing).y;
}

namespace {
// Font files named by resource path load as fonts.
std::shared_ptr<Resource> load_font_resource(const std::string& file_path, const std::string&, std::string& error) {
  // Face 0 is used, so a .ttc collection loads its first font. The error goes back to the caller
  // rather than to the log.
  auto font = std::make_shared<Font>();
  if (!font->open(file_path, 0, error)) return nullptr;
  return font;
}
// The constant exists so that its initialiser registers the loaders during static initialisation.
[[maybe_unused]] const bool font_loaders_registered = [] {
  for (const char* ext : {".ttf", ".otf", ".ttc"}) ResourceLoader::register_loader(ext, load_font_resource);
  return true;
}();
}  // namespace

}  // namespace qv
