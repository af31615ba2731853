// Contexts that rasterize on the CPU are told apart by their GL_RENDERER string.
#include <gtest/gtest.h>

#include "engine/render/gl_render_passes.h"

namespace qv::gl_render {
namespace {

TEST(SoftwareRendererTest, NamesTheCpuRasterizers) {
  struct Case {
    const char* renderer;
    bool software;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Google SwiftShader", true},
      {"Apple Software Renderer", true},
      {"Microsoft Basic Render Driver", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6800 (radeonsi, navi21, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},  // LLVM, not llvmpipe
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_software_renderer(c.renderer), c.software) << c.renderer;
}

}  // namespace
}  // namespace qv::gl_render
