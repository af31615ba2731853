/*
 * Draws a scene tree's canvas items and delivers input to its controls. A walk of the tree yields
 * a flat list of visible items in paint order, with final transform, colour and clip; drawing
 * reads it forwards and hit tests read it backwards, so the topmost control is found first.
 * gui_input() picks a target and _route() offers the event to it and then to its parent controls.
 * process() keeps hover, focus, tooltip and tweens current, and render() passes the finished list
 * to GL. Controls are remembered through weak references, because handlers may free them.
 */
#include "engine/ui/ui_server.h"

#include <algorithm>

#include "engine/core/display_server.h"
#include "engine/core/input.h"
#include "engine/core/input_event.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas_renderer.h"
#include "engine/ui/containers.h"
#include "engine/ui/focus_navigation.h"
#include "engine/ui/tween.h"

namespace qv {

namespace {

// The upright box around the transformed corners, so a rotated control clips to its bounds, not to
// its tilted outline. A size of 10 by 20 turned by 90 degrees spans x from -20 to 0 and y from 0
// to 10.
Rect2 transformed_bounds(const Transform2D& xf, Vector2 size) {
  Vector2 pts[4] = {xf.xform({0.0f, 0.0f}), xf.xform({size.x, 0.0f}), xf.xform(size), xf.xform({0.0f, size.y})};
  Vector2 lo = pts[0], hi = pts[0];
  for (const Vector2& p : pts) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  return {lo, hi - lo};
}

// Null when the parent is missing or is another kind of node, which ends every walk up the
// controls.
Control* parent_control(Control* c) { return dynamic_cast<Control*>(c->get_parent()); }

// Rewrites an event's positions into a control's local coordinates.
void localize(InputEvent& event, const Transform2D& to_local) {
  // Positions take the full transform, while relative movement takes just rotation and scale,
  // since an offset has no origin to shift.
  if (auto* m = dynamic_cast<InputEventMouse*>(&event)) m->position = to_local.xform(m->position);
  if (auto* mm = dynamic_cast<InputEventMouseMotion*>(&event)) mm->relative = to_local.basis_xform(mm->relative);
  if (auto* t = dynamic_cast<InputEventScreenTouch*>(&event)) t->position = to_local.xform(t->position);
  if (auto* d = dynamic_cast<InputEventScreenDrag*>(&event)) {
    d->position = to_local.xform(d->position);
    d->relative = to_local.basis_xform(d->relative);
  }
}

}  // namespace

UiServer::UiServer(SceneTree& tree) : _tree(tree) {
  if (Viewport* root = tree.get_root()) root->size_changed.connect(nullptr, [this] { _on_viewport_resized(); });
}

UiServer::~UiServer() {
  if (!_renderer) return;
  _renderer.reset();
  // The window's context goes with the tree: GL names cached elsewhere (font atlases, textures)
  // must not be taken for valid in the next context.
  gl_context::set_current(false);
}

// Turning GL on merely permits drawing; the renderer is created by the next render(). Turning it
// off frees the renderer at once.
void UiServer::set_use_gl(bool use_gl) {
  _use_gl = use_gl;
  if (!use_gl) _renderer.reset();
}

// --- Canvas order -------------------------------------------------------------------------------

void UiServer::_collect(Node* node, const State& state, bool parent_is_item) {
  // Parents are recorded before their children, so children paint over them. A hidden layer or
  // item is skipped together with its whole subtree.
  for (Node* child : node->get_children()) {
    if (auto* layer = dynamic_cast<CanvasLayer*>(child)) {
      if (!layer->is_visible()) continue;
      // A layer starts from a fresh state: it takes no transform, colour or clip from the items
      // around it.
      State s;
      s.layer = layer->get_layer();
      _collect(layer, s, false);
    } else if (auto* item = dynamic_cast<CanvasItem*>(child)) {
      if (!item->is_visible()) continue;
      State s = state;
      // An item under a plain node starts anew in the same way but keeps its layer number.
      if (!parent_is_item) {
        s.xform = Transform2D();
        s.modulate = Color();
        s.clipped = false;
      }
      s.xform = s.xform * item->get_transform();
      s.modulate = s.modulate * item->get_modulate();
      // The self modulate goes into this entry alone and is not handed down. The clip recorded
      // here comes from the ancestors, so a clipping control does not cut its own drawing.
      _entry_list.push_back({item, s.xform, s.modulate * item->get_self_modulate(), s.clipped, s.clip, s.layer});
      if (auto* control = dynamic_cast<Control*>(item); control && control->is_clipping_contents()) {
        Rect2 r = transformed_bounds(s.xform, control->get_size());
        // Nested clips narrow each other: x from 0 to 100 inside x from 50 to 150 leaves 50 to
        // 100.
        s.clip = s.clipped ? s.clip.intersection(r) : r;
        s.clipped = true;
      }
      _collect(item, s, true);
    } else {
      _collect(child, state, false);
    }
  }
}

// The list is rebuilt at every call in a shared member, so the returned reference shows new
// contents after the next call.
const std::vector<UiServer::Entry>& UiServer::_entries() {
  _entry_list.clear();
  if (Viewport* root = _tree.get_root()) _collect(root, State{}, false);
  // The sort must be stable: items on the same layer have to keep their tree order, which is their
  // paint order.
  std::stable_sort(_entry_list.begin(), _entry_list.end(),
                   [](const Entry& a, const Entry& b) { return a.layer < b.layer; });
  return _entry_list;
}

// Returns a member that is refilled each time. The tooltip is appended last and so covers every
// layer.
const DrawList& UiServer::build_draw_list() {
  _frame.clear();
  for (const Entry& e : _entries()) {
    const DrawList& list = e.item->get_draw_list();
    if (!list.empty()) _frame.append(list, e.xform, e.modulate, e.clipped, e.clip);
  }
  _draw_tooltip(_frame);
  return _frame;
}

void UiServer::_draw_tooltip(DrawList& list) {
  if (_tooltip_text.empty()) return;
  auto font = Font::get_default();
  if (!font) return;
  const int size = 14;
  // The style may be null; the text is then drawn without a panel and without margins.
  auto style = theme_defaults::find_stylebox("TooltipPanel", "panel");
  Vector2 text = font->get_multiline_string_size(_tooltip_text, size);
  Vector2 box = text + (style ? style->get_minimum_size() : Vector2(0.0f));
  Vector2 pos = _mouse_position + Vector2(12.0f, 20.0f);
  Vector2 vp = _tree.get_root()->get_size();
  // Keeps the box inside the viewport: at a width of 800, a box of 100 and the mouse at 750, x
  // goes from 762 to 700. The lower limit is applied last, so a box larger than the viewport shows
  // its top left part.
  pos = glm::max(glm::min(pos, vp - box), Vector2(0.0f));
  DrawList local;
  Canvas canvas(local);
  canvas.draw_style_box(style, Rect2(Vector2(0.0f), box));
  Vector2 origin = style ? Vector2(style->get_margin(SIDE_LEFT), style->get_margin(SIDE_TOP)) : Vector2(0.0f);
  Color color(0.875f, 0.875f, 0.875f, 1.0f);
  theme_defaults::find_color("TooltipLabel", "font_color", color);
  canvas.draw_string(font, origin + Vector2(0.0f, font->get_ascent(size)), _tooltip_text, HorizontalAlignment::LEFT,
                     -1.0f, size, color);
  // The box is laid out around its own origin and moved into place here, rounded down to whole
  // pixels.
  list.append(local, Transform2D::translation(glm::floor(pos)), Color(), false, Rect2());
}

// Ignoring controls and those that may not process are passed over, so the point can reach what
// lies beneath them.
Control* UiServer::find_control_at(Vector2 point) {
  const std::vector<Entry>& entries = _entries();
  for (size_t i = entries.size(); i-- > 0;) {
    const Entry& e = entries[i];
    auto* c = dynamic_cast<Control*>(e.item);
    if (!c || c->get_mouse_filter() == Control::MouseFilter::IGNORE || !c->can_process()) continue;
    // The clip is in viewport coordinates and is tested with the raw point; the control's own
    // shape is tested after converting the point to local space, which covers rotation and scale.
    if (e.clipped && !e.clip.has_point(point)) continue;
    if (c->has_point(e.xform.affine_inverse().xform(point))) return c;
  }
  return nullptr;
}

// --- Input --------------------------------------------------------------------------------------

bool UiServer::_route(Control* target, InputEvent& event, bool keys) {
  // The chain of parents is recorded before anything is delivered, because a handler may free or
  // move controls. Each link is checked again when its turn comes.
  std::vector<WeakRef<Control>> chain;
  for (Control* c = target; c; c = parent_control(c)) chain.emplace_back(c);
  for (auto& ref : chain) {
    Control* c = ref.get();
    if (!c || !c->is_inside_tree() || !c->can_process()) continue;
    if (!keys && c->get_mouse_filter() == Control::MouseFilter::IGNORE) continue;
    // Each control gets its own copy, so converting positions for one leaves the original in
    // viewport coordinates for the next.
    std::unique_ptr<InputEvent> local = event.clone();
    if (!keys) localize(*local, c->get_global_transform().affine_inverse());
    _accepted = false;
    c->_deliver_input(*local);
    // A handler may also mark the event handled through the viewport or the tree.
    if (_accepted || _tree.is_input_handled() ||
        (!keys && ref.get() && c->get_mouse_filter() == Control::MouseFilter::STOP)) {
      // Pointer events also end at a control with the STOP filter, even if it did not accept them;
      // key events go on up until something accepts them.
      _tree.set_input_as_handled();
      return true;
    }
  }
  return false;
}

void UiServer::_check_scroll_claim(Pointer& p, Vector2 position) {
  Control* target = p.target.get();
  if (p.claimed || !target) return;
  for (Control* c = target; c; c = parent_control(c)) {
    auto* sc = dynamic_cast<ScrollContainer*>(c);
    // Containers that cannot scroll vertically are passed over in favour of one further out.
    if (!sc || !sc->can_scroll_vertically()) continue;
    // Distance is measured from the press, not from the last event: with a deadzone of 10 and a
    // press at y = 100, 110 is still a press and 111 starts a scroll.
    if (std::abs(position.y - p.start.y) <= float(sc->scroll_deadzone)) return;
    // The drag becomes a scroll: the pressed controls below forget their press.
    std::vector<WeakRef<Control>> below;
    for (Control* b = target; b && b != sc; b = parent_control(b)) below.emplace_back(b);
    for (auto& ref : below)
      if (Control* b = ref.get()) b->_pointer_cancelled();
    // From here on motion and release go to the container, and the flag keeps later motion from
    // claiming the pointer again.
    p.claimed = true;
    p.target = sc;
    sc->begin_drag();
    return;
  }
}

bool UiServer::_route_pointer(int pointer, InputEvent& event, Vector2 position, bool pressed, bool released,
                              bool motion) {
  if (pressed) {
    Control* target = find_control_at(position);
    // The press is recorded even when nothing was hit, so a drag begun on empty space does not
    // reach controls it passes over.
    _pointers[pointer] = Pointer{WeakRef<Control>(target), position, false};
    if (!target) return false;
    // Focus moves before the press is delivered, so the handler already finds its control focused.
    if (target->get_focus_mode() != Control::FocusMode::NONE) _set_focus(target);
    return _route(target, event, false);
  }
  auto it = _pointers.find(pointer);
  // A release or drag whose press was not recorded is dropped.
  if (it == _pointers.end()) return false;
  if (released) {
    // The reference is copied because the entry is erased before delivery; handlers of the release
    // then find the pointer already up.
    WeakRef<Control> target = it->second.target;
    _pointers.erase(it);
    Control* t = target.get();
    return t ? _route(t, event, false) : false;
  }
  // Motion goes to the control that was pressed, even after the pointer has left it.
  if (motion) {
    _check_scroll_claim(it->second, position);
    Control* t = it->second.target.get();
    return t ? _route(t, event, false) : false;
  }
  return false;
}

void UiServer::_update_hover(Vector2 position) {
  Control* now = find_control_at(position);
  Control* before = _hovered.get();
  if (now != before) {
    // The new state is stored before any handler runs, and _hovered is read again after the exit
    // signal, since that handler may change or free things.
    _hovered = now;
    _hover_time = 0.0;
    _tooltip_text.clear();
    if (before) {
      before->_notification(Control::NOTIFICATION_MOUSE_EXIT);
      before->mouse_exited.emit();
    }
    if (Control* c = _hovered.get()) {
      c->_notification(Control::NOTIFICATION_MOUSE_ENTER);
      c->mouse_entered.emit();
    }
  }
  // Checked at every motion: a hovered control may change its cursor meanwhile.
  Control::CursorShape shape = _hovered.get() ? _hovered->mouse_default_cursor_shape : Control::CursorShape::ARROW;
  if (shape != _cursor) {
    _cursor = shape;
    _tree.display().cursor_set_shape(int(shape));
    cursor_shape_changed.emit(shape);
  }
}

void UiServer::gui_input(InputEvent& event) {
  // A captured mouse steers the game (camera look, kicks); its events skip the controls.
  if (dynamic_cast<InputEventMouse*>(&event) && _tree.input().get_mouse_mode() == MouseMode::CAPTURED) {
    // Key -1 stands for the mouse, while touches use their own index. Erasing it forgets a press
    // still held when the mouse was captured.
    _pointers.erase(-1);
    if (Control* h = _hovered.get()) {
      _hovered.reset();
      h->mouse_exited.emit();
    }
    return;
  }
  if (auto* mb = dynamic_cast<InputEventMouseButton*>(&event)) {
    _mouse_position = mb->position;
    if (mb->button_index == MouseButton::WHEEL_UP || mb->button_index == MouseButton::WHEEL_DOWN) {
      if (!mb->pressed) return;
      Control* target = find_control_at(mb->position);
      int steps = mb->button_index == MouseButton::WHEEL_UP ? -1 : 1;
      // Scroll containers come before the control under the mouse: the innermost one whose
      // scroll_by_wheel() returns true takes the event, and just when none does is it routed
      // normally.
      for (Control* c = target; c; c = parent_control(c)) {
        auto* sc = dynamic_cast<ScrollContainer*>(c);
        if (sc && sc->scroll_by_wheel(steps)) {
          _tree.set_input_as_handled();
          return;
        }
      }
      if (target) _route(target, event, false);
      return;
    }
    if (mb->button_index == MouseButton::LEFT) {
      if (mb->pressed) ++_mouse_buttons_held;
      else _mouse_buttons_held = std::max(0, _mouse_buttons_held - 1);
      _route_pointer(-1, event, mb->position, mb->pressed, !mb->pressed, false);
      // Handling the release may have moved or hidden controls, so the hover is looked up again
      // without waiting for motion.
      if (!mb->pressed) _update_hover(mb->position);
      return;
    }
    // Other buttons deliver their press alone; they neither move focus nor hold the pointer.
    if (mb->pressed) {
      if (Control* target = find_control_at(mb->position)) _route(target, event, false);
    }
    return;
  }
  if (auto* mm = dynamic_cast<InputEventMouseMotion*>(&event)) {
    _mouse_position = mm->position;
    _update_hover(mm->position);
    // While the left button is held, motion belongs to the pressed control; otherwise it goes to
    // the one under the mouse.
    if (_pointers.count(-1)) {
      _route_pointer(-1, event, mm->position, false, false, true);
    } else if (Control* target = find_control_at(mm->position)) {
      _route(target, event, false);
    }
    return;
  }
  if (auto* t = dynamic_cast<InputEventScreenTouch*>(&event)) {
    _route_pointer(t->index, event, t->position, t->pressed, !t->pressed, false);
    return;
  }
  if (auto* d = dynamic_cast<InputEventScreenDrag*>(&event)) {
    _route_pointer(d->index, event, d->position, false, false, true);
    return;
  }
  // Keys and gamepad go to the focused control and up through its parents until one accepts;
  // Tab and arrow keys no control took move the focus.
  if (Control* focus = _focus.get()) {
    // A focused control that is hidden gets no keys, and the event goes straight to focus
    // navigation.
    if (focus->is_visible_in_tree() && _route(focus, event, true)) return;
  }
  if (focus_navigation::handle_key(*this, _tree, event)) _tree.set_input_as_handled();
}

// --- Focus --------------------------------------------------------------------------------------

void UiServer::_set_focus(Control* control) {
  // Passing null clears the focus. Setting the same control again sends no signals.
  Control* before = _focus.get();
  if (before == control) return;
  _focus = control;
  if (before) {
    before->_notification(Control::NOTIFICATION_FOCUS_EXIT);
    before->focus_exited.emit();
  }
  // A handler of the exit signal may have moved the focus or freed the control; the enter signal
  // is sent only if the control still holds the focus.
  if (control && _focus.get() == control) {
    control->_notification(Control::NOTIFICATION_FOCUS_ENTER);
    control->focus_entered.emit();
  }
}

void UiServer::_release_focus(Control* control) {
  if (_hovered.get() == control) _hovered.reset();
  if (_focus.get() != control) return;
  _focus.reset();
  control->_notification(Control::NOTIFICATION_FOCUS_EXIT);
  control->focus_exited.emit();
}

// --- Frame --------------------------------------------------------------------------------------

void UiServer::process(double delta) {
  // A hovered control that disappeared is left.
  if (Control* h = _hovered.get(); h && !h->is_visible_in_tree()) {
    _hovered.reset();
    h->mouse_exited.emit();
  }
  if (Control* f = _focus.get(); f && !f->is_visible_in_tree()) _release_focus(f);
  Control* h = _hovered.get();
  if (h && !h->tooltip_text.empty()) {
    // Time counts up just while the hovered control has tooltip text, and _update_hover() resets
    // it on a change. With a delay of 0.5 the text appears once half a second has been gathered.
    _hover_time += delta;
    _tooltip_text = _hover_time >= tooltip_delay ? h->tooltip_text : std::string();
  } else {
    _tooltip_text.clear();
  }

  // Works on a copy, since callbacks may create tweens and change the list. New ones are first
  // stepped in the next call, and the copy keeps a tween alive through its own step().
  std::vector<std::shared_ptr<Tween>> running = _tweens;
  for (auto& t : running)
    if (!t->step(delta)) std::erase(_tweens, t);
}

std::shared_ptr<Tween> UiServer::create_tween(Node* bound) {
  auto t = std::make_shared<Tween>(bound);
  // This reference keeps the tween running even if the caller drops the returned pointer;
  // process() removes it once step() returns false.
  _tweens.push_back(t);
  return t;
}

void UiServer::_on_viewport_resized() {
  std::vector<Node*> stack{_tree.get_root()};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    auto* c = dynamic_cast<Control*>(n);
    // Just controls without a parent control are placed again here. The walk still goes below
    // them, because a plain node further down can hold another such control.
    if (c && !dynamic_cast<Control*>(c->get_parent())) c->_update_from_anchors();
    for (Node* child : n->get_children()) stack.push_back(child);
  }
}

void UiServer::render() {
  if (!_use_gl) return;
  // The renderer is created at the first frame that draws, after the context has been marked as
  // current.
  if (!_renderer) {
    if (!gl_context::is_current()) gl_context::set_current(true);
    _renderer = std::make_unique<CanvasRenderer>();
    std::string error;
    if (!_renderer->init(error)) {
      log_error("The UI cannot draw: %s.", error);
      // Switching GL off after a failed start means the error is logged once and not every frame.
      _use_gl = false;
      _renderer.reset();
      return;
    }
  }
  const DrawList& list = build_draw_list();
  _renderer->draw(list, _tree.display().window_get_size());
}

}  // namespace qv
