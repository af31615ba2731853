#include "game/app/mobile_performance_settings.h"

#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/scene_tree.h"
#include "engine/core/viewport.h"
#include "engine/render/render_server.h"
#include "game/app/minigame_asset_profile.h"

namespace qv {

QV_REGISTER_CLASS(MobilePerformanceSettings) {}

void MobilePerformanceSettings::_ready() {
  const OS& os = get_tree()->os();
  if (os.has_feature("mobile") || os.has_feature("android") || os.has_feature("ios"))
    apply_mobile_budget(get_tree()->get_root());
  // The light asset set serves the weakest devices: no multisampling there either.
  if (MinigameAssetProfileLoader::should_use_minigame_assets(*get_tree())) get_tree()->get_root()->msaa_3d = 0;
  // On a CPU rasterizer 4x multisampling costs about as much as the rest of the frame.
  const RenderServer* renderer = get_tree()->find_extension<RenderServer>();
  if (renderer && renderer->is_software_rasterizer()) get_tree()->get_root()->msaa_3d = 0;
}

void MobilePerformanceSettings::apply_mobile_budget(Viewport* viewport) {
  if (!viewport) {
    log_error("MobilePerformanceSettings requires a valid root viewport.");
    return;
  }
  if (SceneTree* tree = get_tree()) tree->os().max_fps = MOBILE_TARGET_FPS;
  viewport->scaling_3d_scale = MOBILE_SCALING_3D_SCALE;
  viewport->msaa_3d = 0;
}

}  // namespace qv
