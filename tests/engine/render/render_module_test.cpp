// The null backend: the CPU side runs without a display, and nothing asks for GL.

#include <gtest/gtest.h>

#include "engine/core/display_server.h"
#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/scene_tree.h"
#include "engine/render/cpu_particles3d.h"
#include "engine/render/render_module.h"

namespace qv {
namespace {

TEST(RenderNullBackend, KeepsCpuStateAndRefusesScreenshots) {
  SceneTree tree;
  install_render(tree, false);
  auto* p = tree.get_root()->create_child<CPUParticles3D>("P");
  p->amount = 3;
  p->explosiveness = 1.0f;
  tree.iteration(1.0 / 60.0);
  EXPECT_FALSE(tree.extension<RenderServer>().uses_gl());
  EXPECT_EQ(p->get_active_count(), 3);
  LogCapture log;
  EXPECT_FALSE(save_screenshot(tree, "/tmp/never.png"));
  ASSERT_EQ(log.errors().size(), 1u);
  EXPECT_NE(log.errors()[0].find("/tmp/never.png"), std::string::npos);
}

}  // namespace
}  // namespace qv
