#pragma once
// The generated assets: each writer builds one family of models under the output root.

#include <string>

namespace gen {

bool write_character(const std::string& out_root);
bool write_stadium(const std::string& out_root);
bool write_sky(const std::string& out_root);
bool write_ball_and_goal(const std::string& out_root);
bool write_props(const std::string& out_root);
bool write_touch_controls(const std::string& out_root);
bool write_loading_ball(const std::string& out_root);
bool write_marker_props(const std::string& out_root);
bool write_menu_art(const std::string& out_root);
bool write_hud_art(const std::string& out_root);
bool write_rule_props(const std::string& out_root);
bool write_frame_stand_flag_props(const std::string& out_root);
bool write_relay_gate_props(const std::string& out_root);
bool write_late_goal_props(const std::string& out_root);

}  // namespace gen
