#pragma once
// A windowed tree with the GL renderer, for screenshot tests and benchmarks: a private Xvfb when
// DISPLAY is unset, an SDL window with a GL 3.3 core context, and helpers to build lit scenes.

#include <memory>
#include <string>

#include "engine/core/os.h"
#include "engine/core/scene_tree.h"
#include "engine/render/camera3d.h"
#include "engine/render/environment.h"
#include "engine/render/light3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance3d.h"
#include "engine/render/render_module.h"
#include "tests/support/gl_window_tree.h"

namespace qv::test {

class GLTestScene {
 public:
  /// Opens the window; ok() is false with error() saying why when no display can be had.
  explicit GLTestScene(Vector2i size = {1280, 720}) {
    _tree = make_gl_window_tree(size, _error);
    if (!_tree) return;
    _tree->get_root()->set_size(Vector2(size));
    install_render(*_tree, true);
  }

  bool ok() const { return _tree != nullptr; }
  const std::string& error() const { return _error; }
  SceneTree& tree() { return *_tree; }
  Node* root() { return _tree->get_root(); }

  /// Runs a frame and reads back what was presented.
  std::shared_ptr<Image> frame() {
    _tree->iteration(1.0 / 60.0);
    return _tree->extension<RenderServer>().capture_frame();
  }

  static std::shared_ptr<StandardMaterial3D> material(Color albedo) {
    auto m = std::make_shared<StandardMaterial3D>();
    m->albedo_color = albedo;
    return m;
  }

  template <typename MeshT>
  MeshInstance3D* add_mesh(Node* parent, const std::string& name, std::shared_ptr<MeshT> mesh, Vector3 position,
                           std::shared_ptr<Material> mat) {
    auto* mi = parent->create_child<MeshInstance3D>(name);
    mi->mesh = std::move(mesh);
    mi->set_position(position);
    mi->material_override = std::move(mat);
    return mi;
  }

  /// An equirectangular sky: blue above the horizon, green below.
  static std::shared_ptr<Environment> sky_environment() {
    auto image = Image::create(64, 32, Color(0.2f, 0.45f, 0.95f));
    for (int y = 16; y < 32; ++y)
      for (int x = 0; x < 64; ++x) image->set_pixel(x, y, Color(0.1f, 0.6f, 0.1f));
    auto sky_material = std::make_shared<PanoramaSkyMaterial>();
    sky_material->panorama = Texture2D::create_from_image(image);
    auto sky = std::make_shared<Sky>();
    sky->sky_material = sky_material;
    auto env = std::make_shared<Environment>();
    env->background_mode = Environment::BG_SKY;
    env->sky = sky;
    env->ambient_light_color = Color(1, 1, 1);
    env->ambient_light_energy = 0.25f;
    return env;
  }

 private:
  std::unique_ptr<SceneTree> _tree;
  std::string _error;
};

}  // namespace qv::test
