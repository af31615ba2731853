#pragma once
/// The tree's UI module: routes pointer, touch and key input to controls, steps tweens, and
/// draws every canvas item after the 3D scene.

#include <map>
#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/core/tree_extension.h"
#include "engine/ui/canvas.h"
#include "engine/ui/control.h"

namespace qv {

class CanvasRenderer;
class SceneTree;
class Tween;

/// The tree's UI: input routing, tweens and canvas drawing.
class UiServer : public TreeExtension {
 public:
  explicit UiServer(SceneTree& tree);
  ~UiServer() override;

  /// Emitted when the pointer moves over a control with another cursor shape (after the display
  /// was asked to show it).
  Signal<Control::CursorShape> cursor_shape_changed;
  /// Seconds the pointer rests on a control before its tooltip shows.
  double tooltip_delay = 0.5;

  /// Draws with GL (a GL 3.3 core context must be current when frames are drawn) or lays out only.
  void set_use_gl(bool use_gl);
  bool uses_gl() const { return _use_gl; }

  // --- Step hooks -----------------------------------------------------------------------------
  /// After the raw input stage: pointer events go to the top-most control under the point and
  /// up through parents that pass them; touches route per index and never act as a mouse.
  /// While the mouse is captured its events pass the controls by.
  void gui_input(InputEvent& event) override;
  /// Steps tweens (bound nodes' process mode decides whether they run while paused).
  void process(double delta) override;
  void render() override;
  int render_priority() const override { return 100; }

  // --- Queries --------------------------------------------------------------------------------
  /// This frame's drawing: visible canvas items by layer, then tree order, tooltip last.
  const DrawList& build_draw_list();
  /// The top-most control under a viewport point that takes pointer input, or null.
  Control* find_control_at(Vector2 point);
  Control* get_focus_owner() const { return _focus.get(); }
  Control* get_hovered_control() const { return _hovered.get(); }
  Control::CursorShape get_cursor_shape() const { return _cursor; }
  /// The text of the tooltip showing now (empty when none).
  const std::string& get_visible_tooltip() const { return _tooltip_text; }

  // --- Tweens ---------------------------------------------------------------------------------
  std::shared_ptr<Tween> create_tween(Node* bound);
  int get_running_tween_count() const { return int(_tweens.size()); }

 private:
  friend class Control;

  struct Entry {
    CanvasItem* item = nullptr;
    Transform2D xform;
    Color modulate;
    bool clipped = false;
    Rect2 clip;
    int layer = 0;
  };
  struct State {
    Transform2D xform;
    Color modulate;
    bool clipped = false;
    Rect2 clip;
    int layer = 0;
  };
  struct Pointer {
    WeakRef<Control> target;
    Vector2 start{0.0f};
    bool claimed = false;  ///< A scroll container took the gesture over.
  };

  void _collect(Node* node, const State& state, bool parent_is_item);
  const std::vector<Entry>& _entries();
  bool _route(Control* target, InputEvent& event, bool keys);
  bool _route_pointer(int pointer, InputEvent& event, Vector2 position, bool pressed, bool released, bool motion);
  void _update_hover(Vector2 position);
  void _check_scroll_claim(Pointer& p, Vector2 position);
  void _set_focus(Control* control);
  void _release_focus(Control* control);
  void _on_viewport_resized();
  void _draw_tooltip(DrawList& list);

  SceneTree& _tree;
  bool _use_gl = false;
  std::unique_ptr<CanvasRenderer> _renderer;
  std::vector<Entry> _entry_list;
  DrawList _frame;
  WeakRef<Control> _focus;
  WeakRef<Control> _hovered;
  std::map<int, Pointer> _pointers;  // -1: the mouse's left button; touch indices otherwise
  int _mouse_buttons_held = 0;
  bool _accepted = false;
  Control::CursorShape _cursor = Control::CursorShape::ARROW;
  double _hover_time = 0.0;
  Vector2 _mouse_position{0.0f};
  std::string _tooltip_text;
  std::vector<std::shared_ptr<Tween>> _tweens;
};

}  // namespace qv
