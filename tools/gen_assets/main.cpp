// Writes the generated models and textures under the given output folder:
//   gen_assets <output root>

#include <cstdio>
#include <filesystem>

#include "tools/gen_assets/assets.h"

// Creates the output folders, then runs the asset writers in turn. Exit code 2 means wrong
// arguments, 1 a folder or writer that failed, and 0 full success. Most writers are chained with
// &&, so a failure skips those after it.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_assets <output root>\n");
    return 2;
  }
  std::string root = argv[1];
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const char* sub : {"assets/characters", "assets/DovrenneStadium", "assets/ball", "assets/goal", "assets/props", "assets/minigame/sky", "assets/ui"}) {
    fs::create_directories(fs::path(root) / sub, ec);
    if (ec) {
      std::fprintf(stderr, "gen_assets: cannot create %s/%s: %s\n", root.c_str(), sub, ec.message().c_str());
      return 1;
    }
  }
  bool ok = gen::write_character(root) && gen::write_stadium(root) && gen::write_sky(root) &&
            gen::write_ball_and_goal(root) && gen::write_props(root) && gen::write_touch_controls(root) &&
            gen::write_loading_ball(root);
  ok = ok && gen::write_marker_props(root);
  // The call stands left of &&, so the menu art is written even after an earlier failure; swapping
  // the operands would skip it.
  ok = gen::write_menu_art(root) && ok;
  ok = ok && gen::write_hud_art(root);
  ok = ok && gen::write_rule_props(root);
  ok = ok && gen::write_frame_stand_flag_props(root);
  ok = ok && gen::write_relay_gate_props(root);
  ok = ok && gen::write_late_goal_props(root);
  return ok ? 0 : 1;
}
