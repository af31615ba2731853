#pragma once
/// Plain drawing controls: Panel (a style box), ColorRect, TextureRect and NinePatchRect.

#include <memory>

#include "engine/render/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/control.h"

namespace qv {

/// Draws its "panel" style over its whole rectangle.
class Panel : public Control {
  QV_CLASS(Panel, Control)

 protected:
  void _draw(Canvas& canvas) override;
};

/// A filled rectangle.
class ColorRect : public Control {
  QV_CLASS(ColorRect, Control)

 public:
  Color get_color() const { return _color; }
  void set_color(Color c);

 protected:
  void _draw(Canvas& canvas) override;

 private:
  Color _color{1, 1, 1, 1};
};

/// An image in the rectangle by a stretch mode; with KEEP_SIZE its minimum size is the image's.
class TextureRect : public Control {
  QV_CLASS(TextureRect, Control)

 public:
  enum class ExpandMode { KEEP_SIZE, IGNORE_SIZE };

  TextureRect();
  std::shared_ptr<Texture2D> get_texture() const { return _texture; }
  void set_texture(std::shared_ptr<Texture2D> texture);
  ExpandMode get_expand_mode() const { return _expand_mode; }
  void set_expand_mode(ExpandMode mode);
  StretchMode get_stretch_mode() const { return _stretch_mode; }
  void set_stretch_mode(StretchMode mode);
  bool is_flipped_h() const { return _flip_h; }
  void set_flip_h(bool v);
  bool is_flipped_v() const { return _flip_v; }
  void set_flip_v(bool v);

 protected:
  Vector2 _get_minimum_size() const override;
  void _draw(Canvas& canvas) override;

 private:
  std::shared_ptr<Texture2D> _texture;
  ExpandMode _expand_mode = ExpandMode::KEEP_SIZE;
  StretchMode _stretch_mode = StretchMode::SCALE;
  bool _flip_h = false;
  bool _flip_v = false;
};

/// An image cut in nine by patch margins: corners keep their size, edges and centre stretch.
class NinePatchRect : public Control {
  QV_CLASS(NinePatchRect, Control)

 public:
  int patch_margin_left = 0;
  int patch_margin_top = 0;
  int patch_margin_right = 0;
  int patch_margin_bottom = 0;
  bool draw_center = true;

  NinePatchRect();
  std::shared_ptr<Texture2D> get_texture() const { return _texture; }
  void set_texture(std::shared_ptr<Texture2D> texture);
  void set_patch_margin(Side side, int value);

 protected:
  Vector2 _get_minimum_size() const override;
  void _draw(Canvas& canvas) override;

 private:
  std::shared_ptr<Texture2D> _texture;
};

}  // namespace qv
