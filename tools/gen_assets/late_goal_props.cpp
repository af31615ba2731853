// Props of the air goal and the celebration levels: a floating goal frame, celebration pads and
// the coloured corner frames a goal corner shows. Each stands on y = 0 and faces +z.

#include <string>

#include "tools/gen_assets/assets.h"
#include "tools/gen_assets/gltf_builder.h"
#include "tools/gen_assets/prop_builder.h"

namespace gen {
namespace {

/// A rectangular frame of bars `width` x `height` standing on y = 0, centred on x = 0.
Geometry upright_frame(float width, float height, float thickness) {
  Geometry g;
  const float x = width * 0.5f;
  g.append(box({thickness, height, thickness}, {-x, height * 0.5f, 0}));
  g.append(box({thickness, height, thickness}, {x, height * 0.5f, 0}));
  g.append(box({width + thickness, thickness, thickness}, {0, height, 0}));
  g.append(box({width + thickness, thickness, thickness}, {0, 0, 0}));
  return g;
}

bool corner_frame(const std::string& path, const std::string& root_name, const std::string& material, vec4 color,
                  vec3 glow) {
  return write_prop(path, root_name, [&](GltfBuilder& gb, Palette& pal, int root) {
    int lit = pal(material, color, 0, 0.35f, glow);
    mesh_node(gb, root, root_name + "Bars", {{upright_frame(1.7f, 1.9f, 0.1f), lit}});
  });
}

}  // namespace

bool write_late_goal_props(const std::string& out_root) {
  const std::string dir = out_root + "/assets/props/";
  bool ok = true;
  // A glowing goal 5 m wide and 2.6 m tall with a see-through back net, meant to float in the air:
  // its lower bar sits at y = 0 of the model.
  ok &= write_prop(dir + "air_goal.glb", "AirGoalModel", [](GltfBuilder& gb, Palette& pal, int root) {
    int frame = pal("M_AirGoalFrame", {0.45f, 0.9f, 1.0f, 1}, 0, 0.3f, {0.3f, 0.75f, 1.0f});
    int net = pal("M_AirGoalNet", {0.85f, 0.95f, 1.0f, 1}, 0, 0.5f, {0.2f, 0.3f, 0.4f});
    Geometry lines;
    for (int i = 1; i < 8; ++i) lines.append(box({0.03f, 2.6f, 0.03f}, {-2.5f + 0.625f * float(i), 1.3f, -1.0f}));
    for (int i = 1; i < 4; ++i) lines.append(box({5.0f, 0.03f, 0.03f}, {0, 0.65f * float(i), -1.0f}));
    Geometry sides;
    for (float x : {-2.5f, 2.5f}) {
      sides.append(bar({x, 2.6f, 0}, {x, 2.6f, -1.0f}, 0.06f));
      sides.append(bar({x, 0, 0}, {x, 0, -1.0f}, 0.06f));
    }
    mesh_node(gb, root, "AirGoalFrame", {{upright_frame(5.0f, 2.6f, 0.16f), frame}, {sides, frame}});
    mesh_node(gb, root, "AirGoalNet", {{lines, net}});
  });
  // A celebration pad: a flat disc of radius 1.2 with a raised-arms figure drawn on it.
  ok &= write_prop(dir + "celebration_pad.glb", "CelebrationPad", [](GltfBuilder& gb, Palette& pal, int root) {
    int pad = pal("M_CelebrationPad", {0.98f, 0.55f, 0.15f, 1}, 0, 0.5f, {0.25f, 0.12f, 0.02f});
    int ink = pal("M_CelebrationInk", {1.0f, 0.97f, 0.88f, 1}, 0, 0.4f, {0.3f, 0.28f, 0.22f});
    Geometry figure;
    figure.append(cylinder(0.16f, 0.16f, 0.02f, 20, {0, 0.04f, -0.55f}));  // head
    figure.append(bar({0, 0.05f, -0.35f}, {0, 0.05f, 0.2f}, 0.12f));      // body
    figure.append(bar({0, 0.05f, -0.3f}, {-0.45f, 0.05f, -0.7f}, 0.1f));  // raised arms
    figure.append(bar({0, 0.05f, -0.3f}, {0.45f, 0.05f, -0.7f}, 0.1f));
    figure.append(bar({0, 0.05f, 0.2f}, {-0.3f, 0.05f, 0.65f}, 0.1f));  // legs
    figure.append(bar({0, 0.05f, 0.2f}, {0.3f, 0.05f, 0.65f}, 0.1f));
    mesh_node(gb, root, "PadDisc", {{cylinder(1.2f, 1.2f, 0.04f, 40), pad}, {figure, ink}});
  });
  // The looks of a goal corner: neutral white, correct green, danger red.
  ok &= corner_frame(dir + "corner_frame_neutral.glb", "CornerFrameNeutral", "M_CornerNeutral", {0.92f, 0.92f, 0.9f, 1},
                     {0.3f, 0.3f, 0.3f});
  ok &= corner_frame(dir + "corner_frame_correct.glb", "CornerFrameCorrect", "M_CornerCorrect", {0.2f, 0.95f, 0.4f, 1},
                     {0.1f, 0.8f, 0.25f});
  ok &= corner_frame(dir + "corner_frame_danger.glb", "CornerFrameDanger", "M_CornerDanger", {1.0f, 0.2f, 0.12f, 1},
                     {0.85f, 0.1f, 0.05f});
  return ok;
}

}  // namespace gen
