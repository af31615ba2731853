/*
 * Lays out, measures and draws themed text. The displayed text is decoded to code points and
 * broken into lines by the theme font; measuring and drawing each repeat that layout, as the lines
 * are not stored. Only the minimum size is kept, behind _min_valid: changes to text, wrapping or
 * translation go through _text_changed, which drops it and asks for a new one. With wrapping on,
 * the height follows the width, so a resize drops it too.
 */
#include "engine/ui/label.h"

#include <algorithm>
#include <cmath>

#include "engine/core/class_registry.h"

namespace qv {

QV_REGISTER_CLASS(Label) {
  c.property("text", &Label::set_text, &Label::get_text);
  // The numbers follow the declaration order of the enumerators, here and in the two tables below.
  c.enum_property("horizontal_alignment", &Label::set_horizontal_alignment, &Label::get_horizontal_alignment,
                  {{"LEFT", 0}, {"CENTER", 1}, {"RIGHT", 2}, {"FILL", 3}});
  c.enum_property("vertical_alignment", &Label::set_vertical_alignment, &Label::get_vertical_alignment,
                  {{"TOP", 0}, {"CENTER", 1}, {"BOTTOM", 2}, {"FILL", 3}});
  c.enum_property("autowrap_mode", &Label::set_autowrap_mode, &Label::get_autowrap_mode,
                  {{"OFF", 0}, {"ARBITRARY", 1}, {"WORD", 2}, {"WORD_SMART", 3}});
  c.property("auto_translate", &Label::set_auto_translate, &Label::is_auto_translating);
}

Label::Label() { set_mouse_filter(MouseFilter::IGNORE); }

Label::Label(const std::string& text) : Label() { _text = text; }

void Label::_text_changed() {
  // Has to come first: with the flag still set, _get_minimum_size would return the old size.
  _min_valid = false;
  update_minimum_size();
  queue_redraw();
}

void Label::set_text(const std::string& text) {
  if (text == _text) return;
  _text = text;
  _text_changed();
}

std::string Label::get_displayed_text() const { return _auto_translate ? tr(_text) : _text; }

void Label::set_horizontal_alignment(HorizontalAlignment a) {
  // Alignment only shifts lines inside the rectangle, so the cached minimum size stays valid.
  _h_align = a;
  queue_redraw();
}

void Label::set_vertical_alignment(VerticalAlignment a) {
  _v_align = a;
  queue_redraw();
}

void Label::set_autowrap_mode(AutowrapMode mode) {
  _autowrap = mode;
  _text_changed();
}

void Label::set_auto_translate(bool enabled) {
  _auto_translate = enabled;
  _text_changed();
}

void Label::_theme_changed() { _min_valid = false; }

void Label::_size_changed() {
  // A wrapped label's height follows its width.
  if (_autowrap != AutowrapMode::OFF) {
    _min_valid = false;
    update_minimum_size();
  }
}

float Label::get_line_height() const {
  return get_theme_font()->get_height(get_theme_font_size()) + float(get_theme_constant("line_spacing"));
}

std::vector<TextLine> Label::_layout(float width) const {
  auto font = get_theme_font();
  if (!font) return {};
  return font->break_lines(utf8_decode(get_displayed_text()), get_theme_font_size(),
                           _autowrap == AutowrapMode::OFF ? -1.0f : width, _autowrap == AutowrapMode::ARBITRARY);
}

int Label::get_line_count() const { return int(_layout(get_size().x).size()); }

float Label::get_wrapped_text_height(float width) const {
  auto font = get_theme_font();
  if (!font) return 0.0f;
  int size = get_theme_font_size();
  // Passes the width straight on rather than through _layout, so it wraps even when the autowrap
  // mode is OFF.
  auto lines = font->break_lines(utf8_decode(get_displayed_text()), size, width,
                                 _autowrap == AutowrapMode::ARBITRARY);
  float n = float(lines.size());
  // Spacing goes between lines only: 3 lines of height 20 with spacing 4 give 3 * 20 + 2 * 4 = 68.
  // The max keeps zero lines from subtracting a spacing.
  return n * font->get_height(size) + std::max(0.0f, n - 1.0f) * float(get_theme_constant("line_spacing"));
}

Vector2 Label::_get_minimum_size() const {
  if (_min_valid) return _min_cache;
  auto font = get_theme_font();
  Vector2 m(0.0f);
  if (font) {
    int size = get_theme_font_size();
    float spacing = float(get_theme_constant("line_spacing"));
    float outline = float(get_theme_constant("outline_size"));
    if (_autowrap == AutowrapMode::OFF) {
      auto lines = _layout(-1.0f);
      for (const TextLine& l : lines) m.x = std::max(m.x, l.width);
      float n = float(lines.size());
      m.y = n * font->get_height(size) + std::max(0.0f, n - 1.0f) * spacing;
      m.x = std::ceil(m.x + outline);
    } else {
      // m.x stays 0 when wrapping, so the text sets no lower limit on the width. Until the control
      // has a width, the height of one line is used.
      m.y = get_size().x > 0.0f ? get_wrapped_text_height(get_size().x) : font->get_height(size);
    }
    m.y = std::ceil(m.y);
  }
  _min_cache = m;
  _min_valid = true;
  return m;
}

void Label::_draw(Canvas& canvas) {
  auto font = get_theme_font();
  if (!font) return;
  int size = get_theme_font_size();
  std::vector<TextLine> lines = _layout(get_size().x);
  float font_h = font->get_height(size);
  float step = font_h + float(get_theme_constant("line_spacing"));
  float total = float(lines.size()) * font_h + std::max(0.0f, float(lines.size()) - 1.0f) * (step - font_h);
  float top = 0.0f;
  if (_v_align == VerticalAlignment::CENTER) top = std::floor((get_size().y - total) * 0.5f);
  else if (_v_align == VerticalAlignment::BOTTOM) top = get_size().y - total;
  // Line boxes are centred on the font's height: half the line gap above the ascent.
  float ascent = font->get_ascent(size), descent = font->get_descent(size);
  // With a height of 30, ascent 20 and descent 6 the gap is 4, so the first baseline lies 2 + 20 =
  // 22 below top.
  float baseline0 = top + (font_h - ascent - descent) * 0.5f + ascent;
  int outline = get_theme_constant("outline_size");
  Color color = get_theme_color("font_color");
  Color outline_color = get_theme_color("font_outline_color");
  // Pass 0 draws the outlines of all lines and pass 1 the fills, so no outline covers a
  // neighbouring line's letters. Without an outline the loop starts at pass 1.
  for (int pass = outline > 0 ? 0 : 1; pass < 2; ++pass) {
    float y = baseline0;
    for (const TextLine& line : lines) {
      float x = 0.0f;
      if (_h_align == HorizontalAlignment::CENTER) x = std::floor((get_size().x - line.width) * 0.5f);
      else if (_h_align == HorizontalAlignment::RIGHT) x = get_size().x - line.width;
      if (pass == 0) {
        float r = float(outline) * 0.5f;
        // The outline is made of copies of the line on a circle of radius r: an outline of 8 gives
        // r = 4 and 16 copies. The clamp keeps at least 8 for thin outlines and caps thick ones at
        // 24.
        int steps = std::clamp(int(r * 4.0f), 8, 24);
        for (int i = 0; i < steps; ++i) {
          float a = 6.2831853f * float(i) / float(steps);
          canvas.draw_text_line(font, {x + std::cos(a) * r, y + std::sin(a) * r}, line.text, size, outline_color);
        }
      } else {
        canvas.draw_text_line(font, {x, y}, line.text, size, color);
      }
      y += step;
    }
  }
}

}  // namespace qv
