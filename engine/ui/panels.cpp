/*
 * Implements simple drawing controls that paint in local coordinates, starting at (0, 0). Setters
 * store a value and then announce what it affects: queue_redraw for the picture,
 * update_minimum_size where _get_minimum_size reads the value. Panel and TextureRect hand the
 * painting to a style box or a stretch routine, while NinePatchRect cuts texture and rectangle
 * into a 3 by 3 grid itself.
 */
#include "engine/ui/panels.h"

#include "engine/core/class_registry.h"

namespace qv {

QV_REGISTER_CLASS(Panel) {}
QV_REGISTER_CLASS(ColorRect) { c.property("color", &ColorRect::set_color, &ColorRect::get_color); }
QV_REGISTER_CLASS(TextureRect) {
  c.property("texture", &TextureRect::set_texture, &TextureRect::get_texture);
  c.enum_property("expand_mode", &TextureRect::set_expand_mode, &TextureRect::get_expand_mode,
                  {{"KEEP_SIZE", 0}, {"IGNORE_SIZE", 1}});
  c.enum_property("stretch_mode", &TextureRect::set_stretch_mode, &TextureRect::get_stretch_mode,
                  {{"SCALE", 0}, {"TILE", 1}, {"KEEP", 2}, {"KEEP_CENTERED", 3}, {"KEEP_ASPECT", 4},
                   {"KEEP_ASPECT_CENTERED", 5}, {"KEEP_ASPECT_COVERED", 6}});
  c.property("flip_h", &TextureRect::set_flip_h, &TextureRect::is_flipped_h);
  c.property("flip_v", &TextureRect::set_flip_v, &TextureRect::is_flipped_v);
}
QV_REGISTER_CLASS(NinePatchRect) {
  c.property("texture", &NinePatchRect::set_texture, &NinePatchRect::get_texture);
  c.property("patch_margin_left", &NinePatchRect::patch_margin_left);
  c.property("patch_margin_top", &NinePatchRect::patch_margin_top);
  c.property("patch_margin_right", &NinePatchRect::patch_margin_right);
  c.property("patch_margin_bottom", &NinePatchRect::patch_margin_bottom);
  c.property("draw_center", &NinePatchRect::draw_center);
}

void Panel::_draw(Canvas& canvas) { canvas.draw_style_box(get_theme_stylebox("panel"), Rect2(Vector2(0.0f), get_size())); }

void ColorRect::set_color(Color c) {
  _color = c;
  queue_redraw();
}

void ColorRect::_draw(Canvas& canvas) { canvas.draw_rect(Rect2(Vector2(0.0f), get_size()), _color); }

TextureRect::TextureRect() { set_mouse_filter(MouseFilter::PASS); }

void TextureRect::set_texture(std::shared_ptr<Texture2D> texture) {
  _texture = std::move(texture);
  update_minimum_size();
  queue_redraw();
}

void TextureRect::set_expand_mode(ExpandMode mode) {
  _expand_mode = mode;
  // No redraw is queued here, as _draw does not read the expand mode; only _get_minimum_size does.
  update_minimum_size();
}

void TextureRect::set_stretch_mode(StretchMode mode) {
  _stretch_mode = mode;
  queue_redraw();
}

void TextureRect::set_flip_h(bool v) {
  _flip_h = v;
  queue_redraw();
}

void TextureRect::set_flip_v(bool v) {
  _flip_v = v;
  queue_redraw();
}

Vector2 TextureRect::_get_minimum_size() const {
  if (!_texture || _expand_mode == ExpandMode::IGNORE_SIZE) return Vector2(0.0f);
  return _texture->get_size();
}

void TextureRect::_draw(Canvas& canvas) {
  draw_texture_stretched(canvas, _texture, get_size(), _stretch_mode, _flip_h, _flip_v);
}

NinePatchRect::NinePatchRect() { set_mouse_filter(MouseFilter::IGNORE); }

void NinePatchRect::set_texture(std::shared_ptr<Texture2D> texture) {
  _texture = std::move(texture);
  // The minimum size comes from the margins alone, so a new texture needs only a redraw.
  queue_redraw();
}

void NinePatchRect::set_patch_margin(Side side, int value) {
  // Indexed by side, so the order must match the values of Side. Unlike a direct write to the
  // public field, this also refreshes the minimum size and the drawing.
  int* m[4] = {&patch_margin_left, &patch_margin_top, &patch_margin_right, &patch_margin_bottom};
  *m[side] = value;
  update_minimum_size();
  queue_redraw();
}

Vector2 NinePatchRect::_get_minimum_size() const {
  // Leaves room for the corners at full size; in a smaller control opposite corners would overlap.
  return {float(patch_margin_left + patch_margin_right), float(patch_margin_top + patch_margin_bottom)};
}

void NinePatchRect::_draw(Canvas& canvas) {
  if (!_texture || _texture->get_width() <= 0) return;
  Vector2 ts = _texture->get_size(), s = get_size();
  // Cut lines of the columns and rows, sx and sy in the texture, dx and dy in the control. With
  // margins of 10, a texture 32 wide on a control 100 wide is cut at 0, 10, 22, 32 and 0, 10, 90,
  // 100: corners stay 10 wide while the middle 12 stretch to 80.
  const float sx[4] = {0.0f, float(patch_margin_left), ts.x - float(patch_margin_right), ts.x};
  const float sy[4] = {0.0f, float(patch_margin_top), ts.y - float(patch_margin_bottom), ts.y};
  const float dx[4] = {0.0f, float(patch_margin_left), s.x - float(patch_margin_right), s.x};
  const float dy[4] = {0.0f, float(patch_margin_top), s.y - float(patch_margin_bottom), s.y};
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      if (i == 1 && j == 1 && !draw_center) continue;
      Rect2 dst(dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]);
      Rect2 src(sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]);
      // A margin of 0 makes an empty column or row, and a control narrower than its margins a
      // negative middle one: width 15 with margins of 10 gives 5 - 10 = -5.
      if (dst.size.x <= 0.0f || dst.size.y <= 0.0f || src.size.x <= 0.0f || src.size.y <= 0.0f) continue;
      canvas.draw_texture_rect_region(_texture, dst, src);
    }
  }
}

}  // namespace qv
