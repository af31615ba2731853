// The player's character: a jointed mannequin on a humanoid skeleton with the idle, run, jump
// and kick clips. It faces +z with its right hand towards -x; its feet stand at y = 0.

#include <cmath>
#include <cstdio>
#include <map>

#include "tools/gen_assets/assets.h"
#include "tools/gen_assets/gltf_builder.h"

namespace gen {
namespace {

// A parent is an index into kBones and must be smaller than the bone's own index, because
// write_character looks up the parent's node while it is still adding nodes. The root has parent
// -1, which ends the walks up the chain in rest_global and bone_position.
struct BoneDef {
  const char* name;
  int parent;
  vec3 offset;  // From the parent's origin, in the rest pose (no rest rotations).
};

// clang-format off
const BoneDef kBones[] = {
  {"mixamorig_Hips", -1, {0, 0.95f, 0}},
  {"mixamorig_Spine", 0, {0, 0.10f, 0}},
  {"mixamorig_Spine1", 1, {0, 0.12f, 0}},
  {"mixamorig_Spine2", 2, {0, 0.12f, 0}},
  {"mixamorig_Neck", 3, {0, 0.16f, 0}},
  {"mixamorig_Head", 4, {0, 0.09f, 0}},
  {"mixamorig_HeadTop_End", 5, {0, 0.20f, 0}},
  {"mixamorig_LeftShoulder", 3, {0.06f, 0.12f, 0}},
  {"mixamorig_LeftArm", 7, {0.12f, 0, 0}},
  {"mixamorig_LeftForeArm", 8, {0.27f, 0, 0}},
  {"mixamorig_LeftHand", 9, {0.25f, 0, 0}},
  {"mixamorig_RightShoulder", 3, {-0.06f, 0.12f, 0}},
  {"mixamorig_RightArm", 11, {-0.12f, 0, 0}},
  {"mixamorig_RightForeArm", 12, {-0.27f, 0, 0}},
  {"mixamorig_RightHand", 13, {-0.25f, 0, 0}},
  {"mixamorig_LeftUpLeg", 0, {0.09f, -0.06f, 0}},
  {"mixamorig_LeftLeg", 15, {0, -0.42f, 0}},
  {"mixamorig_LeftFoot", 16, {0, -0.41f, 0}},
  {"mixamorig_LeftToeBase", 17, {0, -0.06f, 0.12f}},
  {"mixamorig_LeftToe_End", 18, {0, 0, 0.08f}},
  {"mixamorig_RightUpLeg", 0, {-0.09f, -0.06f, 0}},
  {"mixamorig_RightLeg", 20, {0, -0.42f, 0}},
  {"mixamorig_RightFoot", 21, {0, -0.41f, 0}},
  {"mixamorig_RightToeBase", 22, {0, -0.06f, 0.12f}},
  {"mixamorig_RightToe_End", 23, {0, 0, 0.08f}},
};
// clang-format on
constexpr int kBoneCount = int(sizeof(kBones) / sizeof(kBones[0]));

// Both colours are used twice, in the materials inside the .glb files and in the separate material
// files, so the two agree.
const vec4 kSurfaceColor(0.22f, 0.45f, 0.78f, 1.0f);
const vec4 kJointsColor(0.93f, 0.93f, 0.9f, 1.0f);

// The name goes into the JSON unescaped, so it must hold no quotes or backslashes. The folder has
// to exist already, as fopen does not create it.
bool write_material_file(const std::string& path, const char* name, vec4 c, float metallic, float roughness) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    std::fprintf(stderr, "gen_assets: cannot write %s\n", path.c_str());
    return false;
  }
  std::fprintf(f,
               "{\n\t\"type\": \"StandardMaterial3D\",\n\t\"settings\": {\n\t\t\"resource_name\": \"%s\",\n"
               "\t\t\"albedo_color\": [%.3f, %.3f, %.3f, %.3f],\n\t\t\"metallic\": %.2f,\n\t\t\"roughness\": %.2f\n\t}\n}\n",
               name, c.r, c.g, c.b, c.a, metallic, roughness);
  // Buffered text may reach the disk only on closing, so a full disk can first show up here and
  // has to count as a failure.
  return std::fclose(f) == 0;
}

// The values index kBones, so both lists must keep the same order. The left and right blocks must
// also keep the same layout: body() finds a right arm bone at left + 4 (L_ARM 8, R_ARM 12) and a
// right leg bone at left + 5 (L_UPLEG 15, R_UPLEG 20).
enum Bone {
  HIPS, SPINE, SPINE1, SPINE2, NECK, HEAD, HEAD_END,
  L_SHOULDER, L_ARM, L_FOREARM, L_HAND, R_SHOULDER, R_ARM, R_FOREARM, R_HAND,
  L_UPLEG, L_LEG, L_FOOT, L_TOE, L_TOE_END, R_UPLEG, R_LEG, R_FOOT, R_TOE, R_TOE_END,
};

/// Rotation from angles in degrees: z first, then x, then y.
quat euler(float x, float y, float z) {
  // A quaternion product acts from right to left. For an arm this means that z first lowers it
  // from the sideways rest pose and x then swings it forwards or backwards; in the other order the
  // swing would mostly twist the arm about its own length.
  return glm::angleAxis(glm::radians(y), vec3(0, 1, 0)) * glm::angleAxis(glm::radians(x), vec3(1, 0, 0)) *
         glm::angleAxis(glm::radians(z), vec3(0, 0, 1));
}

// A sparse pose: a bone without an entry has no rotation. Negative x brings a hanging limb
// forwards (+z), while positive x takes it back and folds a knee.
struct Pose {
  std::map<int, vec3> angles;  // Bone -> euler degrees (x, y, z); others stay at rest.
  vec3 hips{0, 0.95f, 0};
  quat rotation(int bone) const {
    auto it = angles.find(bone);
    return it == angles.end() ? quat(1, 0, 0, 0) : euler(it->second.x, it->second.y, it->second.z);
  }
};

// Adding up the offsets is enough because the rest pose has no rotations. The left foot, for
// example, gets y = 0.95 - 0.06 - 0.42 - 0.41 = 0.06, and its toe bone, 0.06 lower, lands on the
// ground.
vec3 rest_global(int bone) {
  vec3 p(0.0f);
  for (int b = bone; b >= 0; b = kBones[b].parent) p += kBones[b].offset;
  return p;
}

/// Where a bone's origin is in the given pose (model space).
vec3 bone_position(const Pose& pose, int bone) {
  std::vector<int> chain;
  // Inserting at the front puts the root first, the order in which the matrices must be
  // multiplied.
  for (int b = bone; b >= 0; b = kBones[b].parent) chain.insert(chain.begin(), b);
  glm::mat4 m(1.0f);
  for (int b : chain) {
    // The hips take their place from the pose, so lowering them moves the whole body; the other
    // bones keep their fixed offsets.
    vec3 offset = b == HIPS ? pose.hips : kBones[b].offset;
    // The offset comes before the rotation, so a bone's own angle moves its descendants but not
    // its own origin. That is why solve_right_leg measures the toe: the ankle angle would have no
    // effect on the foot bone's position.
    m = m * translate(offset) * glm::mat4_cast(pose.rotation(b));
  }
  return vec3(m[3]);
}

// Arms relaxed at the sides with a little bend at the elbows.
void arms_down(Pose& p, float swing_left = 0.0f, float swing_right = 0.0f) {
  // The rest pose holds the arms straight out along x, so the sides need opposite signs to come
  // down. The call replaces the upper arm and forearm entries on both sides; changes to a single
  // arm have to follow it.
  p.angles[L_ARM] = {swing_left, 0, -72};
  p.angles[R_ARM] = {swing_right, 0, 72};
  p.angles[L_FOREARM] = {0, -20, 0};
  p.angles[R_FOREARM] = {0, 20, 0};
}

Pose stance() {
  Pose p;
  arms_down(p);
  // Thigh, knee and ankle add up to zero (-4 + 6 - 2), which keeps the soles level although the
  // knees are slightly bent.
  p.angles[L_UPLEG] = {-4, 0, 0};
  p.angles[R_UPLEG] = {-4, 0, 0};
  p.angles[L_LEG] = {6, 0, 0};
  p.angles[R_LEG] = {6, 0, 0};
  p.angles[L_FOOT] = {-2, 0, 0};
  p.angles[R_FOOT] = {-2, 0, 0};
  p.hips.y = 0.945f;
  return p;
}

/// Solves the right leg so that the right toe bone sits on `target`, by coordinate descent over
/// thigh pitch and spread, knee and ankle, leaning towards a natural kicking shape.
Pose solve_right_leg(Pose p, vec3 target) {
  // The starting guess, in degrees. The descent finds a nearby minimum, so a different start can
  // end in a different leg shape.
  float params[4] = {-30, -8, 20, 30};  // thigh x, thigh z, knee x, foot x
  // Limits in the same order as params. The knee's lower limit of 0 keeps it from bending the
  // wrong way.
  const float lo[4] = {-100, -40, 0, -20}, hi[4] = {40, 20, 110, 70};
  // Writes into the captured p, so after a call to cost the pose holds the last angles tried, not
  // necessarily the best ones.
  auto apply = [&](const float* q) {
    p.angles[R_UPLEG] = {q[0], 0, q[1]};
    p.angles[R_LEG] = {q[2], 0, 0};
    p.angles[R_FOOT] = {q[3], 0, 0};
  };
  auto cost = [&](const float* q) {
    apply(q);
    vec3 d = bone_position(p, R_TOE) - target;
    // Four angles for three coordinates leave one freedom open, and the small second term settles
    // it by pulling the knee towards 15 and the ankle towards 30 degrees. A knee 10 degrees off
    // costs 1e-4, as much as missing the target by 1 cm, so the toe may stop slightly short of an
    // exact hit.
    return glm::dot(d, d) + 1e-6f * ((q[2] - 15) * (q[2] - 15) + (q[3] - 30) * (q[3] - 30));
  };
  // The step halves from 8 degrees to about 0.008, eleven sizes in all. Each size runs until no
  // single angle helps, or for 40 rounds at most.
  for (float step = 8.0f; step > 0.005f; step *= 0.5f) {
    for (int round = 0; round < 40; ++round) {
      bool improved = false;
      for (int i = 0; i < 4; ++i)
        for (float dir : {-1.0f, 1.0f}) {
          float trial[4] = {params[0], params[1], params[2], params[3]};
          trial[i] = glm::clamp(trial[i] + dir * step, lo[i], hi[i]);
          // The comparison must stay strict: at a limit the clamp can give back the current
          // angles, and an equal cost would then count as progress.
          if (cost(trial) < cost(params)) {
            std::copy(trial, trial + 4, params);
            improved = true;
          }
        }
      if (!improved) break;
    }
  }
  // The last trial may have been a rejected one, so the best angles are written back before the
  // pose is returned.
  apply(params);
  return p;
}

struct Key {
  float time;
  Pose pose;
};

// Builds one rotation track for each bone that at least one key mentions, with a value at every
// key time. A key that leaves such a bone out contributes the rest rotation: in idle, SPINE1 goes
// from 0 to 3 degrees and back although just the middle key sets it. joint_nodes is indexed by
// Bone, and the keys must be in rising time order.
std::vector<Channel> channels_for(const std::vector<Key>& keys, const std::vector<int>& joint_nodes, bool move_hips) {
  std::vector<Channel> out;
  for (int b = 0; b < kBoneCount; ++b) {
    bool animated = false;
    for (const Key& k : keys) animated |= k.pose.angles.count(b) != 0;
    if (!animated) continue;
    Channel c{joint_nodes[size_t(b)], "rotation", {}, {}};
    for (const Key& k : keys) {
      quat q = k.pose.rotation(b);
      // glTF stores quaternions as x, y, z, w, whereas the quat constructor used here takes w
      // first.
      c.times.push_back(k.time);
      c.values.emplace_back(q.x, q.y, q.z, q.w);
    }
    out.push_back(std::move(c));
  }
  if (move_hips) {
    Channel c{joint_nodes[HIPS], "translation", {}, {}};
    for (const Key& k : keys) {
      c.times.push_back(k.time);
      // The fourth component is padding; add_animation drops it for tracks other than rotations.
      c.values.emplace_back(k.pose.hips, 0.0f);
    }
    out.push_back(std::move(c));
  }
  return out;
}

// --- Clips ---------------------------------------------------------------------------------------

std::vector<Key> idle_clip() {
  Pose a = stance(), b = stance();
  b.angles[SPINE1] = {3, 0, 0};
  b.angles[NECK] = {-2, 0, 0};
  arms_down(b, -3, -3);
  b.hips.y = 0.94f;
  // The first and last keys are the same pose, so the loop closes without a jump.
  return {{0.0f, a}, {1.0f, b}, {2.0f, a}};
}

std::vector<Key> run_clip() {
  // With s = 1 the left leg is in front and the left arm behind, and s = -1 mirrors this. The
  // leading knee bends 20 degrees and the trailing one 70.
  auto stride = [](float s, float bob) {
    Pose p;
    arms_down(p, 35 * s, -35 * s);
    p.angles[L_FOREARM] = {0, -60, 0};
    p.angles[R_FOREARM] = {0, 60, 0};
    p.angles[SPINE] = {8, 0, 0};
    p.angles[L_UPLEG] = {-35 * s, 0, 0};
    p.angles[R_UPLEG] = {35 * s, 0, 0};
    p.angles[L_LEG] = {s > 0 ? 20.0f : 70.0f, 0, 0};
    p.angles[R_LEG] = {s > 0 ? 70.0f : 20.0f, 0, 0};
    p.angles[L_FOOT] = {s > 0 ? -10.0f : 25.0f, 0, 0};
    p.angles[R_FOOT] = {s > 0 ? 25.0f : -10.0f, 0, 0};
    p.hips.y = 0.92f + bob;
    return p;
  };
  // Midway between strides, with the hips 0.04 higher. As s = 0 takes the second branch of the
  // conditions, the knees would come out as 70 and 20, so both are set to 45 afterwards.
  Pose pass = stride(0.0f, 0.04f);
  pass.angles[L_LEG] = {45, 0, 0};
  pass.angles[R_LEG] = {45, 0, 0};
  return {{0.0f, stride(1, 0)}, {0.175f, pass}, {0.35f, stride(-1, 0)}, {0.525f, pass}, {0.7f, stride(1, 0)}};
}

std::vector<Key> jump_clip() {
  Pose crouch = stance();
  crouch.hips.y = 0.82f;
  for (int leg : {L_UPLEG, R_UPLEG}) crouch.angles[leg] = {-40, 0, 0};
  for (int leg : {L_LEG, R_LEG}) crouch.angles[leg] = {70, 0, 0};
  // -40 + 70 - 30 = 0 again, so the feet stay flat in the crouch.
  for (int foot : {L_FOOT, R_FOOT}) crouch.angles[foot] = {-30, 0, 0};
  crouch.angles[SPINE] = {15, 0, 0};
  arms_down(crouch, 30, 30);
  Pose up = stance();
  up.hips.y = 1.0f;
  arms_down(up, -150, -150);
  for (int foot : {L_FOOT, R_FOOT}) up.angles[foot] = {30, 0, 0};
  // Starts from the stretched pose and so keeps its pointed feet; the legs, arms and hip height
  // are replaced.
  Pose tuck = up;
  tuck.hips.y = 0.98f;
  for (int leg : {L_UPLEG, R_UPLEG}) tuck.angles[leg] = {-55, 0, 0};
  for (int leg : {L_LEG, R_LEG}) tuck.angles[leg] = {80, 0, 0};
  arms_down(tuck, -100, -100);
  return {{0.0f, crouch}, {0.2f, up}, {0.45f, tuck}, {0.8f, stance()}};
}

}  // namespace

/// Where the kick's right toe meets the ball: the approach leaves the ball 0.72 ahead and 0.25
/// to the right, its centre one radius (0.33) above the ground.
const vec3 kKickContactPoint(-0.25f, 0.33f, 0.72f);

namespace {

std::vector<Key> kick_clip() {
  Pose ready = stance();
  Pose back = stance();
  back.angles[R_UPLEG] = {35, 0, -4};
  back.angles[R_LEG] = {85, 0, 0};
  back.angles[R_FOOT] = {25, 0, 0};
  back.angles[L_LEG] = {14, 0, 0};
  back.angles[SPINE] = {-6, 12, 0};
  arms_down(back, -35, 30);
  // Less than the usual 72 degrees, which holds the left arm out from the body. It has to come
  // after arms_down, which would overwrite it.
  back.angles[L_ARM].z = -45;
  Pose contact = stance();
  contact.angles[L_LEG] = {14, 0, 0};
  contact.angles[SPINE] = {4, -8, 0};
  arms_down(contact, -10, -30);
  contact.angles[L_ARM].z = -40;
  // Replaces the right leg's stance angles. The toe's chain runs through the hips and the right
  // leg alone, so the spine and arms can be changed without moving the contact, but the hip
  // position cannot.
  contact = solve_right_leg(contact, kKickContactPoint);
  Pose follow = stance();
  follow.angles[R_UPLEG] = {-80, 0, -6};
  follow.angles[R_LEG] = {8, 0, 0};
  follow.angles[R_FOOT] = {30, 0, 0};
  follow.angles[SPINE] = {-8, -14, 0};
  arms_down(follow, 25, -40);
  follow.angles[L_ARM].z = -40;
  // Back under the body with the knee folded, well clear of where the ball was.
  Pose recover = stance();
  recover.angles[R_UPLEG] = {-25, 0, 0};
  recover.angles[R_LEG] = {85, 0, 0};
  recover.angles[R_FOOT] = {10, 0, 0};
  return {{0.0f, ready}, {0.18f, back}, {0.42f, contact}, {0.6f, follow}, {0.76f, recover}, {0.95f, ready}};
}

// --- Body ----------------------------------------------------------------------------------------

/// A rounded limb between two points, bound to `joint`.
void limb(Geometry& g, vec3 from, vec3 to, float r0, float r1, uint16_t joint) {
  // Taken before appending, so that bind_rigid binds the new vertices and leaves earlier parts
  // with their own joints.
  size_t first = g.positions.size();
  float len = glm::length(to - from);
  // Radius and height pairs from the bottom up: a quarter circle out to r0, then one back in to
  // zero. The rounded ends lie inside the length, so it must be at least r0 + r1; the neck, 0.09
  // long with two radii of 0.045, is just at that limit.
  std::vector<vec2> profile;
  for (int i = 0; i <= 4; ++i) {
    float a = float(M_PI) * 0.5f * float(i) / 4.0f;
    profile.emplace_back(r0 * std::sin(a), r0 * (1.0f - std::cos(a)));
  }
  for (int i = 0; i <= 4; ++i) {
    float a = float(M_PI) * 0.5f * float(i) / 4.0f;
    profile.emplace_back(r1 * std::cos(a), len - r1 + r1 * std::sin(a));
  }
  Geometry shape = lathe(profile, 16);
  vec3 d = glm::normalize(to - from), y(0, 1, 0);
  glm::mat4 m = translate(from);
  vec3 axis = glm::cross(y, d);
  // Turns the upright shape to point from `from` to `to`. The axis vanishes when the limb is
  // vertical and could not be normalised; the legs point straight down and get a half turn
  // instead.
  if (glm::length(axis) > 1e-5f) m = m * glm::rotate(glm::mat4(1.0f), std::acos(glm::clamp(glm::dot(y, d), -1.0f, 1.0f)), glm::normalize(axis));
  else if (d.y < 0) m = m * rotate(180, {1, 0, 0});
  g.append(shape, m);
  g.bind_rigid(first, joint);
}

// Places all parts in the rest pose, since write_character takes its inverse bind matrices from
// the same rest_global positions. Each part follows a single bone, with no blending across joints;
// the caps fill the gaps that open when a limb bends.
void body(Geometry& surface, Geometry& joints) {
  auto at = [](int b) { return rest_global(b); };
  auto part = [&](Geometry& g, const Geometry& shape, uint16_t joint) {
    size_t first = g.positions.size();
    g.append(shape);
    g.bind_rigid(first, joint);
  };
  // Torso: pelvis, belly and chest blocks, each on its own spine bone.
  part(surface, box({0.30f, 0.2f, 0.18f}, at(HIPS) + vec3(0, 0.0f, 0)), HIPS);
  part(surface, box({0.27f, 0.16f, 0.16f}, at(SPINE) + vec3(0, 0.06f, 0)), SPINE);
  part(surface, box({0.32f, 0.13f, 0.19f}, at(SPINE1) + vec3(0, 0.07f, 0)), SPINE1);
  part(surface, box({0.38f, 0.15f, 0.21f}, at(SPINE2) + vec3(0, 0.07f, 0)), SPINE2);
  part(surface, sphere(0.115f, 20, 12, at(HEAD) + vec3(0, 0.1f, 0.01f)), HEAD);
  limb(surface, at(NECK), at(HEAD), 0.045f, 0.045f, NECK);
  for (int side = 0; side < 2; ++side) {
    // Steps from a left arm bone to the matching right one; `l` below does the same for the legs.
    int o = side * 4;
    limb(surface, at(L_ARM + o), at(L_FOREARM + o), 0.055f, 0.045f, uint16_t(L_ARM + o));
    limb(surface, at(L_FOREARM + o), at(L_HAND + o), 0.045f, 0.037f, uint16_t(L_FOREARM + o));
    float sx = side ? -1.0f : 1.0f;
    part(surface, box({0.11f, 0.035f, 0.08f}, at(L_HAND + o) + vec3(sx * 0.06f, 0, 0)), uint16_t(L_HAND + o));
    int l = side * 5;
    limb(surface, at(L_UPLEG + l), at(L_LEG + l), 0.075f, 0.06f, uint16_t(L_UPLEG + l));
    limb(surface, at(L_LEG + l), at(L_FOOT + l), 0.058f, 0.045f, uint16_t(L_LEG + l));
    part(surface, box({0.10f, 0.07f, 0.2f}, at(L_FOOT + l) + vec3(0, -0.03f, 0.04f)), uint16_t(L_FOOT + l));
    part(surface, box({0.095f, 0.045f, 0.09f}, at(L_TOE + l) + vec3(0, -0.0f, 0.035f)), uint16_t(L_TOE + l));
  }
  // Joint caps at the shoulders, elbows, wrists, hips, knees and ankles.
  for (int b : {NECK, L_ARM, L_FOREARM, L_HAND, R_ARM, R_FOREARM, R_HAND, L_UPLEG, L_LEG, L_FOOT, R_UPLEG, R_LEG, R_FOOT})
    part(joints, sphere(b == L_UPLEG || b == R_UPLEG ? 0.08f : 0.06f, 14, 8, at(b)), uint16_t(b));
}

}  // namespace

bool write_character(const std::string& out_root) {
  GltfBuilder gb;
  int surface_mat = gb.add_material({"M_BetaSurface", kSurfaceColor, 0.1f, 0.55f});
  int joints_mat = gb.add_material({"M_BetaJoints", kJointsColor, 0.0f, 0.4f});
  // Holds the node index of each bone, in Bone order. The skin uses the same order, so a Bone
  // value serves directly as a vertex's joint number.
  std::vector<int> nodes;
  for (int b = 0; b < kBoneCount; ++b)
    nodes.push_back(gb.add_node(kBones[b].name, kBones[b].parent < 0 ? -1 : nodes[size_t(kBones[b].parent)], kBones[b].offset));
  std::vector<glm::mat4> ibm;
  // Undoing the rest position is a plain negated translation because no bone is rotated at rest.
  for (int b = 0; b < kBoneCount; ++b) ibm.push_back(translate(-rest_global(b)));
  int skin = gb.add_skin("XBotSkin", nodes, ibm);
  Geometry surface, joints;
  body(surface, joints);
  // Both meshes share the skin and sit at the scene root; glTF ignores a skinned mesh node's own
  // transform and places the vertices by the joints.
  gb.add_node("Beta_Surface", -1, vec3(0.0f), quat(1, 0, 0, 0), gb.add_mesh("Beta_Surface", {{&surface, surface_mat}}), skin);
  gb.add_node("Beta_Joints", -1, vec3(0.0f), quat(1, 0, 0, 0), gb.add_mesh("Beta_Joints", {{&joints, joints_mat}}), skin);
  gb.add_animation("idle", true, channels_for(idle_clip(), nodes, true));
  gb.add_animation("run", true, channels_for(run_clip(), nodes, true));
  gb.add_animation("jump", false, channels_for(jump_clip(), nodes, true));
  // The kick keeps the hips in place: its position tracks are switched off in play anyway.
  gb.add_animation("kick", false, channels_for(kick_clip(), nodes, false));
  // Scene files set the clips, the body mesh and the two materials on the character by path.
  const std::string dir = out_root + "/assets/characters/";
  // Writing leaves the model unchanged, so the same full content, skeleton, meshes and clips, goes
  // to all three paths. The first failure stops the rest.
  if (!gb.write_glb(dir + "xbot.glb") || !gb.write_glb(dir + "xbot.clips.glb") || !gb.write_glb(dir + "beta_surface.mesh.glb"))
    return false;
  // Metallic and roughness repeat the numbers given to add_material above and have to be changed
  // in both places.
  return write_material_file(dir + "m_beta_surface.material.json", "M_BetaSurface", kSurfaceColor, 0.1f, 0.55f) &&
         write_material_file(dir + "m_beta_joints.material.json", "M_BetaJoints", kJointsColor, 0.0f, 0.4f);
}

}  // namespace gen
