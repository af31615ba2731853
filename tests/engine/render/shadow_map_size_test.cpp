// The sun's shadow map follows the 3D target's resolution under the viewport's cap.
#include <gtest/gtest.h>

#include "engine/render/gl_render_passes.h"

namespace qv::gl_render {
namespace {

TEST(ShadowMapSizeTest, FollowsTheTargetUnderTheCap) {
  struct Case {
    glm::ivec2 target;
    int cap;
    int size;
  } cases[] = {
      {{1280, 720}, 2048, 2048},   // the desktop window
      {{1024, 576}, 2048, 1024},   // the same at the phones' 0.8 render scale
      {{1920, 1080}, 2048, 2048},  // capped
      {{1920, 1080}, 4096, 2048},
      {{2560, 1440}, 4096, 4096},
      {{720, 1280}, 2048, 2048},   // portrait: the longer side counts
      {{320, 180}, 2048, 1024},    // never below 1024 ...
      {{1280, 720}, 512, 512},     // ... unless the cap says so
      {{0, 0}, 2048, 1024},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shadow_map_size(c.target, c.cap), c.size)
        << c.target.x << "x" << c.target.y << " under " << c.cap;
}

}  // namespace
}  // namespace qv::gl_render
