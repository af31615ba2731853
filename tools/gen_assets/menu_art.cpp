// Stand-in art of the menu screens: the main menu background, the menu buttons' icons and state
// images, the level cards' frame, lock and focus images, and one objective picture per level at
// the level table's HUD paths (its number on a colour of its own, with a pictogram of its idea).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/gen_assets/assets.h"
#include "tools/gen_assets/rgba_canvas.h"

namespace gen {
namespace {

Rgba mix(Rgba a, Rgba b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Rgba hsv(float h, float s, float v) {
  h = h - std::floor(h);
  float i = std::floor(h * 6.0f), f = h * 6.0f - i;
  float p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
  switch (int(i) % 6) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    default: return {v, p, q};
  }
}

/// An RGBA canvas with anti-aliased shapes drawn by coverage (4 x 4 samples per pixel).
class Canvas : public RgbaCanvas {
 public:
  using RgbaCanvas::RgbaCanvas;

  template <typename Inside>
  void shape(float x0, float y0, float x1, float y1, Rgba c, Inside inside) {
    int ix0 = std::max(0, int(std::floor(x0))), iy0 = std::max(0, int(std::floor(y0)));
    int ix1 = std::min(w, int(std::ceil(x1))), iy1 = std::min(h, int(std::ceil(y1)));
    for (int y = iy0; y < iy1; ++y)
      for (int x = ix0; x < ix1; ++x) {
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx)
            if (inside(float(x) + (float(sx) + 0.5f) / 4.0f, float(y) + (float(sy) + 0.5f) / 4.0f)) ++hits;
        if (hits) blend(x, y, c, float(hits) / 16.0f);
      }
  }
  void rect(float x, float y, float rw, float rh, Rgba c) {
    shape(x, y, x + rw, y + rh, c, [&](float px_, float py) { return px_ >= x && px_ < x + rw && py >= y && py < y + rh; });
  }
  void round_rect(float x, float y, float rw, float rh, float radius, Rgba c) {
    shape(x, y, x + rw, y + rh, c, [&](float px_, float py) {
      float dx = std::max({x + radius - px_, 0.0f, px_ - (x + rw - radius)});
      float dy = std::max({y + radius - py, 0.0f, py - (y + rh - radius)});
      return px_ >= x && px_ < x + rw && py >= y && py < y + rh && dx * dx + dy * dy <= radius * radius;
    });
  }
  /// A rounded outline of the given thickness.
  void frame(float x, float y, float rw, float rh, float radius, float thickness, Rgba c) {
    auto inside_rr = [](float px_, float py, float x_, float y_, float w_, float h_, float r) {
      if (px_ < x_ || px_ >= x_ + w_ || py < y_ || py >= y_ + h_) return false;
      float dx = std::max({x_ + r - px_, 0.0f, px_ - (x_ + w_ - r)});
      float dy = std::max({y_ + r - py, 0.0f, py - (y_ + h_ - r)});
      return dx * dx + dy * dy <= r * r;
    };
    const float t = thickness, ir = std::max(0.0f, radius - t);
    shape(x, y, x + rw, y + rh, c, [&](float px_, float py) {
      return inside_rr(px_, py, x, y, rw, rh, radius) && !inside_rr(px_, py, x + t, y + t, rw - 2 * t, rh - 2 * t, ir);
    });
  }
  void circle(float cx, float cy, float r, Rgba c) {
    shape(cx - r, cy - r, cx + r, cy + r, c, [&](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; });
  }
  void ring(float cx, float cy, float r, float thickness, Rgba c) {
    shape(cx - r, cy - r, cx + r, cy + r, c, [&](float x, float y) {
      float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
      return d <= r && d >= r - thickness;
    });
  }
  void line(float ax, float ay, float bx, float by, float thickness, Rgba c) {
    float half = thickness * 0.5f;
    shape(std::min(ax, bx) - half, std::min(ay, by) - half, std::max(ax, bx) + half, std::max(ay, by) + half, c,
          [&](float x, float y) {
            float vx = bx - ax, vy = by - ay, len2 = vx * vx + vy * vy;
            float t = len2 > 0 ? std::clamp(((x - ax) * vx + (y - ay) * vy) / len2, 0.0f, 1.0f) : 0.0f;
            float dx = x - (ax + vx * t), dy = y - (ay + vy * t);
            return dx * dx + dy * dy <= half * half;
          });
  }
  void triangle(float ax, float ay, float bx, float by, float cx, float cy, Rgba c) {
    auto edge = [](float x0, float y0, float x1, float y1, float x, float y) { return (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0); };
    shape(std::min({ax, bx, cx}), std::min({ay, by, cy}), std::max({ax, bx, cx}), std::max({ay, by, cy}), c,
          [&](float x, float y) {
            float e0 = edge(ax, ay, bx, by, x, y), e1 = edge(bx, by, cx, cy, x, y), e2 = edge(cx, cy, ax, ay, x, y);
            return (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
          });
  }
  /// A ball: white with dark patches.
  void ball(float cx, float cy, float r) {
    circle(cx, cy, r, {0.1f, 0.1f, 0.12f});
    circle(cx, cy, r * 0.9f, {0.97f, 0.97f, 0.97f});
    circle(cx, cy, r * 0.3f, {0.12f, 0.12f, 0.14f});
    for (int i = 0; i < 5; ++i) {
      float a = float(i) * 2.0f * float(M_PI) / 5.0f - float(M_PI) / 2.0f;
      circle(cx + std::cos(a) * r * 0.72f, cy + std::sin(a) * r * 0.72f, r * 0.17f, {0.12f, 0.12f, 0.14f});
    }
  }
  /// A goal seen from the front: posts, crossbar and a net pattern.
  void goal(float x, float y, float gw, float gh, Rgba net, Rgba posts) {
    for (int i = 1; i < 8; ++i) line(x + gw * float(i) / 8.0f, y, x + gw * float(i) / 8.0f, y + gh, 2.0f, net);
    for (int i = 1; i < 5; ++i) line(x, y + gh * float(i) / 5.0f, x + gw, y + gh * float(i) / 5.0f, 2.0f, net);
    float t = std::max(4.0f, gw * 0.045f);
    rect(x - t, y - t, t, gh + t, posts);
    rect(x + gw, y - t, t, gh + t, posts);
    rect(x - t, y - t, gw + 2 * t, t, posts);
  }

  /// Text in a 5 x 7 block font: digits, '.', '?' and the capital letters used here.
  void text(const std::string& s, float x, float y, float cell, Rgba c) {
    for (char ch : s) {
      const std::array<uint8_t, 7>* g = glyph(ch);
      if (g)
        for (int row = 0; row < 7; ++row)
          for (int col = 0; col < 5; ++col)
            if ((*g)[size_t(row)] & (0x10 >> col))
              round_rect(x + float(col) * cell, y + float(row) * cell, cell * 0.92f, cell * 0.92f, cell * 0.2f, c);
      x += cell * (ch == '.' ? 3.0f : 6.0f);
    }
  }
  static float text_width(const std::string& s, float cell) {
    float width = 0;
    for (char ch : s) width += cell * (ch == '.' ? 3.0f : 6.0f);
    return width - cell;
  }

 private:
  static const std::array<uint8_t, 7>* glyph(char ch) {
    static const std::array<uint8_t, 7> digits[10] = {
        {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
        {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
        {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
        {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
        {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}};
    static const std::array<uint8_t, 7> dot = {0, 0, 0, 0, 0, 0x0C, 0x0C};
    static const std::array<uint8_t, 7> question = {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04};
    if (ch >= '0' && ch <= '9') return &digits[ch - '0'];
    if (ch == '.') return &dot;
    if (ch == '?') return &question;
    return nullptr;
  }
};

const Rgba kWhite{1, 1, 1};
const Rgba kInk{0.08f, 0.1f, 0.14f};

// --- Main menu ---------------------------------------------------------------------------------

bool write_background(const std::string& root) {
  Canvas c(1920, 1080);
  // Evening sky over the stands, a mown pitch below with the penalty area and its spot.
  for (int y = 0; y < 1080; ++y) {
    float t = float(y) / 1080.0f;
    Rgba row = t < 0.42f ? mix({0.06f, 0.12f, 0.28f}, {0.2f, 0.36f, 0.58f}, t / 0.42f)
                         : mix({0.13f, 0.42f, 0.2f}, {0.08f, 0.3f, 0.14f}, (t - 0.42f) / 0.58f);
    for (int x = 0; x < 1920; ++x) {
      Rgba p = row;
      if (t >= 0.42f && ((x / 160) % 2 == 0)) p = mix(p, {0.2f, 0.5f, 0.24f}, 0.35f);
      c.px[size_t(y) * 1920 + x] = p;
    }
  }
  // Stands: rows of seats along the horizon, floodlights above them.
  for (int row = 0; row < 5; ++row)
    c.rect(0, 300.0f + float(row) * 30.0f, 1920, 22, mix({0.16f, 0.18f, 0.26f}, {0.28f, 0.2f, 0.3f}, float(row) / 4.0f));
  for (float x : {220.0f, 760.0f, 1160.0f, 1700.0f}) {
    c.rect(x - 4, 120, 8, 180, {0.5f, 0.52f, 0.56f});
    c.round_rect(x - 46, 96, 92, 34, 8, {1.0f, 0.96f, 0.78f});
    c.circle(x, 113, 90, {1.0f, 0.95f, 0.7f, 0.08f});
  }
  const Rgba chalk{0.92f, 0.96f, 0.92f, 0.85f};
  c.line(0, 454, 1920, 454, 6, chalk);
  c.line(520, 454, 320, 1080, 6, chalk);
  c.line(1400, 454, 1600, 1080, 6, chalk);
  c.line(420, 770, 1500, 770, 6, chalk);
  c.circle(960, 860, 10, chalk);
  c.goal(780, 330, 360, 124, {0.9f, 0.92f, 0.95f, 0.5f}, kWhite);
  c.ball(960, 930, 44);
  return c.save(root + "/assets/UI/menu/menu_background.png");
}

bool write_menu_icons(const std::string& root) {
  bool ok = true;
  {  // Start: a play sign beside a ball.
    Canvas c(400, 120);
    c.round_rect(0, 0, 400, 120, 30, {0.16f, 0.62f, 0.3f});
    c.round_rect(6, 6, 388, 108, 26, {0.22f, 0.74f, 0.36f});
    c.triangle(150, 22, 150, 98, 226, 60, kWhite);
    c.ball(292, 60, 34);
    ok = c.save(root + "/assets/UI/menu/icon_start.png") && ok;
  }
  {  // Level select: a grid of cards, one of them locked.
    Canvas c(400, 120);
    c.round_rect(0, 0, 400, 120, 30, {0.16f, 0.36f, 0.7f});
    c.round_rect(6, 6, 388, 108, 26, {0.24f, 0.46f, 0.84f});
    for (int row = 0; row < 2; ++row)
      for (int col = 0; col < 4; ++col) {
        float x = 112.0f + float(col) * 46.0f, y = 20.0f + float(row) * 44.0f;
        c.round_rect(x, y, 38, 36, 6, row == 1 && col == 3 ? Rgba{0.55f, 0.6f, 0.7f} : kWhite);
      }
    c.ring(268, 78, 8, 3, kInk);
    ok = c.save(root + "/assets/UI/menu/icon_level_select.png") && ok;
  }
  {  // Back: an arrow pointing left.
    Canvas c(96, 96);
    c.circle(48, 48, 46, {0.95f, 0.95f, 0.97f});
    c.triangle(18, 48, 48, 20, 48, 76, kInk);
    c.rect(46, 38, 32, 20, kInk);
    ok = c.save(root + "/assets/UI/menu/icon_back.png") && ok;
  }
  {  // Community chat: a speech bubble.
    Canvas c(96, 96);
    c.circle(48, 48, 46, {0.35f, 0.4f, 0.92f});
    c.round_rect(20, 24, 56, 38, 14, kWhite);
    c.triangle(30, 56, 44, 60, 28, 74, kWhite);
    c.circle(36, 43, 5, {0.35f, 0.4f, 0.92f});
    c.circle(60, 43, 5, {0.35f, 0.4f, 0.92f});
    ok = c.save(root + "/assets/UI/menu/icon_discord.png") && ok;
  }
  // Button state images: the panel, the focus frame, the disabled veil.
  {
    Canvas c(96, 96);
    c.round_rect(0, 0, 96, 96, 24, {0.05f, 0.08f, 0.14f, 0.55f});
    c.frame(0, 0, 96, 96, 24, 3, {1, 1, 1, 0.25f});
    ok = c.save(root + "/assets/UI/menu/button_panel.png") && ok;
  }
  {
    Canvas c(96, 96);
    c.frame(0, 0, 96, 96, 26, 8, {1.0f, 0.84f, 0.2f});
    ok = c.save(root + "/assets/UI/menu/button_focus_frame.png") && ok;
  }
  {
    Canvas c(96, 96);
    c.round_rect(0, 0, 96, 96, 24, {0.2f, 0.22f, 0.26f, 0.65f});
    ok = c.save(root + "/assets/UI/menu/button_disabled.png") && ok;
  }
  return ok;
}

// --- Level select --------------------------------------------------------------------------------

bool write_card_art(const std::string& root) {
  bool ok = true;
  {
    Canvas c(96, 96);
    c.round_rect(0, 0, 96, 96, 18, {0.96f, 0.96f, 0.93f});
    c.frame(0, 0, 96, 96, 18, 4, {0.2f, 0.26f, 0.36f});
    ok = c.save(root + "/assets/UI/level_select/card_frame.png") && ok;
  }
  {  // Locked: a dark veil with a padlock.
    Canvas c(200, 200);
    c.round_rect(0, 0, 200, 200, 18, {0.06f, 0.08f, 0.12f, 0.72f});
    const Rgba metal{0.95f, 0.78f, 0.3f};
    c.ring(100, 88, 30, 11, metal);
    c.round_rect(58, 92, 84, 66, 12, metal);
    c.circle(100, 118, 10, kInk);
    c.rect(95, 118, 10, 22, kInk);
    ok = c.save(root + "/assets/UI/level_select/card_locked.png") && ok;
  }
  {
    Canvas c(96, 96);
    c.frame(0, 0, 96, 96, 20, 7, {1.0f, 0.84f, 0.2f});
    ok = c.save(root + "/assets/UI/level_select/card_focus.png") && ok;
  }
  {  // Coming soon: a question mark over a closed goal.
    Canvas c(360, 260);
    c.round_rect(0, 0, 360, 260, 20, {0.2f, 0.22f, 0.3f});
    c.goal(80, 70, 200, 130, {1, 1, 1, 0.35f}, {0.8f, 0.82f, 0.86f});
    c.text("?", 150, 64, 14, {1.0f, 0.84f, 0.2f});
    ok = c.save(root + "/assets/UI/level_select/coming_soon.png") && ok;
  }
  return ok;
}

/// What each level's picture shows: its idea at a glance.
enum class Motif { OWN_GOAL, DECOY, REBOUND, REVERSE, NO_KICK, WHISTLE, SIGN, TWO_DOORS, READ_SIGN, REAL_BALL,
                   EQUALS, RELAY, TROPHY, ONSIDE, FRAME, STAND, CORNER, SPOT, KEEPER, PINS, OWN_MASTER, OFF_TARGET,
                   AIR, SHY, CELEBRATE, BOMB, FAKE_GOALS, TUTORIAL };

struct ObjectivePicture {
  const char* file;
  const char* id;
  Motif motif;
};

void draw_motif(Canvas& c, Motif m, Rgba accent) {
  const Rgba net{1, 1, 1, 0.45f};
  const Rgba red{0.9f, 0.22f, 0.2f}, yellow{1.0f, 0.84f, 0.2f}, dark{0.1f, 0.12f, 0.16f};
  auto arrow = [&](float ax, float ay, float bx, float by, Rgba col) {
    c.line(ax, ay, bx, by, 8, col);
    float dx = bx - ax, dy = by - ay, len = std::sqrt(dx * dx + dy * dy);
    dx /= len, dy /= len;
    c.triangle(bx + dx * 16, by + dy * 16, bx - dy * 14, by + dx * 14, bx + dy * 14, by - dx * 14, col);
  };
  switch (m) {
    case Motif::OWN_GOAL:
      c.goal(200, 120, 130, 90, net, kWhite);
      c.ball(120, 190, 24);
      arrow(150, 185, 215, 170, yellow);
      break;
    case Motif::DECOY:
      c.goal(190, 110, 140, 100, net, kWhite);
      c.round_rect(240, 130, 36, 80, 14, red);
      c.ball(120, 190, 24);
      break;
    case Motif::REBOUND:
    case Motif::RELAY:
      c.rect(40, 110, 16, 110, accent);
      c.goal(210, 120, 120, 90, net, kWhite);
      arrow(140, 210, 62, 160, yellow);
      arrow(62, 160, 200, 150, yellow);
      c.ball(150, 212, 18);
      if (m == Motif::RELAY) c.rect(140, 90, 16, 60, accent);
      break;
    case Motif::REVERSE:
    case Motif::OWN_MASTER:
      c.goal(40, 120, 120, 90, net, red);
      c.goal(210, 120, 120, 90, net, kWhite);
      arrow(230, 200, 140, 190, yellow);
      if (m == Motif::OWN_MASTER) c.circle(280, 215, 12, yellow);
      break;
    case Motif::NO_KICK:
      c.ball(180, 170, 44);
      c.ring(180, 170, 70, 10, red);
      c.line(130, 120, 230, 220, 10, red);
      break;
    case Motif::WHISTLE:
      c.round_rect(120, 140, 110, 54, 26, {0.8f, 0.82f, 0.86f});
      c.rect(210, 120, 60, 30, {0.8f, 0.82f, 0.86f});
      c.circle(150, 167, 14, dark);
      for (int i = 0; i < 3; ++i) c.line(285, 110.0f + float(i) * 22, 320, 96.0f + float(i) * 30, 6, yellow);
      break;
    case Motif::SIGN:
    case Motif::TWO_DOORS:
    case Motif::READ_SIGN: {
      c.goal(190, 120, 140, 90, net, kWhite);
      int signs = m == Motif::TWO_DOORS ? 2 : 1;
      for (int i = 0; i < signs; ++i) {
        float x = 40.0f + float(i) * 70;
        c.rect(x + 24, 150, 8, 70, {0.7f, 0.7f, 0.7f});
        c.round_rect(x, 100, 56, 54, 8, m == Motif::READ_SIGN ? yellow : kWhite);
        arrow(x + 12, 127, x + 40, 127, dark);
      }
      break;
    }
    case Motif::REAL_BALL:
      c.ball(110, 180, 26);
      c.ball(180, 180, 26);
      c.ball(250, 180, 26);
      c.ring(180, 180, 36, 6, yellow);
      break;
    case Motif::EQUALS:
      c.round_rect(90, 100, 180, 110, 14, dark);
      c.text("07", 124, 120, 11, {1.0f, 0.3f, 0.25f});
      break;
    case Motif::TROPHY:
      c.round_rect(140, 100, 80, 70, 20, yellow);
      c.rect(172, 170, 16, 30, yellow);
      c.round_rect(146, 198, 68, 16, 4, yellow);
      c.ring(132, 130, 22, 7, yellow);
      c.ring(228, 130, 22, 7, yellow);
      break;
    case Motif::ONSIDE:
      c.line(180, 90, 180, 230, 6, yellow);
      c.circle(130, 140, 16, accent);
      c.rect(118, 156, 24, 50, accent);
      arrow(230, 190, 150, 190, kWhite);
      break;
    case Motif::FRAME:
      c.goal(110, 110, 150, 100, net, kWhite);
      c.ball(260, 108, 22);
      c.ring(260, 108, 32, 5, yellow);
      break;
    case Motif::STAND:
      for (int i = 0; i < 4; ++i) c.rect(40, 100.0f + float(i) * 26, 280, 18, mix(dark, accent, 0.3f + 0.15f * float(i)));
      c.goal(140, 160, 90, 60, net, kWhite);
      break;
    case Motif::CORNER:
      c.line(80, 220, 80, 100, 6, kWhite);
      c.triangle(82, 100, 150, 120, 82, 140, red);
      c.ring(80, 220, 60, 6, kWhite);
      c.ball(230, 190, 24);
      break;
    case Motif::SPOT:
      c.circle(180, 180, 14, kWhite);
      c.ring(180, 180, 50, 6, yellow);
      c.text("?", 250, 100, 8, yellow);
      break;
    case Motif::KEEPER:
      c.goal(110, 100, 150, 110, net, kWhite);
      c.circle(185, 140, 16, yellow);
      c.rect(170, 156, 30, 50, yellow);
      c.line(150, 150, 220, 150, 8, yellow);
      break;
    case Motif::PINS:
      for (int i = 0; i < 4; ++i) {
        float x = 160.0f + float(i) * 36;
        c.round_rect(x, 120.0f + float(i % 2) * 20, 24, 70, 12, kWhite);
        c.rect(x, 140.0f + float(i % 2) * 20, 24, 8, red);
      }
      c.ball(90, 190, 24);
      break;
    case Motif::OFF_TARGET:
      c.goal(200, 120, 120, 90, net, kWhite);
      c.ring(100, 140, 40, 8, red);
      c.ring(100, 140, 22, 8, red);
      c.circle(100, 140, 8, red);
      break;
    case Motif::AIR:
      c.frame(120, 80, 130, 80, 10, 6, {0.7f, 0.9f, 1.0f});
      c.ball(185, 200, 22);
      arrow(185, 178, 185, 130, yellow);
      break;
    case Motif::SHY:
      c.goal(180, 120, 140, 90, net, kWhite);
      arrow(260, 150, 320, 110, yellow);
      c.ball(100, 190, 24);
      break;
    case Motif::CELEBRATE:
      c.circle(140, 120, 18, accent);
      c.rect(126, 138, 28, 56, accent);
      c.line(126, 146, 96, 104, 8, accent);
      c.line(154, 146, 184, 104, 8, accent);
      for (int i = 0; i < 6; ++i) c.circle(220.0f + float(i % 3) * 34, 100.0f + float(i / 3) * 40, 6, yellow);
      break;
    case Motif::BOMB:
      c.circle(150, 175, 46, dark);
      c.line(180, 140, 214, 108, 6, {0.7f, 0.6f, 0.4f});
      c.circle(218, 104, 10, {1.0f, 0.6f, 0.1f});
      c.round_rect(246, 150, 70, 70, 8, {0.4f, 0.5f, 0.6f});
      break;
    case Motif::TUTORIAL:
      c.goal(200, 120, 130, 90, net, yellow);
      c.ball(110, 196, 24);
      arrow(142, 190, 222, 172, kWhite);
      break;
    case Motif::FAKE_GOALS:
      for (int i = 0; i < 3; ++i) c.goal(50.0f + float(i) * 100, 120, 80, 70, net, i == 1 ? yellow : kWhite);
      for (int i = 0; i < 3; ++i) c.round_rect(70.0f + float(i) * 100, 206, 40, 20, 4, i == 1 ? yellow : dark);
      break;
  }
}

bool write_objective_pictures(const std::string& root) {
  static const ObjectivePicture pictures[] = {
      {"level1", "01", Motif::OWN_GOAL},      {"level2", "02", Motif::DECOY},      {"level3_1", "3.1", Motif::REBOUND},
      {"level3_2", "3.2", Motif::REVERSE},    {"level4", "04", Motif::NO_KICK},    {"level5", "05", Motif::WHISTLE},
      {"level6_1", "6.1", Motif::SIGN},       {"level6_2", "6.2", Motif::TWO_DOORS}, {"level6_3", "6.3", Motif::READ_SIGN},
      {"level7", "07", Motif::REAL_BALL},     {"level8", "08", Motif::EQUALS},     {"level9", "09", Motif::RELAY},
      {"level10", "10", Motif::TROPHY},       {"level11", "11", Motif::ONSIDE},    {"level12", "12", Motif::FRAME},
      {"level13", "13", Motif::STAND},        {"level14", "14", Motif::CORNER},    {"level15", "15", Motif::SPOT},
      {"level16", "16", Motif::KEEPER},       {"level17", "17", Motif::PINS},      {"level18", "18", Motif::OWN_MASTER},
      {"level19", "19", Motif::OFF_TARGET},   {"level20", "20", Motif::AIR},       {"level21", "21", Motif::SHY},
      {"level22", "22", Motif::CELEBRATE},    {"level23", "23", Motif::BOMB},      {"level24", "24", Motif::FAKE_GOALS},
      {"tutorial", "00", Motif::TUTORIAL},
  };
  const int count = int(sizeof(pictures) / sizeof(pictures[0]));
  bool ok = true;
  for (int i = 0; i < count; ++i) {
    const ObjectivePicture& p = pictures[i];
    // Neighbouring levels sit far apart on the colour wheel.
    Rgba base = hsv(float(i) * 0.382f, 0.55f, 0.62f);
    Canvas c(360, 260);
    c.round_rect(0, 0, 360, 260, 20, mix(base, {0, 0, 0}, 0.25f));
    c.round_rect(8, 8, 344, 244, 14, base);
    c.rect(8, 206, 344, 46, mix(base, {0.1f, 0.45f, 0.2f}, 0.6f));
    draw_motif(c, p.motif, mix(base, kWhite, 0.5f));
    const float cell = 8.0f;
    c.round_rect(14, 14, Canvas::text_width(p.id, cell) + 20, 7 * cell + 20, 10, {0, 0, 0, 0.55f});
    c.text(p.id, 24, 24, cell, kWhite);
    ok = c.save(root + "/assets/UI/HUD/" + p.file + ".png") && ok;
  }
  return ok;
}

}  // namespace

bool write_menu_art(const std::string& out_root) {
  return write_background(out_root) && write_menu_icons(out_root) && write_card_art(out_root) &&
         write_objective_pictures(out_root);
}

}  // namespace gen
