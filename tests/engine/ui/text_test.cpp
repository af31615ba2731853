/*
 * Checks text handling from raw bytes up to wrapped lines, without a window. UTF-8 is decoded to
 * code points, break rules decide where a line may end, and the font measures and wraps by glyph
 * advances. Glyph images are a separate step: they enter the atlas when a glyph is fetched, not
 * when text is measured. The font tests expect the Noto Sans CJK SC family to be installed.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"
#include "engine/ui/font.h"

namespace qv {
namespace {

TEST(UiUtf8Test, InvalidSequencesBecomeReplacementCharacters) {
  // A sequence cut short gives one U+FFFD, but bytes that can never form a character give one
  // each: after ED the byte A0 is not allowed, so ED, A0 and 80 are replaced separately. Some
  // literals are split before "b" because a hex escape would otherwise swallow it as another
  // digit.
  struct Case {
    const char* bytes;
    std::u32string expected;
  } cases[] = {
      {"abc", U"abc"},
      {"\xE4\xB8\xAD\xE6\x96\x87", U"中文"},
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
      {"a\xFF" "b", U"a\uFFFD" "b"},
      {"a\xE4\xB8" "b", U"a\uFFFD" "b"},         // truncated sequence: one replacement
      {"\xC0\xAF", U"\uFFFD\uFFFD"},             // overlong form
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},   // encoded surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xE4\xB8", U"\uFFFD"},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_decode(c.bytes), c.expected) << c.bytes;
  EXPECT_EQ(utf8_encode(U"中文 \U0001F600"), "中文 \xF0\x9F\x98\x80");
}

TEST(UiLineBreakTest, OpportunitiesForEnglishAndChinese) {
  // A break may follow a space but not precede it. Ideographs may be separated from each other,
  // but not from closing punctuation after them or an opening bracket before them.
  struct Case {
    char32_t before, after;
    bool can;
  } cases[] = {
      {U'a', U'b', false}, {U' ', U'b', true},  {U'a', U' ', false}, {U'-', U'b', true},
      {U'中', U'文', true}, {U'a', U'中', true}, {U'中', U'，', false}, {U'中', U'。', false},
      {U'（', U'中', false}, {U'中', U'」', false}, {U'，', U'中', true}, {U'a', U'.', false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(can_break_between(c.before, c.after), c.can) << uint32_t(c.before) << " " << uint32_t(c.after);
}

class UiFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font = Font::get_default();
    // A fatal failure here keeps the test body from running, so the tests use `font` without
    // checking it.
    ASSERT_NE(font, nullptr);
  }
  std::shared_ptr<Font> font;
};

TEST_F(UiFontTest, DefaultFontCoversLatinAndChinese) {
  EXPECT_EQ(font->get_family_name(), "Noto Sans CJK SC");
  // Index 0 stands for a missing glyph, so any other value means the font covers the character.
  EXPECT_NE(font->get_glyph_index(U'A'), 0u);
  EXPECT_NE(font->get_glyph_index(U'球'), 0u);
  const int size = 24;
  float line = font->get_height(size);
  EXPECT_GT(line, size * 1.0f);
  EXPECT_LT(line, size * 1.8f);
  Vector2 hello = font->get_string_size("Hello", size);
  EXPECT_GT(hello.x, size * 2.0f);
  EXPECT_LT(hello.x, size * 4.0f);
  EXPECT_GT(font->get_string_size("Hello world", size).x, hello.x);
  // Ideographs are one em wide.
  EXPECT_NEAR(font->get_string_size("你好世界", size).x, 4.0f * size, 2.0f);
  EXPECT_FLOAT_EQ(font->get_string_size("", size).x, 0.0f);
}

TEST_F(UiFontTest, MissingCharactersUseTheMissingGlyphBox) {
  // A private-use code point, which the font is not expected to map.
  uint32_t index = font->get_glyph_index(U'\U0010FFFD');
  EXPECT_EQ(index, 0u);
  const Font::Glyph& box = font->get_glyph(index, 20);
  EXPECT_GE(box.page, 0) << "glyph 0 draws a box";
  EXPECT_GT(box.size.x, 0.0f);
  EXPECT_GT(font->get_string_size("\xFF", 20).x, 0.0f) << "replacement characters take space";
}

TEST_F(UiFontTest, WrappedHeightsGrowAsTheWidthShrinks) {
  const int size = 20;
  const char* texts[] = {
      "Kick the ball into the goal from the penalty spot without touching the keeper.",
      "把球踢进球门，注意不要碰到守门员。每一关都有不同的规则。",
  };
  for (const char* text : texts) {
    float line = font->get_height(size);
    float wide = font->get_wrapped_height(text, size, 5000.0f);
    float mid = font->get_wrapped_height(text, size, 300.0f);
    float narrow = font->get_wrapped_height(text, size, 120.0f);
    // At 5000 the text fits on one line, so its height is exactly one line's.
    EXPECT_FLOAT_EQ(wide, line) << text;
    EXPECT_GT(mid, wide) << text;
    EXPECT_GT(narrow, mid) << text;
    for (const TextLine& l : font->break_lines(utf8_decode(text), size, 120.0f)) {
      EXPECT_LE(l.width, 120.0f + 0.01f) << text;
      // Has to be fatal, because calling front() on an empty string is undefined.
      ASSERT_FALSE(l.text.empty());
      EXPECT_NE(l.text.front(), U'，') << "no line starts with closing punctuation";
      EXPECT_NE(l.text.front(), U' ');
    }
  }
  // A negative width turns wrapping off. The final newline still opens a third, empty line.
  EXPECT_EQ(font->break_lines(U"one\ntwo\n", size, -1.0f).size(), 3u) << "line breaks make lines";
  // The limit falls inside the second word, so the break goes back to the space, which belongs to
  // neither line.
  auto words = font->break_lines(U"aaaa bbbb", size, font->get_string_size("aaaa bb", size).x);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].text, U"aaaa") << "English breaks at the space";
  // The limit leaves room for about three letters, so ten letters need four lines.
  auto split = font->break_lines(U"abcdefghij", size, font->get_string_size("abc", size).x + 1.0f);
  EXPECT_EQ(split.size(), 4u) << "a word wider than the line splits between characters";
}

TEST(UiFontAtlasTest, MeasuringRasterisesNothingAndAgreesWithDrawnAdvances) {
  // The check for zero pages needs a font whose atlas is still empty, so this test does not use
  // the fixture's default font.
  auto font = Font::find_system("Noto Sans CJK SC");
  ASSERT_NE(font, nullptr);
  float width = font->get_string_size("Penalty 点球", 30).x;
  EXPECT_EQ(font->get_page_count(), 0) << "layout alone fills no atlas";
  float drawn = 0.0f;
  // Fetching a glyph is what puts it into the atlas, so the page count rises to 1 after this loop.
  for (char32_t c : utf8_decode("Penalty 点球")) drawn += font->get_glyph(font->get_glyph_index(c), 30).advance;
  EXPECT_EQ(font->get_page_count(), 1);
  EXPECT_FLOAT_EQ(width, drawn) << "no kerning pairs in this text";
  Font::AtlasPage& page = font->get_page(0);
  EXPECT_GT(page.dirty_bottom, page.dirty_top) << "new glyphs wait for upload";
}

TEST(UiFontFallbackTest, AMissingFamilyFallsBackWithOneWarning) {
  // Must exist before the lookup, or the warning would be missed.
  LogCapture capture;
  auto font = Font::find_system("Quorvel Nonexistent Sans");
  ASSERT_NE(font, nullptr);
  // Fatal because the next line reads the first warning.
  ASSERT_EQ(capture.warnings().size(), 1u);
  EXPECT_NE(capture.warnings()[0].find("\"Quorvel Nonexistent Sans\" is not installed"), std::string::npos);
  EXPECT_GT(font->get_string_size("Hi", 16).x, 0.0f);
}

}  // namespace
}  // namespace qv
