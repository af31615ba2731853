/*
 * Switches a tree's render server between GL and drawing nothing, and saves its frames as PNG.
 */
#include "engine/render/render_module.h"

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/render/gl_render_passes.h"

namespace qv {

void install_render(SceneTree& tree, bool use_gl) {
  RenderServer& rs = tree.extension<RenderServer>();
  // The old renderer is destroyed while GL still counts as current, and only then is the flag
  // cleared.
  if (rs._gl) {
    rs._gl->destroy();
    rs._gl.reset();
    gl_context::set_current(false);
  }
  rs._use_gl = false;
  rs._software_rasterizer = false;
  if (!use_gl) return;
  gl_context::set_current(true);
  rs._gl = std::make_unique<RenderServer::GL>();
  // On failure `_gl` stays set with `_use_gl` false, so nothing is drawn and the next install
  // destroys it.
  if (!rs._gl->init()) {
    log_error("Render: the GL renderer could not start; 3D is not drawn.");
    return;
  }
  rs._use_gl = true;
  // The name may be null, hence the test before it is used.
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  rs._software_rasterizer = name && gl_render::is_software_renderer(name);
}

bool save_screenshot(SceneTree& tree, const std::string& png_path) {
  RenderServer* rs = tree.find_extension<RenderServer>();
  if (!rs || !rs->uses_gl()) {
    log_error("Cannot save screenshot '%s': no frame is drawn without a GL renderer.", png_path);
    return false;
  }
  auto image = rs->capture_frame();
  return image && image->save_png(png_path);
}

}  // namespace qv
