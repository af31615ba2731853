// The stadium set: pitch with its markings, four stands, the bowl, concourse, roads and parking,
// and the dressing around them. Mesh names carry the keywords that decide which parts collide.

#include <cmath>

#include "tools/gen_assets/assets.h"
#include "tools/gen_assets/gltf_builder.h"

namespace gen {
namespace {

// Builds the whole stadium as one glTF scene in code and writes it as a .glb. The struct holds the
// builder, the root node and the material indices, and its helpers turn a piece of geometry into a
// mesh and a node in one call. write_stadium must fill the materials and the root before it adds
// the first part, since both start at -1. Stands are modelled once in a local frame, front edge at
// the origin and rising towards +z, then turned and moved to each side. Nearly all positions
// derive from the pitch, apron and step constants, so a change there shifts the surroundings too.
struct Stadium {
  GltfBuilder gb;
  int root = -1;
  int m_grass = -1, m_grass_dark = -1, m_line = -1, m_1 = -1, m_2 = -1, m_parking = -1, m_asphalt = -1, m_metal = -1,
      m_glass = -1, m_light = -1, m_red = -1, m_wood = -1, m_leaf = -1, m_white = -1, m_dark = -1, m_yellow = -1,
      m_net = -1, m_soil = -1;

  /// A mesh node under `parent` whose mesh is named like the node.
  int part(const std::string& name, const Geometry& g, int material, vec3 at = vec3(0.0f), int parent = -2) {
    int mesh = gb.add_mesh(name, {{&g, material}});
    // -2 stands for "use the root". It differs from -1, the value root holds before it is set, so
    // an explicit parent index is never mistaken for the default.
    return gb.add_node(name, parent == -2 ? root : parent, at, quat(1, 0, 0, 0), mesh);
  }
  int part2(const std::string& name, const Geometry& a, int ma, const Geometry& b, int mb, vec3 at = vec3(0.0f)) {
    int mesh = gb.add_mesh(name, {{&a, ma}, {&b, mb}});
    return gb.add_node(name, root, at, quat(1, 0, 0, 0), mesh);
  }
};

constexpr float kHalfWidth = 34.0f;   // Pitch, x.
constexpr float kHalfLength = 52.0f;  // Pitch, z.
// Width of the strip between the pitch and the perimeter wall. It puts the wall at x = ±40 and z =
// ±58, and the stands start just behind it.
constexpr float kApron = 6.0f;
// Steps per stand. With the depth and height below, a stand is 14 * 0.85 = 11.9 m deep and 14 *
// 0.45 = 6.3 m high; the walkway, shell, roof and roads are placed from those two results.
constexpr int kSteps = 14;
constexpr float kStepDepth = 0.85f, kStepHeight = 0.45f;

// Lays a painted strip from a to b, where the vec2 holds x and z. The strip is built along +z from
// its own origin and then turned, so it starts at a rather than being centred on it. It fills y =
// 0 to 0.01, just above the grass.
void flat_line(Geometry& g, vec2 a, vec2 b, float width = 0.12f) {
  vec2 d = b - a;
  float len = glm::length(d);
  // The arguments are x then z because the angle is measured from +z about the y axis. A line
  // along +x has d = (60, 0) and gives 90 degrees.
  float angle = std::atan2(d.x, d.y);
  Geometry strip = box({width, 0.01f, len}, {0, 0.005f, len * 0.5f});
  g.append(strip, translate({a.x, 0, a.y}) * glm::rotate(glm::mat4(1.0f), angle, vec3(0, 1, 0)));
}

// Approximates an arc with straight strips between points on the circle. Angle 0 points to +z and
// 90 to +x. The centre circle uses 48 steps, so each strip covers 7.5 degrees.
void arc_line(Geometry& g, vec2 c, float r, float from_deg, float to_deg, int steps) {
  for (int i = 0; i < steps; ++i) {
    float a0 = glm::radians(from_deg + (to_deg - from_deg) * float(i) / float(steps));
    float a1 = glm::radians(from_deg + (to_deg - from_deg) * float(i + 1) / float(steps));
    flat_line(g, c + r * vec2(std::sin(a0), std::cos(a0)), c + r * vec2(std::sin(a1), std::cos(a1)));
  }
}

Geometry markings() {
  Geometry g;
  // Half extents of the painted field, 4 m inside the pitch edge on every side, so grass stays
  // visible beyond the lines.
  const float w = 30.0f, l = 48.0f;
  flat_line(g, {-w, -l}, {w, -l});
  flat_line(g, {-w, l}, {w, l});
  flat_line(g, {-w, -l}, {-w, l});
  flat_line(g, {w, -l}, {w, l});
  flat_line(g, {-w, 0}, {w, 0});
  arc_line(g, {0, 0}, 9.15f, 0, 360, 48);
  // s selects the end, and subtracting s * distance always moves from the goal line towards the
  // centre. For s = 1 the goal line is at z = 48 and the penalty area's front line at 31.5.
  for (float s : {-1.0f, 1.0f}) {
    float gl = s * l;
    // Penalty area, goal area, spot and arc.
    flat_line(g, {-20.16f, gl}, {-20.16f, gl - s * 16.5f});
    flat_line(g, {20.16f, gl}, {20.16f, gl - s * 16.5f});
    flat_line(g, {-20.16f, gl - s * 16.5f}, {20.16f, gl - s * 16.5f});
    flat_line(g, {-9.16f, gl}, {-9.16f, gl - s * 5.5f});
    flat_line(g, {9.16f, gl}, {9.16f, gl - s * 5.5f});
    flat_line(g, {-9.16f, gl - s * 5.5f}, {9.16f, gl - s * 5.5f});
    flat_line(g, {-0.15f, gl - s * 11.0f}, {0.15f, gl - s * 11.0f}, 0.3f);
    // Only the part of the circle outside the penalty area is drawn. The spot lies 5.5 m from the
    // area's front line and 9.15 * cos(53) is about 5.5, so the arc ends on that line. Angles
    // centre on 180 at the +z end and on 0 at the other, so both arcs bulge towards midfield.
    arc_line(g, {0, gl - s * 11.0f}, 9.15f, s > 0 ? 180 - 53 : -53, s > 0 ? 180 + 53 : 53, 16);
  }
  g.append(cylinder(0.15f, 0.15f, 0.01f, 16));  // Centre spot.
  return g;
}

/// Stepped terracing along x (width), rising towards +z, `steps` steps from the origin.
Geometry terrace(float width, int steps, float depth, float height) {
  Geometry g;
  // Every step is a solid box from the ground up to its own tread, so there are no gaps beneath.
  // Step 0 is 0.45 m high at the front and step 13 is 6.3 m high at the back.
  for (int i = 0; i < steps; ++i)
    g.append(box({width, height * float(i + 1), depth}, {0, height * float(i + 1) * 0.5f, depth * (float(i) + 0.5f)}));
  return g;
}

Geometry seat_rows(float width, int steps, float depth, float height) {
  Geometry g;
  // Uses the same step numbering as terrace, so both need the same steps, depth and height. Each
  // block is 2.2 m long on a 2.5 m pitch, leaving 0.3 m between blocks, and its underside rests on
  // the tread at height * (i + 1).
  for (int i = 0; i < steps; ++i)
    for (float x = -width * 0.5f + 0.5f; x < width * 0.5f - 0.4f; x += 2.5f)
      g.append(box({2.2f, 0.35f, 0.4f}, {x + 1.1f, height * float(i + 1) + 0.175f, depth * (float(i) + 0.6f)}));
  return g;
}

// Turns first and moves second, so `at` is where the local origin ends up. A yaw of 90 sends local
// +z to world +x, and 180 sends it to -z.
glm::mat4 facing(float yaw_deg, vec3 at) { return translate(at) * rotate(yaw_deg, {0, 1, 0}); }

}  // namespace

bool write_stadium(const std::string& out_root) {
  Stadium s;
  GltfBuilder& gb = s.gb;
  s.m_grass = gb.add_material({"M_Grass", {0.24f, 0.56f, 0.25f, 1}, 0, 0.95f});
  s.m_grass_dark = gb.add_material({"M_GrassStripe", {0.2f, 0.49f, 0.22f, 1}, 0, 0.95f});
  s.m_line = gb.add_material({"M_Line", {0.96f, 0.96f, 0.94f, 1}, 0, 0.8f});
  s.m_1 = gb.add_material({"M_1", {0.68f, 0.68f, 0.66f, 1}, 0, 0.9f});
  s.m_2 = gb.add_material({"M_2", {0.16f, 0.36f, 0.72f, 1}, 0, 0.6f});
  s.m_parking = gb.add_material({"M_Parking", {0.3f, 0.31f, 0.33f, 1}, 0, 0.95f});
  s.m_asphalt = gb.add_material({"M_Asphalt", {0.22f, 0.23f, 0.25f, 1}, 0, 0.95f});
  s.m_metal = gb.add_material({"M_Metal", {0.75f, 0.77f, 0.8f, 1}, 0.8f, 0.35f});
  s.m_glass = gb.add_material({"M_Glass", {0.55f, 0.75f, 0.9f, 0.5f}, 0.2f, 0.1f, vec3(0), false, true});
  s.m_light = gb.add_material({"M_Floodlight", {1, 1, 0.92f, 1}, 0, 0.3f, {1.0f, 0.97f, 0.85f}});
  s.m_red = gb.add_material({"M_Red", {0.82f, 0.18f, 0.2f, 1}, 0, 0.6f});
  s.m_wood = gb.add_material({"M_Wood", {0.5f, 0.34f, 0.2f, 1}, 0, 0.8f});
  s.m_leaf = gb.add_material({"M_Leaf", {0.2f, 0.48f, 0.2f, 1}, 0, 0.9f});
  s.m_white = gb.add_material({"M_White", {0.95f, 0.95f, 0.95f, 1}, 0, 0.6f});
  s.m_dark = gb.add_material({"M_Dark", {0.12f, 0.13f, 0.16f, 1}, 0, 0.5f});
  s.m_yellow = gb.add_material({"M_Yellow", {0.98f, 0.8f, 0.2f, 1}, 0, 0.6f});
  s.m_net = gb.add_material({"M_Net", {0.95f, 0.95f, 0.95f, 0.3f}, 0, 0.8f, vec3(0), true, true});
  s.m_soil = gb.add_material({"M_Soil", {0.42f, 0.3f, 0.2f, 1}, 0, 1});
  s.root = gb.add_node("SM_Stadium");

  // --- Playing surface -------------------------------------------------------------------------
  Geometry stripes_a, stripes_b;
  // 13 bands of 8 m cover exactly the 104 m of pitch length. A different kHalfLength needs a new
  // count or band width. The boxes hang below y = 0, so the playing surface is at zero.
  for (int i = 0; i < 13; ++i) {
    float z0 = -kHalfLength + 8.0f * float(i);
    (i % 2 ? stripes_b : stripes_a).append(box({2 * kHalfWidth, 0.1f, 8.0f}, {0, -0.05f, z0 + 4.0f}));
  }
  s.part2("Field_Grass", stripes_a, s.m_grass, stripes_b, s.m_grass_dark);
  s.part("Line_Paint_Decor", markings(), s.m_line);
  Geometry apron;
  float ow = kHalfWidth + kApron, ol = kHalfLength + kApron;
  // The two end strips span the full width, corners included. The side strips below are only as
  // long as the pitch, so the pieces meet without overlapping.
  apron.append(box({2 * ow, 0.1f, kApron}, {0, -0.05f, -kHalfLength - kApron * 0.5f}));
  apron.append(box({2 * ow, 0.1f, kApron}, {0, -0.05f, kHalfLength + kApron * 0.5f}));
  apron.append(box({kApron, 0.1f, 2 * kHalfLength}, {-kHalfWidth - kApron * 0.5f, -0.05f, 0}));
  apron.append(box({kApron, 0.1f, 2 * kHalfLength}, {kHalfWidth + kApron * 0.5f, -0.05f, 0}));
  s.part("Pitch_Apron", apron, s.m_grass_dark);
  Geometry turf;
  // Raised 2 cm above the apron they lie on, so the two surfaces do not share a plane and flicker.
  for (float z : {-1.0f, 1.0f}) turf.append(box({16, 0.02f, 2.5f}, {0, 0.01f, z * (kHalfLength + 2.5f)}));
  s.part("Turf_Warmup_Strip", turf, s.m_grass);
  Geometry wall;
  wall.append(box({2 * ow, 1.0f, 0.3f}, {0, 0.5f, -ol}));
  wall.append(box({2 * ow, 1.0f, 0.3f}, {0, 0.5f, ol}));
  wall.append(box({0.3f, 1.0f, 2 * ol}, {-ow, 0.5f, 0}));
  wall.append(box({0.3f, 1.0f, 2 * ol}, {ow, 0.5f, 0}));
  s.part("Wall_Perimeter", wall, s.m_1);

  // --- Stands: north, south, east, west ----------------------------------------------------------
  struct Side {
    // The names become the node and mesh names. The yaw and front point place the local stand in
    // the world, and the width runs along its local x: 80 m behind the goals and 116 m along the
    // touchlines.
    const char* structure;
    const char* seats;
    float yaw;
    vec3 front;
    float width;
  };
  const Side sides[] = {
      {"Tribune_North", "Seat_Rows_North", 180, {0, 0, -ol - 0.2f}, 2 * ow},
      {"Bleacher_South", "Seat_Rows_South", 0, {0, 0, ol + 0.2f}, 2 * ow},
      {"Stand_East", "Seat_Rows_East", 90, {ow + 0.2f, 0, 0}, 2 * ol},
      {"Tribune (Left)", "Seat_Rows_West", -90, {-ow - 0.2f, 0, 0}, 2 * ol},
  };
  float depth = kStepDepth * kSteps, top = kStepHeight * kSteps;
  // These gather the pieces of all four sides and become one mesh each after the loop. The
  // terraces and seats are created inside the loop instead, so each side keeps its own node.
  Geometry barrier, rail, walkway, shell, concourse;
  for (const Side& side : sides) {
    glm::mat4 m = facing(side.yaw, side.front);
    Geometry t;
    t.append(terrace(side.width, kSteps, kStepDepth, kStepHeight), m);
    s.part(side.structure, t, s.m_1);
    Geometry seats;
    seats.append(seat_rows(side.width, kSteps, kStepDepth, kStepHeight), m);
    s.part(side.seats, seats, s.m_2);
    barrier.append(box({side.width, 0.9f, 0.1f}, {0, kStepHeight + 0.45f, 0.05f}), m);
    rail.append(bar({-side.width * 0.5f, top + 1.0f, depth + 0.6f}, {side.width * 0.5f, top + 1.0f, depth + 0.6f}, 0.06f), m);
    // Its top is flush with the highest tread, and it runs from the terrace's back at 11.9 m to
    // the shell's inner face at 14.4 m.
    walkway.append(box({side.width, 0.2f, 2.5f}, {0, top - 0.1f, depth + 1.25f}), m);
    shell.append(box({side.width + 6.0f, top + 4.0f, 0.6f}, {0, (top + 4.0f) * 0.5f, depth + 2.8f}), m);
    // Starts at 15 m, the shell's outer face, and is 6 m wide, with its top at y = 0.
    concourse.append(box({side.width + 12.0f, 0.1f, 6.0f}, {0, -0.05f, depth + 6.1f}), m);
  }
  s.part("Barrier_Crowd", barrier, s.m_metal);
  s.part("Rail_Upper_Tier", rail, s.m_metal);
  s.part("Walkway_Upper", walkway, s.m_1);
  s.part("Stadium_Bowl_Shell", shell, s.m_1);
  s.part("Concourse_Ring", concourse, s.m_1);
  Geometry roof;
  // Reuses the placement of the stands. The slab reaches from the front edge to 14.9 m, over the
  // walkway and into the depth of the shell.
  for (const Side& side : sides) roof.append(box({side.width, 0.3f, depth + 3.0f}, {0, top + 6.0f, (depth + 3.0f) * 0.5f}), facing(side.yaw, side.front));
  s.part("Stands_Roof_Frame", roof, s.m_2);

  // Aisles: stairs, a landing halfway and a stair block, and an access ramp outside.
  Geometry stairs;
  // Two stair steps for each terrace step, at half the rise and half the run, so the flight keeps
  // the stand's slope and also ends at 6.3 m height and 11.9 m depth.
  for (int i = 0; i < kSteps * 2; ++i)
    stairs.append(box({1.4f, kStepHeight * 0.5f * float(i + 1), kStepDepth * 0.5f},
                      {0, kStepHeight * 0.25f * float(i + 1), kStepDepth * 0.5f * (float(i) + 0.5f)}));
  Geometry east_stairs;
  east_stairs.append(stairs, facing(90, {ow + 0.2f, 0, 12.0f}));
  s.part("Concrete_Stairs", east_stairs, s.m_1);
  Geometry west_stairs;
  west_stairs.append(stairs, facing(-90, {-ow - 0.2f, 0, -12.0f}));
  s.part("Stair_Block_West", west_stairs, s.m_1);
  Geometry landing;
  // Its underside is at half the stand's height, 3.15 m, which is the tread height of the seventh
  // step.
  landing.append(box({3.0f, 0.2f, 1.6f}, {0, top * 0.5f + 0.1f, depth * 0.5f}), facing(90, {ow + 0.2f, 0, -12.0f}));
  s.part("Landing_Mid", landing, s.m_1);
  Geometry ramp = box({4.0f, 0.3f, 22.0f});
  Geometry ramp_placed;
  float ramp_angle = glm::degrees(std::atan2(top, 22.0f));
  // A positive turn about x lowers the +z end, so the ramp, tilted by about 16 degrees, climbs
  // towards -z. It turns about its middle, hence the centre at half the stand's height.
  ramp_placed.append(ramp, translate({ow + 14.0f, top * 0.5f, ol + depth - 4.0f}) * rotate(ramp_angle, {1, 0, 0}));
  s.part("Ramp_Access", ramp_placed, s.m_1);
  s.part("Platform_Camera", box({6, 0.3f, 3}, {0, top + 2.0f, 0}), s.m_metal, {0, 0, -ol - depth - 0.5f});
  s.part("Floor_Tunnel", box({10, 0.1f, 3}, {0, -0.04f, 0}), s.m_1, {-ow - 4.5f, 0, 0});
  Geometry tube;
  // The quarter turn about z lays the upright cylinder along -x, so the tube runs from x = -39.5
  // to -48.5, under the west stand.
  tube.append(cylinder(1.7f, 1.7f, 9.0f, 20), translate({-ow + 0.5f, 1.2f, 0}) * rotate(90, {0, 0, 1}));
  s.part("Tube_Tunnel", tube, s.m_white);

  // Players' entrance doors in the shell, collided by their folder.
  int doors = gb.add_node("SM_StadiumDoors", s.root);
  for (int i = 0; i < 2; ++i) {
    Geometry door = box({3.0f, 3.2f, 0.3f}, {0, 1.6f, 0});
    // The door's outer face is at z = 73.25, 5 cm beyond the shell's at 73.2, so it shows from
    // outside.
    s.part(i ? "Entrance_Door_B" : "Entrance_Door_A", door, s.m_dark, {i ? 8.0f : -8.0f, 0, ol + depth + 3.2f}, doors);
  }

  // --- Outside: ground, roads, parking ----------------------------------------------------------
  s.part("Ground_Surround", box({400, 0.1f, 400}, {0, -0.35f, 0}), s.m_soil);
  // Lies 0.1 m inside the south concourse's outer edge at z = 79.2, so the edge road overlaps the
  // concourse and leaves no gap.
  float outer = ol + depth + 9.2f;
  s.part("Road_Edge", box({2 * ow + 60.0f, 0.06f, 8.0f}, {0, -0.01f, outer + 4.0f}), s.m_asphalt);
  s.part("Road_Service", box({8.0f, 0.06f, 2 * outer}, {ow + depth + 16.0f, -0.01f, 0}), s.m_asphalt);
  Geometry lot = box({60, 0.06f, 40}, {0, 0.0f, 0});
  Geometry bays;
  for (int i = -6; i <= 6; ++i) bays.append(box({0.12f, 0.01f, 5.0f}, {float(i) * 2.6f * 1.6f, 0.035f, -14.0f}));
  for (int i = -6; i <= 6; ++i) bays.append(box({0.12f, 0.01f, 5.0f}, {float(i) * 2.6f * 1.6f, 0.035f, 14.0f}));
  int lot_mesh = gb.add_mesh("Parking_Lot", {{&lot, s.m_parking}, {&bays, s.m_line}});
  vec3 lot_at(0, 0, outer + 30.0f);
  gb.add_node("Parking_Lot", s.root, lot_at, quat(1, 0, 0, 0), lot_mesh);
  Geometry fence;
  // The extra 0.01 keeps the last post, at x = 30, inside the loop: 21 posts in all. The fence
  // uses the lot's position, so z = 20 is the lot's far edge.
  for (float x = -30; x <= 30.01f; x += 3) fence.append(bar({x, 0, 20}, {x, 1.8f, 20}, 0.08f));
  fence.append(bar({-30, 1.7f, 20}, {30, 1.7f, 20}, 0.06f));
  fence.append(bar({-30, 0.9f, 20}, {30, 0.9f, 20}, 0.06f));
  s.part("Fence_Outer", fence, s.m_metal, lot_at);
  Geometry verge;
  verge.append(box({2 * ow + 60.0f, 0.05f, 3.0f}, {0, 0.0f, outer + 9.5f}));
  s.part("Grass_Verge", verge, s.m_grass);
  s.part("Football_Museum_Block", box({16, 7, 10}, {0, 3.5f, 0}), s.m_1, {-45, 0, outer + 30});
  Geometry plinths;
  for (float x : {-1.0f, 1.0f})
    for (float z : {-1.0f, 1.0f}) plinths.append(box({3, 0.8f, 3}, {x * (ow + depth + 4.0f), 0.4f, z * (ol + depth + 4.0f)}));
  s.part("Concrete_Plinth", plinths, s.m_1);

  // --- Dressing (no collision) ------------------------------------------------------------------
  for (float x : {-1.0f, 1.0f})
    for (float z : {-1.0f, 1.0f}) {
      // Must match the plinth positions above; 0.8 is the plinth height, so each tower stands on
      // top of its plinth.
      vec3 at(x * (ow + depth + 4.0f), 0.8f, z * (ol + depth + 4.0f));
      Geometry pole = cylinder(0.5f, 0.35f, 34.0f, 12);
      Geometry lamps = box({6, 3, 0.6f}, {0, 34.5f, 0});
      int mesh = gb.add_mesh("Floodlight_Tower", {{&pole, s.m_metal}, {&lamps, s.m_light}});
      std::string name = std::string("Floodlight_Tower_") + (z < 0 ? "N" : "S") + (x < 0 ? "W" : "E");
      gb.add_node(name, s.root, at, glm::angleAxis(glm::radians(x * z > 0 ? -45.0f : 45.0f), vec3(0, 1, 0)), mesh);
    }
  {
    Geometry post = cylinder(0.08f, 0.08f, 3.0f, 8);
    Geometry head = sphere(0.25f, 12, 8, {0, 3.1f, 0});
    int mesh = gb.add_mesh("Stand_Lamp", {{&post, s.m_metal}, {&head, s.m_light}});
    gb.add_node("Stand_Lamp", s.root, {ow + 1.0f, 0, -20.0f}, quat(1, 0, 0, 0), mesh);
  }
  Geometry seat;
  seat.append(box({0.5f, 0.08f, 0.45f}, {0, 0.45f, 0}));
  seat.append(box({0.5f, 0.5f, 0.08f}, {0, 0.7f, -0.2f}));
  seat.append(box({0.06f, 0.45f, 0.06f}, {0, 0.22f, 0}));
  s.part("Stadium_Seat_01", seat, s.m_2, {-ow + 1.2f, 0, 6.0f});
  s.part("Chair_Coach", seat, s.m_red, {-ow + 1.2f, 0, 7.0f});
  Geometry adboards, main_ad;
  // 16 boards start at z = -48 and repeat every 6 m. At 5.8 m long, they leave 0.2 m between
  // neighbours.
  for (float z = -kHalfLength + 4; z < kHalfLength - 4; z += 6.0f) adboards.append(box({0.2f, 0.9f, 5.8f}, {kHalfWidth + 2.0f, 0.45f, z + 3.0f}));
  s.part("Adboard_Pitchside", adboards, s.m_yellow);
  s.part("Main_AD_Board", box({12, 1.0f, 0.2f}, {0, 0.5f, 0}), s.m_red, {0, 0, -kHalfLength - 2.5f});
  s.part("Banner_Sponsor", box({14, 2.0f, 0.05f}, {0, 0, 0}), s.m_red, {0, top + 2.5f, ol + depth + 2.4f});
  s.part("Sign_Exit", box({1.2f, 0.5f, 0.05f}), s.m_leaf, {8.0f, 3.8f, ol + depth + 2.4f});
  s.part("Logo_Centre", cylinder(3.0f, 3.0f, 0.05f, 32), s.m_2, {0, top + 4.5f, -ol - depth - 2.45f});
  Geometry crates;
  for (int i = 0; i < 3; ++i) crates.append(box({0.8f, 0.8f, 0.8f}, {float(i) * 0.9f, 0.4f, 0}));
  s.part("Prop_Crates", crates, s.m_wood, {-ow - 3.0f, 0, 8.0f});
  s.part("Small_Kiosk", box({2.5f, 2.4f, 2.0f}, {0, 1.2f, 0}), s.m_red, {ow + depth + 8.0f, 0, 18.0f});
  s.part("Fridge_Kiosk", box({0.7f, 1.8f, 0.7f}, {0, 0.9f, 0}), s.m_white, {ow + depth + 10.0f, 0, 18.0f});
  Geometry nets;
  for (float z : {-1.0f, 1.0f}) nets.append(box({24, 6, 0.05f}, {0, 3, z * (ol - 0.6f)}));
  s.part("Net_Goal_Behind", nets, s.m_net);
  Geometry trees;
  for (int i = 0; i < 8; ++i) {
    vec3 at(-28.0f + 8.0f * float(i), 0, 0);
    // Trunk and crown share one mesh and thus one material. The crown's lowest point is at 1.8 m,
    // below the trunk's top at 2.5 m, so they join.
    trees.append(cylinder(0.25f, 0.2f, 2.5f, 8, at));
    trees.append(sphere(1.6f, 12, 8, at + vec3(0, 3.4f, 0)));
  }
  s.part("Tree_Row", trees, s.m_leaf, {0, 0, outer + 53.0f});
  s.part("Bush_Planter", sphere(0.8f, 12, 8, {0, 0.5f, 0}), s.m_leaf, {20, 0, outer + 9.5f});
  s.part("Flower_Bed", box({4, 0.3f, 1}, {0, 0.15f, 0}), s.m_red, {-20, 0, outer + 9.5f});
  s.part("Plant_Pot", cylinder(0.3f, 0.4f, 0.6f, 12), s.m_soil, {-ow + 1.5f, 0, 9.0f});
  s.part("Sofa_VIP", box({2.0f, 0.8f, 0.9f}, {0, 0.4f, 0}), s.m_red, {0, top + 0.2f, ol + depth + 1.6f});
  s.part("Table_Press", box({2.0f, 0.75f, 0.8f}, {0, 0.375f, 0}), s.m_wood, {3, top + 0.2f, -ol - depth - 1.0f});
  s.part("Safe_Box", box({0.6f, 0.6f, 0.6f}, {0, 0.3f, 0}), s.m_dark, {-ow - 2.5f, 0, 3.5f});
  Geometry screen_frame = box({12, 7, 0.6f}, {0, 0, 0});
  Geometry screen_face = box({11.4f, 6.4f, 0.05f}, {0, 0, 0.32f});
  {
    int mesh = gb.add_mesh("Screen_Score", {{&screen_frame, s.m_dark}, {&screen_face, s.m_glass}});
    // The face sits on the frame's +z side, so the half turn points it towards the pitch from the
    // south end.
    gb.add_node("Screen_Score", s.root, {0, top + 9.0f, ol + depth + 1.0f}, glm::angleAxis(float(M_PI), vec3(0, 1, 0)), mesh);
  }
  s.part("Control_Room", box({5, 2.5f, 3}, {0, 1.25f, 0}), s.m_glass, {-8, top + 0.2f, -ol - depth - 1.0f});
  s.part("Reception_Desk", box({3, 1.1f, 0.8f}, {0, 0.55f, 0}), s.m_wood, {-45, 0, outer + 23.5f});
  Geometry posts;
  for (int i = 0; i < 6; ++i) posts.append(cylinder(0.1f, 0.1f, 1.0f, 8, {float(i) * 1.5f, 0, 0}));
  s.part("Limiting_Post", posts, s.m_yellow, {-4, 0, outer + 1.0f});
  // Shares the posts' origin. Six posts 1.5 m apart end at x = 7.5, which is also the tape's
  // length.
  s.part("Tape_Barrier", bar({0, 0.9f, 0}, {7.5f, 0.9f, 0}, 0.03f), s.m_red, {-4, 0, outer + 1.0f});
  Geometry dugout = box({6, 0.1f, 2}, {0, 2.2f, 0});
  for (float z : {-1.0f, 1.0f}) {
    Geometry c;
    c.append(dugout);
    c.append(box({6, 2.2f, 0.1f}, {0, 1.1f, -1.0f}));
    s.part(z < 0 ? "Canopy_Dugout_Home" : "Canopy_Dugout_Away", c, s.m_glass, {-kHalfWidth - 2.8f, 0, z * 8.0f},
           s.root);
  }
  // The only step whose failure reaches the caller.
  return gb.write_glb(out_root + "/assets/DovrenneStadium/DovrenneStadium.glb");
}

}  // namespace gen
