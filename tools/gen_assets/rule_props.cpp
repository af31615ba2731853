// Props of the rule levels: bounce walls, the hidden goal's marker, the floor button, the
// referee, door signs with block-letter words, closed and open goal looks and the tutorial's
// guides. Each stands on y = 0 and faces +z, like the other props.

#include <string>

#include "tools/gen_assets/assets.h"
#include "tools/gen_assets/gltf_builder.h"
#include "tools/gen_assets/prop_builder.h"

namespace gen {
namespace {

bool door_sign(const std::string& path, const std::string& root_name, const std::string& word, vec4 door_color) {
  return write_prop(path, root_name, [&](GltfBuilder& gb, Palette& pal, int root) {
    int frame = pal("M_DoorFrame", {0.45f, 0.3f, 0.18f, 1}), door = pal("M_DoorPanel_" + word, door_color),
        board = pal("M_SignBoard", {0.97f, 0.95f, 0.86f, 1}), ink = pal("M_SignInk", {0.1f, 0.12f, 0.16f, 1});
    door_frame_node(gb, root, frame, door);
    Geometry sign = box({1.3f, 0.5f, 0.05f}, {0, 2.62f, 0.05f});
    Geometry letters;
    letters.append(block_word(word, 0.07f), translate({0, 2.445f, 0.08f}));
    mesh_node(gb, root, "SignBoard", {{sign, board}, {letters, ink}});
  });
}

}  // namespace

bool write_rule_props(const std::string& out_root) {
  const std::string dir = out_root + "/assets/props/";
  bool ok = true;
  // A padded rebound wall, 4 m long along z, with chevrons pointing the way the ball leaves.
  ok &= write_prop(dir + "bounce_wall.glb", "BounceWallModel", [](GltfBuilder& gb, Palette& pal, int root) {
    int pad = pal("M_WallPad", {0.95f, 0.45f, 0.1f, 1}), post = pal("M_WallPost", {0.25f, 0.25f, 0.28f, 1}, 0.6f, 0.4f),
        mark = pal("M_WallChevron", {1.0f, 0.95f, 0.8f, 1}, 0, 0.4f, {0.6f, 0.55f, 0.4f});
    Geometry posts;
    for (float z : {-1.95f, 1.95f}) posts.append(box({0.18f, 2.0f, 0.18f}, {0, 1.0f, z}));
    Geometry panel = box({0.3f, 1.7f, 3.8f}, {0, 1.0f, 0});
    Geometry chevrons;
    for (float z : {-1.0f, 0.0f, 1.0f}) {
      chevrons.append(bar({0.16f, 0.7f, z - 0.25f}, {0.16f, 1.0f, z + 0.2f}, 0.1f));
      chevrons.append(bar({0.16f, 1.3f, z - 0.25f}, {0.16f, 1.0f, z + 0.2f}, 0.1f));
    }
    mesh_node(gb, root, "WallBody", {{posts, post}, {panel, pad}, {chevrons, mark}});
  });
  // A glowing ring and star that float over the hidden goal once it is armed.
  ok &=
      write_prop(dir + "hidden_goal_marker.glb", "HiddenGoalMarkerModel", [](GltfBuilder& gb, Palette& pal, int root) {
        int glow = pal("M_HiddenGoalGlow", {0.35f, 1.0f, 0.55f, 1}, 0, 0.3f, {0.3f, 1.0f, 0.5f});
        Geometry ring;
        ring.append(torus(0.45f, 0.06f, 28, 8), translate({0, 3.0f, 0}) * rotate(90, {1, 0, 0}));
        Geometry star;
        for (int i = 0; i < 4; ++i)
          star.append(box({0.08f, 0.55f, 0.08f}), translate({0, 3.0f, 0}) * rotate(45.0f * float(i), {0, 0, 1}));
        Geometry line;
        line.append(box({6.0f, 0.06f, 0.06f}, {0, 0.03f, 0.05f}));
        mesh_node(gb, root, "MarkerGlow", {{ring, glow}, {star, glow}, {line, glow}});
      });
  // A round floor button on a low plinth.
  ok &= write_prop(dir + "pressure_button.glb", "PressureButtonModel", [](GltfBuilder& gb, Palette& pal, int root) {
    int plinth = pal("M_ButtonPlinth", {0.3f, 0.32f, 0.35f, 1}, 0.5f, 0.4f),
        cap = pal("M_ButtonCap", {0.95f, 0.2f, 0.15f, 1}, 0, 0.4f);
    mesh_node(gb, root, "ButtonPlinth", {{cylinder(0.8f, 0.85f, 0.06f, 32), plinth}});
    mesh_node(gb, root, "ButtonCap", {{cylinder(0.55f, 0.5f, 0.1f, 32, {0, 0.06f, 0}), cap}});
  });
  // A referee in black with a silver whistle held up at the mouth.
  ok &= write_prop(dir + "referee.glb", "RefereeFigure", [](GltfBuilder& gb, Palette& pal, int root) {
    int kit = pal("M_RefereeShirt", {0.06f, 0.06f, 0.07f, 1}), skin = pal("M_RefereeSkin", {0.9f, 0.72f, 0.58f, 1}),
        socks = pal("M_RefereeSocks", {0.1f, 0.1f, 0.1f, 1}),
        metal = pal("M_RefereeWhistle", {0.85f, 0.86f, 0.9f, 1}, 0.9f, 0.25f),
        card = pal("M_RefereeCard", {1.0f, 0.85f, 0.1f, 1});
    Geometry torso = box({0.46f, 0.6f, 0.26f}, {0, 1.25f, 0});
    Geometry arms;
    arms.append(bar({0.24f, 1.5f, 0}, {0.32f, 1.0f, 0.05f}, 0.1f));
    arms.append(bar({-0.24f, 1.5f, 0}, {-0.12f, 1.62f, 0.22f}, 0.1f));
    Geometry legs;
    legs.append(bar({0.12f, 0.8f, 0}, {0.14f, 0.05f, 0}, 0.14f));
    legs.append(bar({-0.12f, 0.8f, 0}, {-0.14f, 0.05f, 0}, 0.14f));
    Geometry head = sphere(0.13f, 16, 10, {0, 1.72f, 0});
    Geometry whistle;
    whistle.append(cylinder(0.04f, 0.04f, 0.06f, 16), translate({0, 1.66f, 0.16f}) * rotate(90, {1, 0, 0}));
    Geometry held_card = box({0.06f, 0.11f, 0.01f}, {0.33f, 0.95f, 0.08f});
    mesh_node(gb, root, "RefereeBody",
              {{torso, kit}, {arms, kit}, {legs, socks}, {head, skin}, {whistle, metal}, {held_card, card}});
  });
  // Door signs: the true door, the second door and a plain exit that leads nowhere.
  ok &= door_sign(dir + "door_sign_goal.glb", "DoorSignGoal", "GOAL", {0.2f, 0.62f, 0.3f, 1});
  ok &= door_sign(dir + "door_sign_second.glb", "DoorSignSecond", "GOAL", {0.2f, 0.45f, 0.8f, 1});
  ok &= door_sign(dir + "door_sign_side.glb", "DoorSignSide", "SIDE", {0.75f, 0.55f, 0.2f, 1});
  // The closed goal's look: red-and-white tape across the mouth; the open goal's: a green glow.
  ok &= write_prop(dir + "goal_closed_tape.glb", "GoalClosedTape", [](GltfBuilder& gb, Palette& pal, int root) {
    int red = pal("M_TapeRed", {0.9f, 0.12f, 0.1f, 1}), white = pal("M_TapeWhite", {0.96f, 0.96f, 0.96f, 1});
    Geometry reds, whites;
    for (int i = 0; i < 12; ++i) {
      Geometry& g = (i % 2 == 0) ? reds : whites;
      const float x = -2.75f + 0.5f * float(i);
      g.append(bar({x, 1.6f - 0.05f * float(i), 0.1f}, {x + 0.5f, 1.55f - 0.05f * float(i), 0.1f}, 0.1f));
      g.append(bar({x, 0.6f + 0.05f * float(i), 0.1f}, {x + 0.5f, 0.65f + 0.05f * float(i), 0.1f}, 0.1f));
    }
    mesh_node(gb, root, "TapeStripes", {{reds, red}, {whites, white}});
  });
  ok &= write_prop(dir + "goal_open_glow.glb", "GoalOpenGlow", [](GltfBuilder& gb, Palette& pal, int root) {
    int glow = pal("M_GoalOpenGlow", {0.3f, 1.0f, 0.45f, 1}, 0, 0.3f, {0.25f, 0.9f, 0.4f});
    Geometry frame;
    frame.append(box({0.1f, 2.3f, 0.1f}, {-3.1f, 1.15f, 0.1f}));
    frame.append(box({0.1f, 2.3f, 0.1f}, {3.1f, 1.15f, 0.1f}));
    frame.append(box({6.3f, 0.1f, 0.1f}, {0, 2.32f, 0.1f}));
    mesh_node(gb, root, "GlowFrame", {{frame, glow}});
  });
  // Tutorial guides: a glowing ground ring with an upright chevron, and a big arrow pointing down.
  ok &= write_prop(dir + "guide_ring.glb", "GuideRing", [](GltfBuilder& gb, Palette& pal, int root) {
    int glow = pal("M_GuideGlow", {0.35f, 0.85f, 1.0f, 1}, 0, 0.3f, {0.3f, 0.8f, 1.0f});
    Geometry ring;
    ring.append(torus(1.0f, 0.07f, 40, 8), translate({0, 0.05f, 0}));
    Geometry chevron;
    chevron.append(bar({-0.35f, 1.6f, 0}, {0, 1.2f, 0}, 0.12f));
    chevron.append(bar({0.35f, 1.6f, 0}, {0, 1.2f, 0}, 0.12f));
    mesh_node(gb, root, "GuideRingGlow", {{ring, glow}, {chevron, glow}});
  });
  ok &= write_prop(dir + "tutorial_goal_arrow.glb", "TutorialGoalArrow", [](GltfBuilder& gb, Palette& pal, int root) {
    int glow = pal("M_GuideArrowGlow", {1.0f, 0.85f, 0.25f, 1}, 0, 0.3f, {1.0f, 0.75f, 0.2f});
    Geometry arrow;
    arrow.append(box({0.3f, 0.9f, 0.3f}, {0, 0.95f, 0}));
    arrow.append(bar({-0.45f, 0.8f, 0}, {0, 0.2f, 0}, 0.22f));
    arrow.append(bar({0.45f, 0.8f, 0}, {0, 0.2f, 0}, 0.22f));
    mesh_node(gb, root, "GuideArrowGlow", {{arrow, glow}});
  });
  return ok;
}

}  // namespace gen
