#pragma once
/// Buttons: the press/toggle state machine (BaseButton), the text-and-icon Button and the
/// image-per-state TextureButton.

#include <memory>
#include <string>

#include "engine/render/texture.h"
#include "engine/ui/control.h"

namespace qv {

/// Presses by mouse left button, by a finger (each finger by its index) or, while focused, by
/// "ui_accept". With BUTTON_PRESS the button acts when the pointer goes down, with
/// BUTTON_RELEASE when it comes up inside.
class BaseButton : public Control {
  QV_CLASS(BaseButton, Control)

 public:
  enum class ActionMode { BUTTON_PRESS, BUTTON_RELEASE };
  enum class DrawMode { NORMAL, PRESSED, HOVER, DISABLED, HOVER_PRESSED };

  ActionMode action_mode = ActionMode::BUTTON_RELEASE;
  /// A press dragged outside still acts on release.
  bool keep_pressed_outside = false;

  Signal<> pressed;       ///< The button acted (after `toggled` for toggle buttons).
  Signal<> button_down;   ///< A pointer went down on it.
  Signal<> button_up;     ///< That pointer came up (or the press was taken over).
  Signal<bool> toggled;   ///< A toggle button's state changed.

  BaseButton();

  bool is_disabled() const { return _disabled; }
  void set_disabled(bool disabled);
  bool is_toggle_mode() const { return _toggle_mode; }
  void set_toggle_mode(bool on);
  /// The toggle state (toggle buttons) or whether a pointer holds it down.
  bool is_pressed() const { return _toggle_mode ? _toggled_on : _pressing; }
  /// Sets the toggle state; emits `toggled` when it changes.
  void set_pressed(bool on);
  void set_pressed_no_signal(bool on);
  bool get_button_pressed() const { return _toggled_on; }
  /// Whether a pointer is holding it down now.
  bool is_pressing() const { return _pressing; }
  DrawMode get_draw_mode() const;

  void _pointer_cancelled() override;

 protected:
  void _gui_input(InputEvent& event) override;
  /// Called when it acts, before the `pressed` signal.
  virtual void _pressed() {}

 private:
  void _press_begin(int pointer, Vector2 local);
  void _press_end(int pointer, bool inside);
  void _activate();

  bool _disabled = false;
  bool _toggle_mode = false;
  bool _toggled_on = false;
  bool _pressing = false;
  bool _pressing_inside = false;
  int _pointer = 0;  // -1: mouse, -2: keyboard; touch index otherwise
};

/// A button with a style per state ("normal", "hover", "pressed", "disabled", "focus"), text
/// and an optional icon left of it.
class Button : public BaseButton {
  QV_CLASS(Button, BaseButton)

 public:
  Button() = default;
  explicit Button(const std::string& text) { _text = text; }

  const std::string& get_text() const { return _text; }
  void set_text(const std::string& text);
  std::shared_ptr<Texture2D> get_icon() const { return _icon; }
  void set_icon(std::shared_ptr<Texture2D> icon);
  bool is_flat() const { return _flat; }
  /// No background styles (the focus style still shows).
  void set_flat(bool flat);
  HorizontalAlignment get_text_alignment() const { return _alignment; }
  void set_text_alignment(HorizontalAlignment a);
  bool is_expand_icon() const { return _expand_icon; }
  /// The icon scales to the available height.
  void set_expand_icon(bool expand);
  bool is_auto_translating() const { return _auto_translate; }
  void set_auto_translate(bool on);
  std::string get_displayed_text() const { return _auto_translate ? tr(_text) : _text; }

 protected:
  Vector2 _get_minimum_size() const override;
  void _draw(Canvas& canvas) override;

 private:
  std::shared_ptr<StyleBox> _style_for_mode() const;
  std::string _text;
  std::shared_ptr<Texture2D> _icon;
  bool _flat = false;
  bool _expand_icon = false;
  bool _auto_translate = true;
  HorizontalAlignment _alignment = HorizontalAlignment::CENTER;
};

/// How a texture fills a control's rectangle.
enum class StretchMode { SCALE, TILE, KEEP, KEEP_CENTERED, KEEP_ASPECT, KEEP_ASPECT_CENTERED, KEEP_ASPECT_COVERED };

/// Draws `texture` into `size` from the origin by `mode`.
void draw_texture_stretched(Canvas& canvas, const std::shared_ptr<Texture2D>& texture, Vector2 size, StretchMode mode,
                            bool flip_h, bool flip_v, Color modulate = Color());

/// A button drawn as one texture per state; its minimum size is the normal texture's unless
/// ignore_texture_size.
class TextureButton : public BaseButton {
  QV_CLASS(TextureButton, BaseButton)

 public:
  std::shared_ptr<Texture2D> texture_normal;
  std::shared_ptr<Texture2D> texture_pressed;
  std::shared_ptr<Texture2D> texture_hover;
  std::shared_ptr<Texture2D> texture_disabled;
  std::shared_ptr<Texture2D> texture_focused;
  bool ignore_texture_size = false;
  StretchMode stretch_mode = StretchMode::SCALE;
  bool flip_h = false;
  bool flip_v = false;

  void set_texture_normal(std::shared_ptr<Texture2D> t);
  std::shared_ptr<Texture2D> get_texture_normal() const { return texture_normal; }
  void set_texture_pressed(std::shared_ptr<Texture2D> t) { _set(texture_pressed, std::move(t)); }
  std::shared_ptr<Texture2D> get_texture_pressed() const { return texture_pressed; }
  void set_texture_hover(std::shared_ptr<Texture2D> t) { _set(texture_hover, std::move(t)); }
  std::shared_ptr<Texture2D> get_texture_hover() const { return texture_hover; }
  void set_texture_disabled(std::shared_ptr<Texture2D> t) { _set(texture_disabled, std::move(t)); }
  std::shared_ptr<Texture2D> get_texture_disabled() const { return texture_disabled; }
  void set_texture_focused(std::shared_ptr<Texture2D> t) { _set(texture_focused, std::move(t)); }
  std::shared_ptr<Texture2D> get_texture_focused() const { return texture_focused; }
  void set_ignore_texture_size(bool ignore);
  bool get_ignore_texture_size() const { return ignore_texture_size; }

 protected:
  Vector2 _get_minimum_size() const override;
  void _draw(Canvas& canvas) override;

 private:
  void _set(std::shared_ptr<Texture2D>& slot, std::shared_ptr<Texture2D> t) {
    slot = std::move(t);
    queue_redraw();
  }
};

}  // namespace qv
