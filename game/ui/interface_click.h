#pragma once
/// The interface click of the HUD's panels, through the AudioService global service.

namespace qv {

class Node;

/// Plays AudioService.play_ui_click(); without the service logs an error naming `component`.
void play_interface_click(const Node* from, const char* component);

}  // namespace qv
