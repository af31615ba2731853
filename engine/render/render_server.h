#pragma once
/// The 3D renderer of a tree. With GL it draws the current camera's view of every visible
/// VisualInstance3D into an offscreen target at Viewport::scaling_3d_scale, upscales it bilinearly
/// to the window (at the window's size without multisampling it draws into the window itself) and
/// leaves GL as later passes (the UI at priority 100) expect: default
/// framebuffer bound, viewport the full window, depth test, blending and culling off, no program
/// or vertex array bound. The null backend keeps the CPU side only.

#include <memory>

#include "engine/core/tree_extension.h"
#include "engine/render/texture.h"

namespace qv {

class SceneTree;
namespace gl_render {
struct FrameScene;
}

/// Counters of the last drawn frame.
struct RenderStats {
  int draw_calls = 0;
  int opaque_surfaces = 0;
  int transparent_surfaces = 0;
  int shadow_casters = 0;
  int shadow_map_size = 0;  ///< Edge of the sun's shadow map in texels; 0 without a shadow pass.
  int omni_lights = 0;
  int particles = 0;
  int msaa_samples = 0;  ///< Samples per pixel of the 3D target; 0 without multisampling.
};

/// The tree's renderer. Created by install_render; find it with tree.find_extension<RenderServer>().
class RenderServer : public TreeExtension {
 public:
  explicit RenderServer(SceneTree& tree);

  /// Whether frames are drawn with GL (false for the null backend).
  bool uses_gl() const { return _use_gl; }
  /// Whether the GL context rasterizes on the CPU (Mesa's llvmpipe, SwiftShader, ...), where every
  /// sample and texel costs CPU time: performance settings choose cheaper options there.
  bool is_software_rasterizer() const { return _software_rasterizer; }
  const RenderStats& get_stats() const { return _stats; }
  /// The frame as last presented (UI included): the tree's current state drawn once more into
  /// the undisplayed buffer and read back, so frames cost no copy unless one is asked for. Null
  /// without GL.
  std::shared_ptr<Image> capture_frame();
  /// What the last frame drew (surfaces after culling, matrices, targets), for tools that replay
  /// the same work; null without GL or before the first frame.
  const gl_render::FrameScene* last_frame() const;

  void render() override;
  int render_priority() const override { return 0; }

  ~RenderServer() override;

 private:
  friend void install_render(SceneTree& tree, bool use_gl);
  struct GL;

  SceneTree& _tree;
  bool _use_gl = false;
  bool _software_rasterizer = false;
  std::unique_ptr<GL> _gl;
  RenderStats _stats;
};

}  // namespace qv
