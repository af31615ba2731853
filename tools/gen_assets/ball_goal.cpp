// The ball (white hexagons, black pentagons) and the goal (frame, net, and the
// TeamColorFeedback group whose meshes a goal flash tints).

#include <array>
#include <cmath>

#include "tools/gen_assets/assets.h"
#include "tools/gen_assets/gltf_builder.h"

namespace gen {
namespace {

constexpr float kBallRadius = 0.33f;

/// A subdivided icosahedron split into the faces nearest the twelve corners (pentagons) and the rest.
void ball_panels(Geometry& white, Geometry& black) {
  const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
  std::vector<vec3> v = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                         {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
  for (vec3& p : v) p = glm::normalize(p);
  const std::array<int, 60> f = {0, 11, 5, 0, 5, 1, 0, 1, 7, 0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4, 11, 10, 2, 10, 7, 6, 7, 1, 8,
                                 3, 9, 4, 3, 4, 2, 3, 2, 6, 3, 6, 8, 3, 8, 9, 4, 9, 5, 2, 4, 11, 6, 2, 10, 8, 6, 7, 9, 8, 1};
  const int n = 15;  // Subdivisions per edge.
  // A pentagon covers the points within this angle of its corner (a third of an edge).
  const float pentagon_cos = std::cos(std::acos(glm::dot(v[0], v[11])) / 3.0f * 1.05f);
  for (int k = 0; k < 20; ++k) {
    vec3 a = v[size_t(f[size_t(k * 3)])], b = v[size_t(f[size_t(k * 3 + 1)])], c = v[size_t(f[size_t(k * 3 + 2)])];
    auto point = [&](int i, int j) { return glm::normalize(a + (b - a) * (float(i) / n) + (c - a) * (float(j) / n)); };
    auto tri = [&](vec3 p0, vec3 p1, vec3 p2) {
      vec3 centre = glm::normalize(p0 + p1 + p2);
      bool dark = false;
      for (const vec3& corner : v) dark |= glm::dot(centre, corner) > pentagon_cos;
      Geometry& g = dark ? black : white;
      uint32_t base = uint32_t(g.positions.size());
      for (vec3 p : {p0, p1, p2}) {
        g.positions.push_back(p * kBallRadius);
        g.normals.push_back(p);
        g.uvs.emplace_back(0.0f);
      }
      g.indices.insert(g.indices.end(), {base, base + 1, base + 2});
    };
    for (int i = 0; i < n; ++i)
      for (int j = 0; i + j < n; ++j) {
        tri(point(i, j), point(i + 1, j), point(i, j + 1));
        if (i + j + 1 < n) tri(point(i + 1, j), point(i + 1, j + 1), point(i, j + 1));
      }
  }
}

}  // namespace

bool write_ball_and_goal(const std::string& out_root) {
  {
    GltfBuilder gb;
    int white = gb.add_material({"M_BallWhite", {0.97f, 0.97f, 0.97f, 1}, 0, 0.45f});
    int black = gb.add_material({"M_BallBlack", {0.08f, 0.08f, 0.1f, 1}, 0, 0.45f});
    Geometry w, b;
    ball_panels(w, b);
    gb.add_node("SoccerBall", -1, vec3(0.0f), quat(1, 0, 0, 0), gb.add_mesh("SoccerBall", {{&w, white}, {&b, black}}));
    if (!gb.write_glb(out_root + "/assets/ball/soccer_ball.glb")) return false;
  }
  // Mouth 6 m wide and 2.2 m high across x at z = 0, facing +z; the net reaches back 1.8 m.
  GltfBuilder gb;
  int frame = gb.add_material({"M_GoalFrame", {0.97f, 0.97f, 0.97f, 1}, 0.2f, 0.35f});
  int net = gb.add_material({"M_GoalNet", {0.92f, 0.94f, 0.96f, 0.55f}, 0, 0.8f, vec3(0), true, true});
  const float w = 3.0f, h = 2.2f, d = 1.8f, r = 0.06f;
  int tint = gb.add_node("TeamColorFeedback");
  Geometry posts, crossbar, back;
  posts.append(cylinder(r, r, h, 16, {-w, 0, 0}));
  posts.append(cylinder(r, r, h, 16, {w, 0, 0}));
  crossbar.append(cylinder(r, r, 2 * w + 2 * r, 16), translate({-w - r, h, 0}) * rotate(-90, {0, 0, 1}));
  back.append(bar({-w, h, 0}, {-w, 0, -d}, 0.05f));
  back.append(bar({w, h, 0}, {w, 0, -d}, 0.05f));
  back.append(bar({-w, 0, -d}, {w, 0, -d}, 0.05f));
  gb.add_node("GoalPosts", tint, vec3(0.0f), quat(1, 0, 0, 0), gb.add_mesh("GoalPosts", {{&posts, frame}}));
  gb.add_node("GoalCrossbar", tint, vec3(0.0f), quat(1, 0, 0, 0), gb.add_mesh("GoalCrossbar", {{&crossbar, frame}}));
  gb.add_node("GoalBackFrame", tint, vec3(0.0f), quat(1, 0, 0, 0), gb.add_mesh("GoalBackFrame", {{&back, frame}}));
  // The net: a mesh of thin cords over the sloping back and the two sides.
  Geometry cords;
  const float cell = 0.2f, cord = 0.012f;
  auto slope = [&](float s) { return vec3(0, h * (1 - s), -d * s); };  // s: 0 at the crossbar, 1 on the ground.
  for (float x = -w; x <= w + 1e-3f; x += cell) cords.append(bar(vec3(x, 0, 0) + slope(0), vec3(x, 0, 0) + slope(1), cord));
  for (float s = 0; s <= 1.0f + 1e-3f; s += cell / std::sqrt(h * h + d * d)) cords.append(bar(vec3(-w, 0, 0) + slope(s), vec3(w, 0, 0) + slope(s), cord));
  for (float side : {-w, w}) {
    for (float z = 0; z >= -d - 1e-3f; z -= cell) cords.append(bar({side, 0, z}, {side, h * (1 + z / d), z}, cord));
    for (float y = 0; y <= h + 1e-3f; y += cell) cords.append(bar({side, y, 0}, {side, y, -d * (1 - y / h)}, cord));
  }
  gb.add_node("GoalNet", -1, vec3(0.0f), quat(1, 0, 0, 0), gb.add_mesh("GoalNet", {{&cords, net}}));
  return gb.write_glb(out_root + "/assets/goal/goal.glb");
}

}  // namespace gen
