#pragma once
/// Text display: alignment, wrapping, outline, translation of its text.

#include <string>
#include <vector>

#include "engine/ui/control.h"

namespace qv {

/// Draws text with the theme's "font", "font_size", "font_color", "outline_size",
/// "font_outline_color" and "line_spacing" (extra pixels between lines). With auto_translate
/// the text is a translation key, shown translated and re-translated when the locale changes.
class Label : public Control {
  QV_CLASS(Label, Control)

 public:
  enum class AutowrapMode { OFF, ARBITRARY, WORD, WORD_SMART };

  Label();
  explicit Label(const std::string& text);

  const std::string& get_text() const { return _text; }
  void set_text(const std::string& text);
  /// What is drawn: the translation of the text when auto_translate is on.
  std::string get_displayed_text() const;
  HorizontalAlignment get_horizontal_alignment() const { return _h_align; }
  void set_horizontal_alignment(HorizontalAlignment a);
  VerticalAlignment get_vertical_alignment() const { return _v_align; }
  void set_vertical_alignment(VerticalAlignment a);
  AutowrapMode get_autowrap_mode() const { return _autowrap; }
  void set_autowrap_mode(AutowrapMode mode);
  bool is_auto_translating() const { return _auto_translate; }
  void set_auto_translate(bool enabled);

  /// Baseline-to-baseline distance: the font's height plus "line_spacing".
  float get_line_height() const;
  /// Lines the text takes at the current width.
  int get_line_count() const;
  /// Height of the displayed text wrapped at `width` (a width of 0 or less: not wrapped).
  float get_wrapped_text_height(float width) const;

 protected:
  Vector2 _get_minimum_size() const override;
  void _draw(Canvas& canvas) override;
  void _size_changed() override;
  void _theme_changed() override;

 private:
  std::vector<TextLine> _layout(float width) const;
  void _text_changed();

  std::string _text;
  HorizontalAlignment _h_align = HorizontalAlignment::LEFT;
  VerticalAlignment _v_align = VerticalAlignment::TOP;
  AutowrapMode _autowrap = AutowrapMode::OFF;
  bool _auto_translate = true;
  mutable bool _min_valid = false;
  mutable Vector2 _min_cache{0.0f};
};

}  // namespace qv
