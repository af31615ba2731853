// Level props: cones, corner flags, the whistle, the trophy, door signs, number digits, keeper
// figures, bowling pins, bins, the bomb ball and the lock panels. Each is a model of its own
// under assets/props/, standing on y = 0 and facing +z; the bomb ball, like the ball, is centred
// on its middle.

#include <cmath>
#include <functional>
#include <map>

#include "tools/gen_assets/assets.h"
#include "tools/gen_assets/gltf_builder.h"
#include "tools/gen_assets/prop_builder.h"

namespace gen {
namespace {

// Seven-segment layout: a b c d e f g (top, upper right, lower right, bottom, lower left, upper left, middle).
const char* kSegments[10] = {"abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "abcdfg"};

Geometry digit(int n) {
  const float w = 0.5f, h = 1.0f, t = 0.12f, depth = 0.08f;
  Geometry g;
  for (const char* s = kSegments[n]; *s; ++s) {
    switch (*s) {
      case 'a': g.append(box({w, t, depth}, {0, h - t * 0.5f, 0})); break;
      case 'd': g.append(box({w, t, depth}, {0, t * 0.5f, 0})); break;
      case 'g': g.append(box({w, t, depth}, {0, h * 0.5f, 0})); break;
      case 'b': g.append(box({t, h * 0.5f, depth}, {w * 0.5f - t * 0.5f, h * 0.75f, 0})); break;
      case 'c': g.append(box({t, h * 0.5f, depth}, {w * 0.5f - t * 0.5f, h * 0.25f, 0})); break;
      case 'e': g.append(box({t, h * 0.5f, depth}, {-w * 0.5f + t * 0.5f, h * 0.25f, 0})); break;
      case 'f': g.append(box({t, h * 0.5f, depth}, {-w * 0.5f + t * 0.5f, h * 0.75f, 0})); break;
    }
  }
  return g;
}

/// A standing goalkeeper figure (1.85 m) with gloves, arms spread.
void keeper(GltfBuilder& gb, Palette& pal, int root, vec4 shirt) {
  int kit = pal("M_KeeperShirt", shirt), shorts = pal("M_KeeperShorts", {0.1f, 0.1f, 0.12f, 1}),
      skin = pal("M_KeeperSkin", {0.93f, 0.76f, 0.62f, 1}), glove = pal("M_KeeperGloves", {0.98f, 0.98f, 0.98f, 1});
  Geometry torso = box({0.46f, 0.6f, 0.26f}, {0, 1.25f, 0});
  Geometry arms;
  arms.append(bar({0.24f, 1.5f, 0}, {0.75f, 1.65f, 0.05f}, 0.11f));
  arms.append(bar({-0.24f, 1.5f, 0}, {-0.75f, 1.65f, 0.05f}, 0.11f));
  Geometry hips = box({0.44f, 0.25f, 0.25f}, {0, 0.85f, 0});
  Geometry legs;
  legs.append(bar({0.12f, 0.75f, 0}, {0.16f, 0.05f, 0}, 0.14f));
  legs.append(bar({-0.12f, 0.75f, 0}, {-0.16f, 0.05f, 0}, 0.14f));
  Geometry head = sphere(0.13f, 16, 10, {0, 1.72f, 0});
  Geometry gloves;
  gloves.append(sphere(0.09f, 10, 6, {0.8f, 1.67f, 0.05f}));
  gloves.append(sphere(0.09f, 10, 6, {-0.8f, 1.67f, 0.05f}));
  Geometry boots;
  boots.append(box({0.12f, 0.08f, 0.26f}, {0.16f, 0.04f, 0.05f}));
  boots.append(box({0.12f, 0.08f, 0.26f}, {-0.16f, 0.04f, 0.05f}));
  mesh_node(gb, root, "KeeperBody", {{torso, kit}, {arms, kit}, {hips, shorts}, {legs, skin}, {gloves, glove}, {boots, shorts}});
  // A mesh of its own, so a look given to the kit leaves the face as it is.
  mesh_node(gb, root, "KeeperHead", {{head, skin}});
}

}  // namespace

bool write_props(const std::string& out_root) {
  const std::string dir = out_root + "/assets/props/";
  bool ok = true;
  ok &= write_prop(dir + "cone.glb", "Cone", [](GltfBuilder& gb, Palette& pal, int root) {
    int red = pal("M_ConeRed", {0.9f, 0.16f, 0.12f, 1}), white = pal("M_ConeStripe", {0.96f, 0.96f, 0.96f, 1});
    Geometry body = cylinder(0.16f, 0.03f, 0.5f, 24, {0, 0.03f, 0});
    Geometry stripe = cylinder(0.115f, 0.09f, 0.08f, 24, {0, 0.2f, 0});
    Geometry base = box({0.38f, 0.03f, 0.38f}, {0, 0.015f, 0});
    mesh_node(gb, root, "ConeBody", {{body, red}, {stripe, white}, {base, red}});
  });
  ok &= write_prop(dir + "corner_flag.glb", "CornerFlag", [](GltfBuilder& gb, Palette& pal, int root) {
    int pole = pal("M_FlagPole", {0.96f, 0.96f, 0.9f, 1}), cloth = pal("M_FlagCloth", {0.98f, 0.84f, 0.1f, 1});
    mesh_node(gb, root, "FlagPole", {{cylinder(0.02f, 0.02f, 1.5f, 12), pole}});
    Geometry flag = box({0.01f, 0.3f, 0.4f}, {0, 1.33f, 0.2f});
    mesh_node(gb, root, "FlagCloth", {{flag, cloth}});
  });
  ok &= write_prop(dir + "whistle.glb", "Whistle", [](GltfBuilder& gb, Palette& pal, int root) {
    int metal = pal("M_WhistleMetal", {0.85f, 0.86f, 0.88f, 1}, 0.9f, 0.25f), cord = pal("M_WhistleCord", {0.85f, 0.12f, 0.15f, 1});
    Geometry body;
    body.append(cylinder(0.06f, 0.06f, 0.07f, 20), translate({0, 0.06f, -0.035f}) * rotate(90, {1, 0, 0}));
    body.append(box({0.05f, 0.04f, 0.1f}, {0, 0.095f, 0.07f}));
    Geometry ring = torus(0.035f, 0.008f, 16, 6);
    Geometry ring_placed;
    ring_placed.append(ring, translate({0, 0.12f, -0.06f}) * rotate(90, {0, 0, 1}));
    mesh_node(gb, root, "WhistleBody", {{body, metal}, {ring_placed, cord}});
  });
  ok &= write_prop(dir + "trophy.glb", "Trophy", [](GltfBuilder& gb, Palette& pal, int root) {
    int gold = pal("M_TrophyGold", {1.0f, 0.78f, 0.25f, 1}, 1.0f, 0.25f), base = pal("M_TrophyBase", {0.15f, 0.12f, 0.1f, 1});
    Geometry plinth = box({0.28f, 0.12f, 0.28f}, {0, 0.06f, 0});
    Geometry cup = lathe({{0.09f, 0.12f}, {0.03f, 0.16f}, {0.025f, 0.3f}, {0.06f, 0.34f}, {0.13f, 0.42f}, {0.16f, 0.55f}, {0.15f, 0.6f}}, 28);
    Geometry handles;
    handles.append(torus(0.07f, 0.014f, 16, 6), translate({0.17f, 0.5f, 0}) * rotate(90, {1, 0, 0}));
    handles.append(torus(0.07f, 0.014f, 16, 6), translate({-0.17f, 0.5f, 0}) * rotate(90, {1, 0, 0}));
    mesh_node(gb, root, "TrophyCup", {{plinth, base}, {cup, gold}, {handles, gold}});
  });
  ok &= write_prop(dir + "door_sign.glb", "DoorSign", [](GltfBuilder& gb, Palette& pal, int root) {
    int frame = pal("M_DoorFrame", {0.45f, 0.3f, 0.18f, 1}), door = pal("M_DoorPanel", {0.2f, 0.52f, 0.78f, 1}),
        board = pal("M_SignBoard", {0.97f, 0.95f, 0.86f, 1}), mark = pal("M_SignMark", {0.18f, 0.62f, 0.3f, 1});
    door_frame_node(gb, root, frame, door);
    Geometry sign = box({0.9f, 0.4f, 0.05f}, {0, 2.6f, 0.05f});
    Geometry arrow;
    arrow.append(box({0.4f, 0.08f, 0.02f}, {-0.05f, 2.6f, 0.085f}));
    arrow.append(bar({0.12f, 2.6f, 0.085f}, {0.0f, 2.72f, 0.085f}, 0.06f));
    arrow.append(bar({0.12f, 2.6f, 0.085f}, {0.0f, 2.48f, 0.085f}, 0.06f));
    mesh_node(gb, root, "SignBoard", {{sign, board}, {arrow, mark}});
  });
  for (int n = 0; n <= 9; ++n) {
    ok &= write_prop(dir + "digit_" + std::to_string(n) + ".glb", "Digit" + std::to_string(n), [n](GltfBuilder& gb, Palette& pal, int root) {
      int lit = pal("M_DigitLit", {1.0f, 0.55f, 0.15f, 1}, 0, 0.4f, {1.0f, 0.5f, 0.1f});
      mesh_node(gb, root, "Digit_" + std::to_string(n), {{digit(n), lit}});
    });
  }
  // A two-digit display: TensDigit/Digit00 and OnesDigit/Digit00..Digit09 right below the model,
  // so a rule shows one ones digit at a time.
  ok &= write_prop(dir + "number_display.glb", "", [](GltfBuilder& gb, Palette& pal, int) {
    int lit = pal("M_DigitLit", {1.0f, 0.55f, 0.15f, 1}, 0, 0.4f, {1.0f, 0.5f, 0.1f});
    int board = pal("M_DisplayBoard", {0.08f, 0.09f, 0.11f, 1}, 0.2f, 0.5f);
    mesh_node(gb, -1, "DisplayBoard", {{box({1.5f, 1.3f, 0.1f}, {0, 0.5f, -0.08f}), board}});
    int tens = gb.add_node("TensDigit", -1, {-0.35f, 0, 0});
    mesh_node(gb, tens, "Digit00", {{digit(0), lit}});
    int ones = gb.add_node("OnesDigit", -1, {0.35f, 0, 0});
    for (int n = 0; n <= 9; ++n) mesh_node(gb, ones, n == 0 ? "Digit00" : "Digit0" + std::to_string(n), {{digit(n), lit}});
  });
  ok &= write_prop(dir + "keeper.glb", "KeeperFigure", [](GltfBuilder& gb, Palette& pal, int root) {
    keeper(gb, pal, root, {0.2f, 0.75f, 0.35f, 1});
  });
  ok &= write_prop(dir + "keeper_mvp.glb", "KeeperFigureMVP", [](GltfBuilder& gb, Palette& pal, int root) {
    keeper(gb, pal, root, {0.98f, 0.72f, 0.15f, 1});
    int gold = pal("M_CrownGold", {1.0f, 0.8f, 0.3f, 1}, 1.0f, 0.3f);
    mesh_node(gb, root, "KeeperCrown", {{cylinder(0.12f, 0.14f, 0.1f, 10, {0, 1.84f, 0}), gold}});
  });
  ok &= write_prop(dir + "bowling_pin.glb", "BowlingPin", [](GltfBuilder& gb, Palette& pal, int root) {
    int white = pal("M_PinWhite", {0.98f, 0.97f, 0.95f, 1}, 0, 0.3f), red = pal("M_PinStripe", {0.85f, 0.1f, 0.12f, 1}, 0, 0.3f);
    Geometry body = lathe({{0.0f, 0.0f}, {0.1f, 0.0f}, {0.16f, 0.18f}, {0.18f, 0.32f}, {0.13f, 0.5f}, {0.075f, 0.62f},
                           {0.07f, 0.7f}, {0.1f, 0.8f}, {0.09f, 0.88f}, {0.05f, 0.93f}, {0.0f, 0.95f}}, 24);
    Geometry stripes;
    stripes.append(cylinder(0.077f, 0.074f, 0.03f, 24, {0, 0.6f, 0}));
    stripes.append(cylinder(0.075f, 0.073f, 0.03f, 24, {0, 0.66f, 0}));
    mesh_node(gb, root, "PinBody", {{body, white}, {stripes, red}});
  });
  // An open bin wide enough to catch a kicked ball (radius 0.33): walls, rim and floor inside.
  ok &= write_prop(dir + "bin.glb", "Bin", [](GltfBuilder& gb, Palette& pal, int root) {
    int green = pal("M_BinBody", {0.2f, 0.55f, 0.32f, 1}), inside = pal("M_BinInside", {0.12f, 0.3f, 0.18f, 1}),
        rim = pal("M_BinRim", {0.98f, 0.8f, 0.2f, 1});
    Geometry wall = lathe({{0.0f, 0.0f}, {0.8f, 0.0f}, {0.8f, 0.0f}, {0.9f, 1.0f}}, 32);
    Geometry lip = lathe({{0.9f, 1.0f}, {0.96f, 1.02f}, {0.96f, 1.08f}, {0.84f, 1.08f}, {0.84f, 1.0f}}, 32);
    Geometry inner = lathe({{0.84f, 1.0f}, {0.75f, 0.06f}, {0.75f, 0.06f}, {0.0f, 0.06f}}, 32);
    mesh_node(gb, root, "BinBody", {{wall, green}, {lip, rim}, {inner, inside}});
  });
  ok &= write_prop(dir + "bomb_ball.glb", "BombBall", [](GltfBuilder& gb, Palette& pal, int root) {
    int shell = pal("M_BombShell", {0.12f, 0.12f, 0.14f, 1}, 0.4f, 0.4f), cap = pal("M_BombCap", {0.55f, 0.55f, 0.58f, 1}, 0.8f, 0.3f),
        fuse = pal("M_BombFuse", {0.6f, 0.45f, 0.25f, 1}), spark = pal("M_BombSpark", {1.0f, 0.7f, 0.2f, 1}, 0, 0.2f, {1.0f, 0.6f, 0.1f});
    mesh_node(gb, root, "BombShell", {{sphere(0.33f, 24, 14), shell}, {cylinder(0.08f, 0.08f, 0.08f, 12, {0, 0.3f, 0}), cap}});
    Geometry f = bar({0, 0.37f, 0}, {0.06f, 0.5f, 0}, 0.025f);
    mesh_node(gb, root, "BombFuse", {{f, fuse}, {sphere(0.045f, 10, 6, {0.065f, 0.52f, 0}), spark}});
  });
  // Lock panels: a board framed by four lights with a symbol drawn in lights; every light is a
  // mesh node of its own, named as the lock's rule looks it up.
  struct Lock {
    const char* file;
    const char* prefix;
    std::vector<std::pair<const char*, Geometry>> symbol;
  };
  const float bt = 0.09f, z = 0.06f;  // Light bar thickness and its offset in front of the board.
  std::vector<Lock> locks = {
      {"corner_lock_panel.glb", "CornerLockPanel",
       {{"CornerSymbolLeft", box({bt, 0.6f, bt}, {-0.2f, 0.6f, z})},
        {"CornerSymbolBottom", box({0.5f, bt, bt}, {0.0f, 0.3f, z})},
        {"CornerSymbolShortTop", box({0.22f, bt, bt}, {-0.1f, 0.9f, z})}}},
      {"stripe_lock_panel.glb", "StripeLockPanel", {}},
      {"flag_lock_panel.glb", "FlagLockPanel",
       {{"FlagSymbolPole", box({bt, 0.66f, bt}, {-0.18f, 0.6f, z})},
        {"FlagSymbolFlag", box({0.36f, 0.26f, bt}, {0.04f, 0.8f, z})}}},
  };
  for (int i = 0; i < 4; ++i) {
    Geometry stripe;
    stripe.append(box({0.08f, 0.62f, bt}), translate({-0.27f + 0.18f * float(i), 0.6f, z}) * rotate(-30, {0, 0, 1}));
    locks[1].symbol.push_back({i == 0 ? "StripeSymbol00" : i == 1 ? "StripeSymbol01" : i == 2 ? "StripeSymbol02" : "StripeSymbol03", stripe});
  }
  for (const Lock& lock : locks) {
    // The rule finds the lights right below the panel's visual node: no wrapper.
    ok &= write_prop(dir + lock.file, "", [&lock, bt, z](GltfBuilder& gb, Palette& pal, int root) {
      int board = pal("M_LockBoard", {0.16f, 0.18f, 0.24f, 1}, 0.3f, 0.4f);
      int light = pal("M_LockLight", {0.94f, 0.97f, 0.9f, 1}, 0, 0.62f, {0.72f, 0.82f, 0.72f});
      std::string p = lock.prefix;
      mesh_node(gb, root, p + "Board", {{box({1.2f, 1.2f, 0.08f}, {0, 0.6f, 0}), board}});
      mesh_node(gb, root, p + "FrameTop", {{box({1.1f, bt, bt}, {0, 1.14f, z}), light}});
      mesh_node(gb, root, p + "FrameBottom", {{box({1.1f, bt, bt}, {0, 0.06f, z}), light}});
      mesh_node(gb, root, p + "FrameLeft", {{box({bt, 0.9f, bt}, {-0.54f, 0.6f, z}), light}});
      mesh_node(gb, root, p + "FrameRight", {{box({bt, 0.9f, bt}, {0.54f, 0.6f, z}), light}});
      for (const auto& [name, g] : lock.symbol) mesh_node(gb, root, p + name, {{g, light}});
    });
  }
  return ok;
}

}  // namespace gen
