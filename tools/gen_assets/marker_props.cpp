// Props of the late-level rules: painted penalty spots, the eliminated cross, a padlock and a
// check mark for closed and opened goals, route arrows, a bowling lane, a review screen frame and
// round hit targets. Each is a model of its own under assets/props/, standing on y = 0 (flat
// markers lie on it) and facing +z.

#include <functional>
#include <map>

#include "tools/gen_assets/assets.h"
#include "tools/gen_assets/gltf_builder.h"

namespace gen {
namespace {

struct Materials {
  GltfBuilder& gb;
  std::map<std::string, int> ids;
  int operator()(const std::string& name, vec4 color, vec3 emissive = vec3(0), float roughness = 0.6f) {
    auto it = ids.find(name);
    if (it != ids.end()) return it->second;
    return ids[name] = gb.add_material({name, color, 0.0f, roughness, emissive});
  }
};

using Parts = std::vector<std::pair<Geometry, int>>;

bool write_model(const std::string& path, const std::string& root_name,
                 const std::function<void(GltfBuilder&, Materials&, int root)>& build) {
  GltfBuilder gb;
  Materials mat{gb, {}};
  build(gb, mat, gb.add_node(root_name));
  return gb.write_glb(path);
}

void part(GltfBuilder& gb, int parent, const std::string& name, const Parts& parts) {
  std::vector<std::pair<const Geometry*, int>> prims;
  for (const auto& [g, m] : parts) prims.emplace_back(&g, m);
  gb.add_node(name, parent, vec3(0.0f), quat(1, 0, 0, 0), gb.add_mesh(name, prims));
}

/// A flat arrow on the ground pointing along +z, `length` long.
Geometry ground_arrow(float length, float width, float y) {
  Geometry g;
  g.append(box({width * 0.4f, 0.02f, length * 0.65f}, {0, y, -length * 0.175f}));
  g.append(bar({0, y, length * 0.5f}, {width * 0.5f, y, length * 0.12f}, width * 0.3f));
  g.append(bar({0, y, length * 0.5f}, {-width * 0.5f, y, length * 0.12f}, width * 0.3f));
  return g;
}

}  // namespace

bool write_marker_props(const std::string& out_root) {
  const std::string dir = out_root + "/assets/props/";
  bool ok = true;
  // A painted spot with a ring around it: one of the candidate penalty spots.
  ok &= write_model(dir + "penalty_spot.glb", "PenaltySpot", [](GltfBuilder& gb, Materials& m, int root) {
    int paint = m("M_SpotPaint", {0.97f, 0.97f, 0.94f, 1}), ring = m("M_SpotRing", {0.98f, 0.85f, 0.2f, 1});
    part(gb, root, "SpotDisc", {{cylinder(0.32f, 0.32f, 0.02f, 32, {0, 0.005f, 0}), paint}});
    Geometry halo;
    halo.append(torus(0.62f, 0.04f, 40, 6), translate({0, 0.02f, 0}));
    part(gb, root, "SpotRing", {{halo, ring}});
  });
  // The reverse penalty spot: a spot with a U-turn arrow painted around it, pointing back.
  ok &= write_model(dir + "reverse_penalty_spot.glb", "ReversePenaltySpot", [](GltfBuilder& gb, Materials& m, int root) {
    int paint = m("M_ReverseSpotPaint", {0.75f, 0.3f, 0.95f, 1}), arrow = m("M_ReverseSpotArrow", {0.97f, 0.97f, 0.94f, 1});
    part(gb, root, "SpotDisc", {{cylinder(0.55f, 0.55f, 0.02f, 32, {0, 0.005f, 0}), paint}});
    Geometry u;
    const float y = 0.03f;
    u.append(bar({0.3f, y, -0.35f}, {0.3f, y, 0.15f}, 0.09f));
    u.append(bar({0.3f, y, 0.15f}, {0.0f, y, 0.35f}, 0.09f));
    u.append(bar({0.0f, y, 0.35f}, {-0.3f, y, 0.15f}, 0.09f));
    u.append(bar({-0.3f, y, 0.15f}, {-0.3f, y, -0.25f}, 0.09f));
    u.append(bar({-0.3f, y, -0.4f}, {-0.45f, y, -0.2f}, 0.08f));
    u.append(bar({-0.3f, y, -0.4f}, {-0.15f, y, -0.2f}, 0.08f));
    part(gb, root, "UTurnArrow", {{u, arrow}});
  });
  // A red cross lying on the ground: a decoy spot ruled out.
  ok &= write_model(dir + "eliminated_mark.glb", "EliminatedMark", [](GltfBuilder& gb, Materials& m, int root) {
    int red = m("M_EliminatedRed", {0.95f, 0.15f, 0.12f, 1}, {0.6f, 0.05f, 0.03f});
    Geometry cross;
    cross.append(bar({-0.45f, 0.04f, -0.45f}, {0.45f, 0.04f, 0.45f}, 0.12f));
    cross.append(bar({-0.45f, 0.04f, 0.45f}, {0.45f, 0.04f, -0.45f}, 0.12f));
    part(gb, root, "Cross", {{cross, red}});
  });
  // A padlock standing in a goal mouth: the goal is closed.
  ok &= write_model(dir + "padlock.glb", "Padlock", [](GltfBuilder& gb, Materials& m, int root) {
    int body = m("M_PadlockBody", {0.85f, 0.2f, 0.15f, 1}, {0.25f, 0.04f, 0.02f}),
        steel = m("M_PadlockSteel", {0.8f, 0.82f, 0.85f, 1}, vec3(0), 0.3f), hole = m("M_PadlockKeyhole", {0.05f, 0.05f, 0.06f, 1});
    part(gb, root, "LockBody", {{box({0.9f, 0.75f, 0.25f}, {0, 0.375f, 0}), body}});
    Geometry shackle;
    shackle.append(bar({-0.28f, 0.75f, 0}, {-0.28f, 1.05f, 0}, 0.09f));
    shackle.append(bar({0.28f, 0.75f, 0}, {0.28f, 1.05f, 0}, 0.09f));
    shackle.append(bar({-0.28f, 1.05f, 0}, {-0.14f, 1.22f, 0}, 0.09f));
    shackle.append(bar({0.28f, 1.05f, 0}, {0.14f, 1.22f, 0}, 0.09f));
    shackle.append(bar({-0.14f, 1.22f, 0}, {0.14f, 1.22f, 0}, 0.09f));
    part(gb, root, "Shackle", {{shackle, steel}});
    Geometry keyhole;
    keyhole.append(cylinder(0.07f, 0.07f, 0.02f, 16), translate({0, 0.45f, 0.13f}) * rotate(90, {1, 0, 0}));
    keyhole.append(box({0.05f, 0.16f, 0.02f}, {0, 0.33f, 0.135f}));
    part(gb, root, "Keyhole", {{keyhole, hole}});
  });
  // A green check mark standing upright: the goal is open.
  ok &= write_model(dir + "check_mark.glb", "CheckMark", [](GltfBuilder& gb, Materials& m, int root) {
    int green = m("M_CheckGreen", {0.2f, 0.9f, 0.35f, 1}, {0.08f, 0.45f, 0.12f});
    Geometry check;
    check.append(bar({-0.5f, 0.6f, 0}, {-0.12f, 0.15f, 0}, 0.16f));
    check.append(bar({-0.12f, 0.15f, 0}, {0.6f, 1.1f, 0}, 0.16f));
    part(gb, root, "Check", {{check, green}});
  });
  // A chain of three ground arrows pointing along +z: a route guide.
  ok &= write_model(dir + "guide_arrow.glb", "GuideArrow", [](GltfBuilder& gb, Materials& m, int root) {
    int glow = m("M_GuideGlow", {1.0f, 0.85f, 0.2f, 1}, {0.7f, 0.55f, 0.1f});
    Geometry arrows;
    for (int i = 0; i < 3; ++i) arrows.append(ground_arrow(0.9f, 0.7f, 0.03f), translate({0, 0, float(i) * 1.1f}));
    part(gb, root, "Arrows", {{arrows, glow}});
  });
  // A bowling lane 2 m wide and 12 m long along -z from its foul line, with gutters and dots.
  ok &= write_model(dir + "bowling_lane.glb", "BowlingLane", [](GltfBuilder& gb, Materials& m, int root) {
    int wood = m("M_LaneWood", {0.82f, 0.62f, 0.38f, 1}, vec3(0), 0.4f), gutter = m("M_LaneGutter", {0.25f, 0.25f, 0.28f, 1}),
        mark = m("M_LaneMark", {0.15f, 0.3f, 0.75f, 1});
    part(gb, root, "LaneBoard", {{box({2.0f, 0.02f, 12.0f}, {0, 0.01f, -6.0f}), wood}});
    Geometry gutters;
    gutters.append(box({0.2f, 0.06f, 12.0f}, {-1.1f, 0.03f, -6.0f}));
    gutters.append(box({0.2f, 0.06f, 12.0f}, {1.1f, 0.03f, -6.0f}));
    part(gb, root, "Gutters", {{gutters, gutter}});
    Geometry marks;
    marks.append(box({2.0f, 0.025f, 0.06f}, {0, 0.012f, 0}));
    for (int i = -2; i <= 2; ++i) marks.append(ground_arrow(0.35f, 0.18f, 0.022f), translate({i * 0.35f, 0, -4.0f}) * rotate(180, {0, 1, 0}));
    part(gb, root, "LaneMarks", {{marks, mark}});
  });
  // A review screen: a dark screen 3.2 x 1.8 m in a frame on two legs, its lower edge at 0.5 m.
  ok &= write_model(dir + "review_frame.glb", "ReviewFrame", [](GltfBuilder& gb, Materials& m, int root) {
    int frame = m("M_ReviewFrame", {0.12f, 0.13f, 0.16f, 1}, vec3(0), 0.4f),
        screen = m("M_ReviewScreen", {0.05f, 0.16f, 0.3f, 1}, {0.02f, 0.08f, 0.18f}),
        line = m("M_ReviewLine", {0.85f, 0.9f, 1.0f, 1}, {0.4f, 0.45f, 0.5f});
    Geometry f;
    f.append(box({3.4f, 0.12f, 0.14f}, {0, 0.44f, 0}));
    f.append(box({3.4f, 0.12f, 0.14f}, {0, 2.36f, 0}));
    f.append(box({0.12f, 2.04f, 0.14f}, {-1.64f, 1.4f, 0}));
    f.append(box({0.12f, 2.04f, 0.14f}, {1.64f, 1.4f, 0}));
    f.append(box({0.1f, 0.44f, 0.1f}, {-1.2f, 0.22f, 0}));
    f.append(box({0.1f, 0.44f, 0.1f}, {1.2f, 0.22f, 0}));
    part(gb, root, "Frame", {{f, frame}});
    part(gb, root, "Screen", {{box({3.2f, 1.8f, 0.04f}, {0, 1.4f, -0.03f}), screen}});
    Geometry lines;  // a pitch outline drawn on the screen
    lines.append(box({2.6f, 0.03f, 0.01f}, {0, 0.75f, 0.0f}));
    lines.append(box({2.6f, 0.03f, 0.01f}, {0, 2.05f, 0.0f}));
    lines.append(box({0.03f, 1.3f, 0.01f}, {0, 1.4f, 0.0f}));
    lines.append(torus(0.25f, 0.015f, 24, 4), translate({0, 1.4f, 0}) * rotate(90, {1, 0, 0}));
    part(gb, root, "ScreenLines", {{lines, line}});
  });
  // A round hit target facing +z: white and red rings on a board, centred 0.6 m up.
  ok &= write_model(dir + "hit_target.glb", "HitTarget", [](GltfBuilder& gb, Materials& m, int root) {
    int white = m("M_TargetWhite", {0.97f, 0.97f, 0.97f, 1}), red = m("M_TargetRed", {0.9f, 0.15f, 0.12f, 1});
    auto disc = [](float r, float z) {
      Geometry g;
      g.append(cylinder(r, r, 0.03f, 32), translate({0, 0.6f, z}) * rotate(90, {1, 0, 0}));
      return g;
    };
    Geometry whites = disc(0.6f, -0.02f);
    whites.append(disc(0.25f, 0.02f));
    Geometry reds = disc(0.42f, 0.0f);
    reds.append(disc(0.1f, 0.04f));
    part(gb, root, "TargetFace", {{whites, white}, {reds, red}});
  });
  return ok;
}

}  // namespace gen
