/*
 * Turns mouse, touch and keyboard events into one press at a time, then draws the result as a
 * styled text button or a textured one. Input reaches the press-begin and press-end steps with a
 * pointer id, and these share the pressing flag, the inside flag and the owning pointer. Depending
 * on the action mode, one of the two runs the activation, which flips the toggle state before
 * announcing the press. Drawing keeps no state of its own: both button kinds ask for the current
 * draw mode on each draw, so whatever changes that mode has to queue a redraw. Signal handlers may
 * destroy the button, so the press steps hold a weak reference across their emits.
 */
#include "engine/ui/button.h"

#include <algorithm>
#include <cmath>

#include "engine/core/class_registry.h"
#include "engine/core/input.h"
#include "engine/core/input_event.h"
#include "engine/core/scene_tree.h"

namespace qv {

QV_REGISTER_CLASS(BaseButton) {
  c.property("disabled", &BaseButton::set_disabled, &BaseButton::is_disabled);
  c.property("toggle_mode", &BaseButton::set_toggle_mode, &BaseButton::is_toggle_mode);
  c.property("button_pressed", &BaseButton::set_pressed, &BaseButton::get_button_pressed);
  // Bound straight to the field, like keep_pressed_outside, since both are read only when a press
  // begins or ends and affect neither drawing nor size. The numbers follow the declaration order
  // of ActionMode.
  c.enum_property("action_mode", &BaseButton::action_mode, {{"BUTTON_PRESS", 0}, {"BUTTON_RELEASE", 1}});
  c.property("keep_pressed_outside", &BaseButton::keep_pressed_outside);
}

QV_REGISTER_CLASS(Button) {
  c.property("text", &Button::set_text, &Button::get_text);
  c.property("icon", &Button::set_icon, &Button::get_icon);
  c.property("flat", &Button::set_flat, &Button::is_flat);
  c.enum_property("alignment", &Button::set_text_alignment, &Button::get_text_alignment,
                  {{"LEFT", 0}, {"CENTER", 1}, {"RIGHT", 2}, {"FILL", 3}});
  c.property("expand_icon", &Button::set_expand_icon, &Button::is_expand_icon);
  c.property("auto_translate", &Button::set_auto_translate, &Button::is_auto_translating);
}

QV_REGISTER_CLASS(TextureButton) {
  c.property("texture_normal", &TextureButton::set_texture_normal, &TextureButton::get_texture_normal);
  c.property("texture_pressed", &TextureButton::set_texture_pressed, &TextureButton::get_texture_pressed);
  c.property("texture_hover", &TextureButton::set_texture_hover, &TextureButton::get_texture_hover);
  c.property("texture_disabled", &TextureButton::set_texture_disabled, &TextureButton::get_texture_disabled);
  c.property("texture_focused", &TextureButton::set_texture_focused, &TextureButton::get_texture_focused);
  c.property("ignore_texture_size", &TextureButton::set_ignore_texture_size, &TextureButton::get_ignore_texture_size);
  // The numbers must stay in step with the order of StretchMode in the header.
  c.enum_property("stretch_mode", &TextureButton::stretch_mode,
                  {{"SCALE", 0}, {"TILE", 1}, {"KEEP", 2}, {"KEEP_CENTERED", 3}, {"KEEP_ASPECT", 4},
                   {"KEEP_ASPECT_CENTERED", 5}, {"KEEP_ASPECT_COVERED", 6}});
  c.property("flip_h", &TextureButton::flip_h);
  c.property("flip_v", &TextureButton::flip_v);
}

namespace {
constexpr int kKeyReturn = 13;
constexpr int kKeySpace = 32;
// Differs from the mouse's -1, so a key release cannot end a press that the mouse began, and the
// reverse.
constexpr int kKeyboardPointer = -2;
}  // namespace

// --- BaseButton ---------------------------------------------------------------------------------

BaseButton::BaseButton() {
  // Key presses are handled only while the button has focus, so it must be focusable for keyboard
  // use.
  set_focus_mode(FocusMode::ALL);
  // Hover feeds get_draw_mode() and focus feeds the _draw() overrides, yet neither change alters a
  // field here, so these four connections are what refresh the picture.
  mouse_entered.connect(this, [this] { queue_redraw(); });
  mouse_exited.connect(this, [this] { queue_redraw(); });
  focus_entered.connect(this, [this] { queue_redraw(); });
  focus_exited.connect(this, [this] { queue_redraw(); });
}

// Disabling in the middle of a press ends it with button_up but without activating. The pointer's
// later release then finds _pressing false and is ignored.
void BaseButton::set_disabled(bool disabled) {
  if (_disabled == disabled) return;
  _disabled = disabled;
  if (disabled && _pressing) {
    _pressing = false;
    button_up.emit();
  }
  queue_redraw();
}

void BaseButton::set_toggle_mode(bool on) {
  _toggle_mode = on;
  queue_redraw();
}

// Outside toggle mode the value is stored silently, with no redraw or signal, because
// get_draw_mode() ignores it there. It shows once set_toggle_mode(true) is called, and that call
// emits no `toggled` either.
void BaseButton::set_pressed(bool on) {
  if (!_toggle_mode || _toggled_on == on) {
    _toggled_on = on;
    return;
  }
  // Stored before the emit, so a `toggled` handler that reads the state sees the new value, and
  // one that sets the same value again returns early instead of recursing.
  _toggled_on = on;
  queue_redraw();
  toggled.emit(on);
}

void BaseButton::set_pressed_no_signal(bool on) {
  _toggled_on = on;
  queue_redraw();
}

BaseButton::DrawMode BaseButton::get_draw_mode() const {
  if (_disabled) return DrawMode::DISABLED;
  // A press dragged outside stops looking pressed although it is still held, while a toggle button
  // that is on looks pressed with no pointer at all.
  bool down = (_pressing && _pressing_inside) || (_toggle_mode && _toggled_on);
  if (down) return is_hovered() ? DrawMode::HOVER_PRESSED : DrawMode::PRESSED;
  return is_hovered() ? DrawMode::HOVER : DrawMode::NORMAL;
}

void BaseButton::_gui_input(InputEvent& event) {
  if (auto* b = dynamic_cast<InputEventMouseButton*>(&event)) {
    if (b->button_index != MouseButton::LEFT) return;
    if (b->pressed) _press_begin(-1, b->position);
    else _press_end(-1, has_point(b->position));
  } else if (auto* m = dynamic_cast<InputEventMouseMotion*>(&event)) {
    // Motion matters only to the pointer that owns the press. The inside flag follows it for
    // drawing, and a redraw is queued only when the edge is crossed.
    if (_pressing && _pointer == -1) {
      bool inside = has_point(m->position);
      if (inside != _pressing_inside) queue_redraw();
      _pressing_inside = inside;
    }
  } else if (auto* t = dynamic_cast<InputEventScreenTouch*>(&event)) {
    if (t->pressed) _press_begin(t->index, t->position);
    else _press_end(t->index, !t->canceled && has_point(t->position));
  } else if (auto* d = dynamic_cast<InputEventScreenDrag*>(&event)) {
    if (_pressing && _pointer == d->index) {
      bool inside = has_point(d->position);
      if (inside != _pressing_inside) queue_redraw();
      _pressing_inside = inside;
    }
  } else if (auto* k = dynamic_cast<InputEventKey*>(&event); k && !k->echo && has_focus()) {
    // The focused button activates by "ui_accept" (Enter or Space when the map lacks it).
    const InputMap& map = get_tree()->input().map();
    bool accept = map.has_action("ui_accept") ? k->is_action(map, "ui_accept")
                                              : (k->keycode == kKeyReturn || k->keycode == kKeySpace);
    if (!accept) return;
    // A key has no position, so its press passes a dummy point and its release counts as inside.
    if (k->pressed) _press_begin(kKeyboardPointer, Vector2(0.0f));
    else _press_end(kKeyboardPointer, true);
  }
}

void BaseButton::_press_begin(int pointer, Vector2) {
  // The first pointer wins: a second finger or a key arriving during a press is ignored, and its
  // release is later rejected by the pointer check in _press_end().
  if (_disabled || _pressing) return;
  accept_event();
  _pressing = true;
  _pressing_inside = true;
  _pointer = pointer;
  queue_redraw();
  // A button_down handler may destroy the button, so the weak reference is tested before
  // action_mode is read. The press state is set before the emit, so handlers already see
  // is_pressing() as true.
  WeakRef<BaseButton> self(this);
  button_down.emit();
  if (self.get() && action_mode == ActionMode::BUTTON_PRESS) _activate();
}

void BaseButton::_press_end(int pointer, bool inside) {
  // Also drops releases whose press was already ended by set_disabled() or _pointer_cancelled().
  if (!_pressing || pointer != _pointer) return;
  accept_event();
  _pressing = false;
  queue_redraw();
  WeakRef<BaseButton> self(this);
  button_up.emit();
  // _disabled is tested after the emit because a button_up handler may have just disabled the
  // button, which cancels the activation.
  if (self.get() && action_mode == ActionMode::BUTTON_RELEASE && (inside || keep_pressed_outside) && !_disabled)
    _activate();
}

// Ends the press in either action mode without activating, whatever keep_pressed_outside says.
void BaseButton::_pointer_cancelled() {
  if (!_pressing) return;
  _pressing = false;
  queue_redraw();
  button_up.emit();
}

// Order is toggle state, `toggled`, the _pressed() hook, then `pressed`. The toggle handlers and
// the hook can each destroy the button, so it is checked after both; nothing touches members after
// the last emit.
void BaseButton::_activate() {
  WeakRef<BaseButton> self(this);
  if (_toggle_mode) {
    _toggled_on = !_toggled_on;
    toggled.emit(_toggled_on);
    if (!self.get()) return;
  }
  _pressed();
  if (self.get()) pressed.emit();
}

// --- Button -------------------------------------------------------------------------------------

void Button::set_text(const std::string& text) {
  // Setting the same text again costs no new layout or redraw.
  if (_text == text) return;
  _text = text;
  update_minimum_size();
  queue_redraw();
}

void Button::set_icon(std::shared_ptr<Texture2D> icon) {
  _icon = std::move(icon);
  update_minimum_size();
  queue_redraw();
}

void Button::set_flat(bool flat) {
  _flat = flat;
  queue_redraw();
}

void Button::set_text_alignment(HorizontalAlignment a) {
  _alignment = a;
  queue_redraw();
}

void Button::set_expand_icon(bool expand) {
  _expand_icon = expand;
  update_minimum_size();
  queue_redraw();
}

void Button::set_auto_translate(bool on) {
  _auto_translate = on;
  update_minimum_size();
  queue_redraw();
}

std::shared_ptr<StyleBox> Button::_style_for_mode() const {
  switch (get_draw_mode()) {
    case DrawMode::DISABLED: return get_theme_stylebox("disabled");
    case DrawMode::PRESSED:
    case DrawMode::HOVER_PRESSED: return get_theme_stylebox("pressed");
    case DrawMode::HOVER: return get_theme_stylebox("hover");
    default: return get_theme_stylebox("normal");
  }
}

// Sums text, icon, gap and style margins. With text 50x20, an icon 16x16, a separation of 4 and a
// style minimum of 8x6, the result is (50 + 16 + 4 + 8, 20 + 6) = 78x26. The "normal" style is
// used in every state, so hovering or pressing does not change the size.
Vector2 Button::_get_minimum_size() const {
  Vector2 m(0.0f);
  std::string text = get_displayed_text();
  auto font = get_theme_font();
  int size = get_theme_font_size();
  if (font && !text.empty()) m = font->get_multiline_string_size(text, size);
  // An expanding icon is left out because its size is derived from the height the button ends up
  // with.
  if (_icon && !_expand_icon) {
    m.x += _icon->get_size().x + (text.empty() ? 0.0f : float(get_theme_constant("h_separation")));
    m.y = std::max(m.y, _icon->get_size().y);
  }
  if (auto style = get_theme_stylebox("normal")) m += style->get_minimum_size();
  return glm::ceil(m);
}

void Button::_draw(Canvas& canvas) {
  Rect2 box(Vector2(0.0f), get_size());
  std::shared_ptr<StyleBox> style = _style_for_mode();
  if (!_flat) canvas.draw_style_box(style, box);
  // A state without its own style borrows the margins of "normal", so the content keeps its place.
  // Flat buttons keep the margins too, though no background is drawn.
  std::shared_ptr<StyleBox> layout_style = style ? style : get_theme_stylebox("normal");
  Rect2 inner = box;
  if (layout_style) {
    inner.position += Vector2(layout_style->get_margin(SIDE_LEFT), layout_style->get_margin(SIDE_TOP));
    // Clamped so a button smaller than its margins gets an empty content area, not a negative one.
    inner.size = glm::max(inner.size - layout_style->get_minimum_size(), Vector2(0.0f));
  }

  DrawMode mode = get_draw_mode();
  // Focus colours the text only in the normal state; disabled, pressed and hover take precedence.
  Color font_color = get_theme_color(mode == DrawMode::DISABLED ? "font_disabled_color"
                                     : (mode == DrawMode::PRESSED || mode == DrawMode::HOVER_PRESSED) ? "font_pressed_color"
                                     : mode == DrawMode::HOVER ? "font_hover_color"
                                     : has_focus() ? "font_focus_color"
                                                   : "font_color");
  std::string text = get_displayed_text();
  auto font = get_theme_font();
  int size = get_theme_font_size();
  Vector2 text_size = (font && !text.empty()) ? font->get_multiline_string_size(text, size) : Vector2(0.0f);

  Vector2 icon_size(0.0f);
  if (_icon) {
    icon_size = _icon->get_size();
    // Scales both axes by one factor: a 32x16 icon in a 40 high area grows by 2.5 to 80x40. The
    // height test avoids a division by zero.
    if (_expand_icon && icon_size.y > 0.0f) icon_size *= inner.size.y / icon_size.y;
  }
  float gap = (_icon && !text.empty()) ? float(get_theme_constant("h_separation")) : 0.0f;
  float content_w = icon_size.x + gap + text_size.x;
  float x = inner.position.x;
  // Icon, gap and text are placed as one block: 70 wide content in 100 starts 15 in. Content wider
  // than the area gets a negative offset and spills over both sides. FILL is placed like LEFT.
  if (_alignment == HorizontalAlignment::CENTER) x += std::floor((inner.size.x - content_w) * 0.5f);
  else if (_alignment == HorizontalAlignment::RIGHT) x += inner.size.x - content_w;
  if (_icon) {
    Color ic = get_theme_color(mode == DrawMode::DISABLED ? "icon_disabled_color" : "icon_normal_color");
    float y = inner.position.y + std::floor((inner.size.y - icon_size.y) * 0.5f);
    canvas.draw_texture_rect(_icon, Rect2(Vector2(x, y), icon_size), false, ic);
    x += icon_size.x + gap;
  }
  if (font && !text.empty()) {
    float ascent = font->get_ascent(size), descent = font->get_descent(size);
    float line_h = font->get_height(size);
    float top = inner.position.y + std::floor((inner.size.y - text_size.y) * 0.5f);
    // Splits the line's spare height evenly above and below the glyphs. With top 10, line height
    // 20, ascent 12 and descent 4, the baseline is at 10 + 2 + 12 = 24.
    Vector2 baseline(x, top + (line_h - ascent - descent) * 0.5f + ascent);
    int outline = get_theme_constant("outline_size");
    // The outline goes first so that the text covers its inner part.
    if (outline > 0)
      canvas.draw_string_outline(font, baseline, text, HorizontalAlignment::LEFT, -1.0f, size, outline,
                                 get_theme_color("font_outline_color"));
    canvas.draw_string(font, baseline, text, HorizontalAlignment::LEFT, -1.0f, size, font_color);
  }
  if (has_focus()) canvas.draw_style_box(get_theme_stylebox("focus"), box);
}

// --- Textures -----------------------------------------------------------------------------------

void draw_texture_stretched(Canvas& canvas, const std::shared_ptr<Texture2D>& texture, Vector2 size, StretchMode mode,
                            bool flip_h, bool flip_v, Color modulate) {
  // Empty textures are rejected here because the aspect modes below divide by the texture's width
  // and height.
  if (!texture || texture->get_width() <= 0 || texture->get_height() <= 0) return;
  Vector2 ts = texture->get_size();
  switch (mode) {
    case StretchMode::SCALE:
      canvas.draw_texture_rect(texture, Rect2(Vector2(0.0f), size), false, modulate, flip_h, flip_v);
      return;
    case StretchMode::TILE:
      canvas.draw_texture_rect(texture, Rect2(Vector2(0.0f), size), true, modulate, flip_h, flip_v);
      return;
    case StretchMode::KEEP:
      canvas.draw_texture_rect(texture, Rect2(Vector2(0.0f), ts), false, modulate, flip_h, flip_v);
      return;
    case StretchMode::KEEP_CENTERED:
      // Rounded down so the unscaled texture starts on a whole unit; a texture larger than the
      // rectangle gets a negative start and overhangs it.
      canvas.draw_texture_rect(texture, Rect2(glm::floor((size - ts) * 0.5f), ts), false, modulate, flip_h, flip_v);
      return;
    case StretchMode::KEEP_ASPECT:
    case StretchMode::KEEP_ASPECT_CENTERED: {
      // The smaller ratio makes the whole texture fit. A 64x32 texture in 100x100 gives
      // min(1.5625, 3.125), so it is drawn 100x50, and centring puts it at (0, 25).
      float s = std::min(size.x / ts.x, size.y / ts.y);
      Vector2 ds = ts * s;
      Vector2 pos = mode == StretchMode::KEEP_ASPECT_CENTERED ? (size - ds) * 0.5f : Vector2(0.0f);
      canvas.draw_texture_rect(texture, Rect2(pos, ds), false, modulate, flip_h, flip_v);
      return;
    }
    case StretchMode::KEEP_ASPECT_COVERED: {
      // The texture's centred region with the rectangle's aspect fills the whole rectangle.
      float s = std::max(size.x / ts.x, size.y / ts.y);
      // The larger ratio is divided back into texture units. For 64x32 in 100x100, s is 3.125, so
      // the region is 32x32 starting at (16, 0), and the sides are cropped.
      Vector2 region = size / s;
      Rect2 src((ts - region) * 0.5f, region);
      // The region call is given no flip flags, so mirroring is expressed as a source rectangle
      // that starts at the far edge with negative size: x 16, width 32 becomes x 48, width -32.
      if (flip_h) src.position.x += src.size.x, src.size.x = -src.size.x;
      if (flip_v) src.position.y += src.size.y, src.size.y = -src.size.y;
      canvas.draw_texture_rect_region(texture, Rect2(Vector2(0.0f), size), src, modulate);
      return;
    }
  }
}

// Unlike the other state textures, this one determines the minimum size, so it needs more than the
// redraw that _set() does.
void TextureButton::set_texture_normal(std::shared_ptr<Texture2D> t) {
  texture_normal = std::move(t);
  update_minimum_size();
  queue_redraw();
}

void TextureButton::set_ignore_texture_size(bool ignore) {
  ignore_texture_size = ignore;
  update_minimum_size();
}

Vector2 TextureButton::_get_minimum_size() const {
  if (ignore_texture_size || !texture_normal) return Vector2(0.0f);
  return texture_normal->get_size();
}

void TextureButton::_draw(Canvas& canvas) {
  std::shared_ptr<Texture2D> tex;
  switch (get_draw_mode()) {
    case DrawMode::DISABLED: tex = texture_disabled ? texture_disabled : texture_normal; break;
    case DrawMode::PRESSED:
    case DrawMode::HOVER_PRESSED:
      // Without a pressed texture, a hovered press falls back to the hover texture if there is
      // one, otherwise to the normal one. The result may still be null, in which case nothing is
      // drawn for the state.
      tex = texture_pressed ? texture_pressed : (texture_hover && get_draw_mode() == DrawMode::HOVER_PRESSED ? texture_hover : texture_normal);
      break;
    case DrawMode::HOVER: tex = texture_hover ? texture_hover : texture_normal; break;
    default: tex = texture_normal; break;
  }
  draw_texture_stretched(canvas, tex, get_size(), stretch_mode, flip_h, flip_v);
  // Drawn over the state texture with the same stretch and flips, so it lines up when both
  // textures have the same size.
  if (has_focus() && texture_focused) draw_texture_stretched(canvas, texture_focused, get_size(), stretch_mode, flip_h, flip_v);
}

}  // namespace qv
