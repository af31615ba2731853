// Props of the goal-frame, stand-goal and corner-flag levels: the painted clue spot that shows a
// ball ringing the frame, a small three-section stand, numbered section signs and the true corner
// flag. Each stands on y = 0 and faces +z, like the other props.

#include <string>

#include "tools/gen_assets/assets.h"
#include "tools/gen_assets/gltf_builder.h"
#include "tools/gen_assets/prop_builder.h"

namespace gen {
namespace {

/// A section sign: a floor plate with the number painted on it and an upright board behind it.
bool section_sign(const std::string& path, const std::string& number, vec4 color) {
  return write_prop(path, "StandSectionSign", [&](GltfBuilder& gb, Palette& pal, int root) {
    int plate = pal("M_SectionPlate", color, 0.0f, 0.5f, vec3(color) * 0.25f);
    int paint = pal("M_SectionPaint", {0.97f, 0.97f, 0.94f, 1});
    int post = pal("M_SectionPost", {0.3f, 0.32f, 0.36f, 1}, 0.6f, 0.4f);
    mesh_node(gb, root, "FloorPlate", {{box({1.8f, 0.04f, 1.8f}, {0, 0.02f, 0}), plate}});
    Geometry painted = block_word(number, 0.22f);
    Geometry flat;
    flat.append(painted, translate({0, 0.045f, 0.55f}) * rotate(-90, {1, 0, 0}));
    mesh_node(gb, root, "PlateNumber", {{flat, paint}});
    Geometry board = box({1.5f, 0.9f, 0.08f}, {0, 1.45f, -1.05f});
    Geometry legs;
    legs.append(box({0.08f, 1.0f, 0.08f}, {-0.6f, 0.5f, -1.05f}));
    legs.append(box({0.08f, 1.0f, 0.08f}, {0.6f, 0.5f, -1.05f}));
    Geometry digits = block_word(number, 0.13f);
    Geometry raised;
    raised.append(digits, translate({0, 1.12f, -1.0f}));
    mesh_node(gb, root, "SignBoard", {{board, plate}, {legs, post}, {raised, paint}});
  });
}

}  // namespace

bool write_frame_stand_flag_props(const std::string& out_root) {
  const std::string dir = out_root + "/assets/props/";
  bool ok = true;
  // A round spot with a goal frame painted on it and a ball striking its post.
  ok &= write_prop(dir + "frame_clue_spot.glb", "FrameClueSpot", [](GltfBuilder& gb, Palette& pal, int root) {
    int disc = pal("M_ClueDisc", {0.16f, 0.36f, 0.72f, 1});
    int paint = pal("M_CluePaint", {0.97f, 0.97f, 0.94f, 1});
    int spark = pal("M_ClueSpark", {1.0f, 0.85f, 0.2f, 1}, 0.0f, 0.4f, {0.8f, 0.6f, 0.1f});
    mesh_node(gb, root, "ClueDisc", {{cylinder(0.9f, 0.9f, 0.02f, 40, {0, 0.005f, 0}), disc}});
    const float y = 0.03f;
    Geometry frame;
    frame.append(bar({-0.55f, y, 0.35f}, {-0.55f, y, -0.35f}, 0.08f));
    frame.append(bar({0.55f, y, 0.35f}, {0.55f, y, -0.35f}, 0.08f));
    frame.append(bar({-0.59f, y, -0.35f}, {0.59f, y, -0.35f}, 0.08f));
    Geometry ball = cylinder(0.13f, 0.13f, 0.015f, 20, {0.42f, y - 0.005f, 0.2f});
    Geometry sparks;
    sparks.append(bar({0.6f, y, 0.12f}, {0.75f, y, 0.05f}, 0.04f));
    sparks.append(bar({0.62f, y, 0.25f}, {0.8f, y, 0.3f}, 0.04f));
    mesh_node(gb, root, "CluePicture", {{frame, paint}, {ball, paint}, {sparks, spark}});
  });
  ok &= section_sign(dir + "stand_section_12.glb", "12", {0.75f, 0.22f, 0.2f, 1});
  ok &= section_sign(dir + "stand_section_13.glb", "13", {0.16f, 0.5f, 0.28f, 1});
  ok &= section_sign(dir + "stand_section_14.glb", "14", {0.2f, 0.3f, 0.7f, 1});
  // A low stand of five stepped rows, 20 m wide along x, rising towards -z from z = 0, with a seat
  // row on every step and three coloured section bands on its front.
  ok &= write_prop(dir + "small_stand.glb", "SmallStand", [](GltfBuilder& gb, Palette& pal, int root) {
    int concrete = pal("M_StandConcrete", {0.68f, 0.68f, 0.66f, 1}, 0.0f, 0.9f);
    int seat = pal("M_StandSeat", {0.16f, 0.36f, 0.72f, 1});
    const float width = 20.0f, depth = 0.85f, height = 0.45f;
    Geometry steps, seats;
    for (int i = 0; i < 5; ++i) {
      const float h = height * float(i + 1);
      steps.append(box({width, h, depth}, {0, h * 0.5f, -depth * (float(i) + 0.5f)}));
      for (float x = -width * 0.5f + 0.4f; x < width * 0.5f - 1.0f; x += 1.6f)
        seats.append(box({1.3f, 0.3f, 0.35f}, {x + 0.65f, h + 0.15f, -depth * (float(i) + 0.6f)}));
    }
    mesh_node(gb, root, "StandSteps", {{steps, concrete}, {seats, seat}});
    const vec4 bands[] = {{0.75f, 0.22f, 0.2f, 1}, {0.16f, 0.5f, 0.28f, 1}, {0.2f, 0.3f, 0.7f, 1}};
    Geometry front[3];
    for (int s = 0; s < 3; ++s) front[s] = box({width / 3.0f - 0.1f, 0.3f, 0.04f}, {(float(s) - 1.0f) * width / 3.0f, 0.3f, 0.02f});
    mesh_node(gb, root, "SectionBands",
              {{front[0], pal("M_Band12", bands[0])}, {front[1], pal("M_Band13", bands[1])},
               {front[2], pal("M_Band14", bands[2])}});
  });
  // The true corner flag: a taller golden pole with a chequered flag on a round base.
  ok &= write_prop(dir + "true_corner_flag.glb", "TrueCornerFlag", [](GltfBuilder& gb, Palette& pal, int root) {
    int gold = pal("M_TrueFlagGold", {1.0f, 0.78f, 0.15f, 1}, 0.6f, 0.3f, {0.3f, 0.2f, 0.0f});
    int white = pal("M_TrueFlagWhite", {0.97f, 0.97f, 0.94f, 1});
    int green = pal("M_TrueFlagGreen", {0.15f, 0.7f, 0.3f, 1});
    mesh_node(gb, root, "FlagBase", {{cylinder(0.45f, 0.4f, 0.1f, 32), gold}});
    mesh_node(gb, root, "FlagPole", {{cylinder(0.04f, 0.04f, 2.2f, 12), gold}});
    Geometry light, dark;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c)
        ((r + c) % 2 ? dark : light).append(box({0.02f, 0.16f, 0.16f}, {0, 2.08f - 0.16f * float(r), 0.1f + 0.16f * float(c)}));
    mesh_node(gb, root, "FlagCloth", {{light, white}, {dark, green}});
  });
  return ok;
}

}  // namespace gen
