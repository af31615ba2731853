/*
 * Fills a level card from a record and turns a press into a level choice. configure() stores the
 * level's data and updates the child nodes; a press runs through try_select(), which emits
 * level_selected. is_available drives the lock overlay, the cursor, the press feedback and the
 * choice itself, so change it through configure() to keep them in step.
 */
#include "game/ui/level_card.h"

#include "engine/core/class_registry.h"
#include "engine/core/log.h"
#include "engine/ui/label.h"
#include "engine/ui/panels.h"
#include "game/ui/ui_text.h"

namespace qv {

QV_REGISTER_CLASS(LevelCard) {
  c.property("level_id_label_path", &LevelCard::level_id_label_path)
      .property("objective_texture_path", &LevelCard::objective_texture_path)
      .property("objective_fallback_label_path", &LevelCard::objective_fallback_label_path)
      .property("locked_overlay_path", &LevelCard::locked_overlay_path)
      .property("focus_frame_path", &LevelCard::focus_frame_path);
}

void LevelCard::_ready() {
  FeedbackButton::_ready();
  // A configure before ready already chose the cursor.
  if (_configured) mouse_default_cursor_shape = is_available ? CursorShape::POINTING_HAND : CursorShape::ARROW;
  pressed.connect_once(this, &LevelCard::_on_pressed);
}

void LevelCard::_on_pressed() { try_select(); }

void LevelCard::_lookup_nodes() {
  _looked_up = true;
  _id_label = get_node_as<Label>(level_id_label_path);
  _objective = get_node_as<TextureRect>(objective_texture_path);
  _fallback = get_node_as<Label>(objective_fallback_label_path);
  _locked_overlay = get_node_as<CanvasItem>(locked_overlay_path);
  _focus_frame = get_node_as<CanvasItem>(focus_frame_path);
}

void LevelCard::configure(const LevelCardConfig& config) {
  // Before ready the nodes are fetched on demand; FeedbackButton::_ready() later runs the same
  // lookup again.
  if (!_looked_up) _lookup_nodes();
  _configured = true;
  level_id = config.level_id;
  scene_path = config.scene_path;
  is_available = config.is_available;
  const bool has_texture = config.objective_texture != nullptr;
  // Text of blanks alone counts as no text, so it neither shows the fallback label nor prevents
  // the error below.
  const bool has_text = !ui_text::trim(config.fallback_text).empty();
  if (Label* label = _id_label.get()) label->set_text(level_id);
  if (TextureRect* picture = _objective.get()) {
    picture->set_texture(config.objective_texture);
    picture->set_visible(has_texture);
  }
  if (Label* fallback = _fallback.get()) {
    fallback->set_text(config.fallback_text);
    // The picture wins: with both given, the text is stored in the label but stays hidden.
    fallback->set_visible(!has_texture && has_text);
  }
  if (!has_texture && !has_text && !config.allow_blank)
    log_error("LevelCard requires objective_texture or fallback_text for level %s.", level_id);
  // The platform button reads the disabled flag while _feedback_enabled() reads is_available, so
  // both are set together.
  set_disabled(!is_available);
  mouse_default_cursor_shape = is_available ? CursorShape::POINTING_HAND : CursorShape::ARROW;
  _refresh_visuals();
}

bool LevelCard::try_select() {
  // An open card without a scene path still clicks and shrinks when pressed, but reports nothing.
  if (!is_available || scene_path.empty()) return false;
  level_selected.emit(scene_path, level_id);
  return true;
}

void LevelCard::_refresh_visuals() {
  if (CanvasItem* overlay = _locked_overlay.get()) overlay->set_visible(!is_available);
  if (CanvasItem* frame = _focus_frame.get()) frame->set_visible(_wants_focus_frame());
}

}  // namespace qv
