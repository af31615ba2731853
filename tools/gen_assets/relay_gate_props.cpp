// Props of the relay, trophy-gate and onside levels: wall stamps and their lit face, a teammate
// in the home kit, a countdown segment, the onside return pad and the linesman's status flags.
// Each stands on y = 0 and faces +z, like the other props.

#include <string>

#include "tools/gen_assets/assets.h"
#include "tools/gen_assets/gltf_builder.h"
#include "tools/gen_assets/prop_builder.h"

namespace gen {
namespace {

/// A padded wall panel 3 m wide with a round stamp of `face` on its front.
bool wall_stamp(const std::string& path, const std::string& root_name, const std::string& face_name, vec4 face) {
  return write_prop(path, root_name, [&](GltfBuilder& gb, Palette& pal, int root) {
    int wall = pal("M_StampWall", {0.72f, 0.74f, 0.78f, 1}, 0, 0.8f),
        trim = pal("M_StampWallTrim", {0.2f, 0.22f, 0.26f, 1}),
        stamp = pal("M_StampFace_" + face_name, face, 0.1f, 0.5f),
        ink = pal("M_StampInk", {0.96f, 0.96f, 0.94f, 1});
    Geometry panel = box({3.0f, 2.4f, 0.3f}, {0, 1.2f, 0});
    Geometry edge;
    edge.append(box({3.1f, 0.12f, 0.34f}, {0, 2.44f, 0}));
    edge.append(box({3.1f, 0.12f, 0.34f}, {0, 0.06f, 0}));
    mesh_node(gb, root, "StampWall", {{panel, wall}, {edge, trim}});
    Geometry disc;
    disc.append(cylinder(0.8f, 0.8f, 0.06f, 40), translate({0, 1.25f, 0.15f}) * rotate(90, {1, 0, 0}));
    Geometry star;
    for (int i = 0; i < 3; ++i)
      star.append(box({0.9f, 0.14f, 0.04f}), translate({0, 1.25f, 0.23f}) * rotate(60.0f * float(i), {0, 0, 1}));
    mesh_node(gb, root, "StampFace", {{disc, stamp}, {star, ink}});
  });
}

/// A linesman's flag on a short pole, the cloth held up and out.
bool status_flag(const std::string& path, const std::string& root_name, const std::string& cloth_name, vec4 a,
                 vec4 b) {
  return write_prop(path, root_name, [&](GltfBuilder& gb, Palette& pal, int root) {
    int pole = pal("M_StatusFlagPole", {0.9f, 0.9f, 0.92f, 1}, 0.6f, 0.3f),
        first = pal("M_StatusFlag_" + cloth_name + "_A", a, 0, 0.5f, vec3(a) * 0.35f),
        second = pal("M_StatusFlag_" + cloth_name + "_B", b, 0, 0.5f, vec3(b) * 0.35f);
    Geometry stick = cylinder(0.04f, 0.04f, 2.2f, 12);
    Geometry light, dark;
    for (int row = 0; row < 2; ++row)
      for (int col = 0; col < 3; ++col)
        ((row + col) % 2 ? dark : light).append(box({0.3f, 0.3f, 0.03f}, {0.2f + 0.3f * float(col), 1.95f - 0.3f * float(row), 0}));
    mesh_node(gb, root, "StatusFlag", {{stick, pole}, {light, first}, {dark, second}});
  });
}

}  // namespace

bool write_relay_gate_props(const std::string& out_root) {
  const std::string dir = out_root + "/assets/props/";
  bool ok = true;
  // The true stamp is blue, the decoy amber; the lit face glows green over either.
  ok &= wall_stamp(dir + "wall_stamp_true.glb", "WallStampTrue", "Blue", {0.18f, 0.4f, 0.85f, 1});
  ok &= wall_stamp(dir + "wall_stamp_decoy.glb", "WallStampDecoy", "Amber", {0.95f, 0.62f, 0.12f, 1});
  ok &= write_prop(dir + "wall_stamp_lit.glb", "WallStampLit", [](GltfBuilder& gb, Palette& pal, int root) {
    int glow = pal("M_StampLit", {0.3f, 1.0f, 0.45f, 1}, 0, 0.3f, {0.25f, 0.95f, 0.4f});
    Geometry ring;
    ring.append(torus(0.85f, 0.07f, 40, 8), translate({0, 1.25f, 0.22f}) * rotate(90, {1, 0, 0}));
    Geometry core;
    core.append(cylinder(0.45f, 0.45f, 0.05f, 32), translate({0, 1.25f, 0.2f}) * rotate(90, {1, 0, 0}));
    mesh_node(gb, root, "StampLitGlow", {{ring, glow}, {core, glow}});
  });
  // A teammate in the home kit (sky-blue shirt, white shorts), one arm raised for the ball.
  ok &= write_prop(dir + "teammate.glb", "TeammateFigure", [](GltfBuilder& gb, Palette& pal, int root) {
    int shirt = pal("M_TeammateShirt", {0.35f, 0.65f, 0.95f, 1}), shorts = pal("M_TeammateShorts", {0.95f, 0.95f, 0.95f, 1}),
        skin = pal("M_TeammateSkin", {0.78f, 0.58f, 0.44f, 1}), boots = pal("M_TeammateBoots", {0.08f, 0.08f, 0.1f, 1}),
        number = pal("M_TeammateNumber", {0.05f, 0.15f, 0.4f, 1});
    Geometry torso = box({0.5f, 0.62f, 0.28f}, {0, 1.24f, 0});
    Geometry hips = box({0.48f, 0.26f, 0.27f}, {0, 0.82f, 0});
    Geometry limbs;
    limbs.append(bar({0.27f, 1.5f, 0}, {0.5f, 1.95f, 0.05f}, 0.11f));
    limbs.append(bar({-0.27f, 1.5f, 0}, {-0.34f, 1.0f, 0.02f}, 0.11f));
    Geometry legs;
    legs.append(bar({0.12f, 0.72f, 0}, {0.13f, 0.08f, 0}, 0.15f));
    legs.append(bar({-0.12f, 0.72f, 0}, {-0.16f, 0.08f, 0.06f}, 0.15f));
    Geometry feet;
    feet.append(box({0.14f, 0.08f, 0.26f}, {0.13f, 0.04f, 0.05f}));
    feet.append(box({0.14f, 0.08f, 0.26f}, {-0.16f, 0.04f, 0.1f}));
    Geometry head = sphere(0.14f, 16, 10, {0, 1.74f, 0});
    Geometry digit;
    digit.append(box({0.06f, 0.3f, 0.02f}, {0, 1.26f, 0.15f}));
    mesh_node(gb, root, "TeammateBody",
              {{torso, shirt}, {limbs, skin}, {hips, shorts}, {legs, skin}, {feet, boots}, {head, skin}, {digit, number}});
  });
  // One lit bar of the goal's countdown.
  ok &= write_prop(dir + "countdown_segment.glb", "CountdownSegmentBar", [](GltfBuilder& gb, Palette& pal, int root) {
    int lit = pal("M_CountdownLit", {1.0f, 0.7f, 0.15f, 1}, 0, 0.3f, {1.0f, 0.6f, 0.1f});
    mesh_node(gb, root, "SegmentBar", {{box({0.46f, 0.2f, 0.08f}, {0, 0.1f, 0}), lit}});
  });
  // The onside return pad: a painted box on the turf with a thick line along its pitch side.
  ok &= write_prop(dir + "onside_zone.glb", "OnsideZonePad", [](GltfBuilder& gb, Palette& pal, int root) {
    int paint = pal("M_OnsidePaint", {0.96f, 0.96f, 0.92f, 1}), fill = pal("M_OnsideFill", {0.2f, 0.5f, 0.95f, 1});
    Geometry outline;
    outline.append(box({3.0f, 0.02f, 0.1f}, {0, 0.01f, -1.5f}));
    outline.append(box({3.0f, 0.02f, 0.1f}, {0, 0.01f, 1.5f}));
    outline.append(box({0.1f, 0.02f, 3.0f}, {-1.5f, 0.01f, 0}));
    outline.append(box({0.1f, 0.02f, 3.0f}, {1.5f, 0.01f, 0}));
    outline.append(box({3.2f, 0.025f, 0.3f}, {0, 0.012f, -1.65f}));
    mesh_node(gb, root, "PadPaint", {{outline, paint}, {box({2.9f, 0.012f, 2.9f}, {0, 0.006f, 0}), fill}});
  });
  // The status flags: red and yellow squares for offside, plain greens for onside.
  ok &= status_flag(dir + "status_flag_offside.glb", "StatusFlagOffside", "Offside", {0.95f, 0.15f, 0.1f, 1},
                    {1.0f, 0.85f, 0.1f, 1});
  ok &= status_flag(dir + "status_flag_onside.glb", "StatusFlagOnside", "Onside", {0.2f, 0.85f, 0.3f, 1},
                    {0.1f, 0.55f, 0.2f, 1});
  return ok;
}

}  // namespace gen
