// UI cost of a HUD-sized screen of 200 controls: layout on a resize, draw-list building with
// kept and with fresh recordings, and pointer hit tests.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/display_server.h"
#include "engine/core/os.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/panels.h"
#include "engine/ui/ui_module.h"
#include "engine/ui/ui_server.h"

namespace {

using namespace qv;

// A headless UI screen that each benchmark builds afresh. The tree owns the nodes and `items`
// holds plain pointers into it, so removing a node from the tree would leave a dangling entry
// there.
struct Hud {
  std::unique_ptr<SceneTree> tree;
  std::vector<CanvasItem*> items;

  Hud() {
    SceneTreeOptions options;
    options.display = std::make_unique<HeadlessDisplayServer>(Vector2i{1280, 720});
    tree = std::make_unique<SceneTree>(std::move(options));
    install_ui(*tree);
    auto root = std::make_unique<Control>();
    // The static cast holds because the node handed over on this line was created as a Control
    // just above.
    auto* screen = static_cast<Control*>(tree->set_current_scene(std::move(root)));
    screen->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    // One style object is shared by the banner and the side panel, so a change to it would reach
    // both.
    auto style = std::make_shared<StyleBoxFlat>();
    style->bg_color = Color(0.1f, 0.1f, 0.15f, 0.8f);
    style->set_corner_radius_all(12);
    style->set_content_margin_all(8);

    // Top row: a banner and icon buttons.
    auto* top = screen->create_child<HBoxContainer>("TopRow");
    top->set_anchors_and_offsets_preset(Control::PRESET_TOP_WIDE, 16);
    auto* banner = top->create_child<PanelContainer>("Banner");
    banner->add_theme_stylebox_override("panel", style);
    banner->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    auto* objective = banner->create_child<Label>("Objective");
    // The text mixes Latin and Chinese script and wraps by word, so its line breaks depend on the
    // width that the expanding banner gets beside the eight buttons.
    objective->set_text("Score from the penalty spot without the keeper touching the ball. 把球踢进球门。");
    objective->set_autowrap_mode(Label::AutowrapMode::WORD);
    for (int i = 0; i < 8; ++i) top->create_child<Button>("Action" + std::to_string(i))->set_text("Btn");

    // A side list of 30 rows of (icon, label, value).
    auto* side = screen->create_child<PanelContainer>("Side");
    side->add_theme_stylebox_override("panel", style);
    side->set_anchors_and_offsets_preset(Control::PRESET_LEFT_WIDE, 16);
    auto* scroll = side->create_child<ScrollContainer>("Scroll");
    scroll->set_custom_minimum_size({260, 0});
    auto* list = scroll->create_child<VBoxContainer>("List");
    // Icons are at least 24 high, so 30 rows need 720 or more, the full window height before any
    // margins. That is why the list sits in a scroll container.
    for (int i = 0; i < 30; ++i) {
      auto* row = list->create_child<HBoxContainer>("Row" + std::to_string(i));
      row->create_child<ColorRect>("Icon")->set_custom_minimum_size({24, 24});
      auto* name = row->create_child<Label>("Name");
      name->set_text("Level " + std::to_string(i + 1));
      name->set_h_size_flags(Control::SIZE_EXPAND_FILL);
      row->create_child<Label>("Value")->set_text(std::to_string(i * 7));
    }

    // A grid of 64 cards at the bottom right.
    auto* grid = screen->create_child<GridContainer>("Grid");
    // Eight columns turn 64 cards into eight rows, at least 384 by 384 from the 48 by 48 minimum
    // sizes alone.
    grid->set_columns(8);
    grid->set_anchors_and_offsets_preset(Control::PRESET_BOTTOM_RIGHT, 16);
    for (int i = 0; i < 64; ++i) {
      auto* card = grid->create_child<Button>("Card" + std::to_string(i));
      card->set_custom_minimum_size({48, 48});
      card->set_text(std::to_string(i));
    }

    // Walks the tree depth first with its own stack. Nodes that are not canvas items are left out
    // of `items`, but their children are still visited. The constructor makes 12 controls for the
    // screen and top row, 123 for the side list and 65 for the grid, 200 in all.
    std::vector<Node*> stack{tree->get_root()};
    while (!stack.empty()) {
      Node* n = stack.back();
      stack.pop_back();
      if (auto* item = dynamic_cast<CanvasItem*>(n)) items.push_back(item);
      for (Node* c : n->get_children()) stack.push_back(c);
    }
  }
  UiServer& ui() { return tree->extension<UiServer>(); }
};

void BM_UiLayoutOnResize(benchmark::State& state) {
  Hud hud;
  bool big = false;
  for (auto _ : state) {
    // Flipping first makes iteration one go to 1920x1080, and each later one switch to the other
    // size, so no iteration sets the size it already has.
    big = !big;
    hud.tree->get_root()->set_size(big ? Vector2(1920, 1080) : Vector2(1280, 720));
  }
  state.counters["controls"] = double(hud.items.size());
}
BENCHMARK(BM_UiLayoutOnResize);

void BM_UiDrawListKeptRecordings(benchmark::State& state) {
  Hud hud;
  // This first build makes the recordings, so the loop measures only builds that can reuse them.
  hud.ui().build_draw_list();
  for (auto _ : state) benchmark::DoNotOptimize(hud.ui().build_draw_list().indices.size());
  state.counters["controls"] = double(hud.items.size());
  // Three indices make one triangle. This extra build runs after the loop and is not timed.
  state.counters["triangles"] = double(hud.ui().build_draw_list().indices.size() / 3);
}
BENCHMARK(BM_UiDrawListKeptRecordings);

void BM_UiDrawListFreshRecordings(benchmark::State& state) {
  Hud hud;
  hud.ui().build_draw_list();
  for (auto _ : state) {
    // Marking each item for redraw keeps the build below from reusing its recordings. The marking
    // itself is part of the measured time.
    for (CanvasItem* item : hud.items) item->queue_redraw();
    benchmark::DoNotOptimize(hud.ui().build_draw_list().indices.size());
  }
}
BENCHMARK(BM_UiDrawListFreshRecordings);

void BM_UiHitTest(benchmark::State& state) {
  Hud hud;
  int i = 0;
  for (auto _ : state) {
    ++i;
    // The steps 37 and 53 share no factor with 1280 and 720, so the probes reach every column and
    // every row before repeating. Probe 1 is at (37, 53) and probe 35 wraps round to (15, 415).
    benchmark::DoNotOptimize(hud.ui().find_control_at(Vector2(float((i * 37) % 1280), float((i * 53) % 720))));
  }
}
BENCHMARK(BM_UiHitTest);

}  // namespace
