/*
 * Holds the GLSL text of the renderer and joins it into complete stage sources. Stages that start
 * with a #version line compile as they stand; the others are bodies that need a version line
 * before them, and those that call apply_fog or tonemap also need kCommonFragment ahead of them. A
 * vertex stage and its fragment stage meet through the v_ names, which must agree in name and type
 * on both sides. Surfaces, sky and particles write colour already tone mapped into 0 to 1, so the
 * final blit only copies it.
 */
#pragma once
/// GLSL sources of the forward renderer (OpenGL 3.3 core).

#include <string>

namespace qv::gl_shaders {

/// Fog and tone mapping, shared by every pass that writes scene colour.
inline constexpr const char* kCommonFragment = R"(
uniform bool u_fog_enabled;
uniform vec3 u_fog_color;
uniform float u_fog_density;
uniform int u_tonemap;
uniform float u_exposure;
uniform float u_white;

vec3 apply_fog(vec3 color, float distance) {
  if (!u_fog_enabled) return color;
  float f = 1.0 - exp(-u_fog_density * distance);
  return mix(color, u_fog_color, clamp(f, 0.0, 1.0));
}

vec3 tonemap(vec3 color) {
  color *= u_exposure;
  if (u_tonemap == 1) {
    float w2 = u_white * u_white;
    color = color * (1.0 + color / w2) / (1.0 + color);
  } else if (u_tonemap == 2) {
    vec3 x = max(vec3(0.0), color - 0.004);
    color = (x * (6.2 * x + 0.5)) / (x * (6.2 * x + 1.7) + 0.06);
    color = pow(color, vec3(2.2));
  }
  return clamp(color, 0.0, 1.0);
}
)";

/// The mesh vertex stage; `mesh_vertex` compiles it with or without the bone blend.
inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
#if SKINNED
layout(location = 4) in ivec4 a_bones;
layout(location = 5) in vec4 a_weights;
uniform mat4 u_bones[64];
#endif

uniform mat4 u_model;
uniform mat3 u_normal_matrix;
uniform mat4 u_view_proj;
uniform vec2 u_uv_scale;

out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;

void main() {
  vec4 position = vec4(a_position, 1.0);
  vec3 normal = a_normal;
#if SKINNED
  ivec4 b = clamp(a_bones, ivec4(0), ivec4(63));
  mat4 skin = a_weights.x * u_bones[b.x] + a_weights.y * u_bones[b.y] + a_weights.z * u_bones[b.z] +
              a_weights.w * u_bones[b.w];
  position = skin * position;
  normal = mat3(skin) * normal;
#endif
  vec4 world = u_model * position;
  v_world = world.xyz;
  v_normal = u_normal_matrix * normal;
  v_uv = a_uv * u_uv_scale;
  v_color = a_color;
  gl_Position = u_view_proj * world;
}
)";

/// The mesh vertex stage for skinned surfaces or for all others: surfaces without bones get a
/// program without the blend, which a software rasterizer would otherwise run for every vertex
/// (it computes both sides of a branch) and fetch two unused attributes for.
inline std::string mesh_vertex(bool skinned) {
  // GLSL wants #version ahead of all other code, so the define goes on the second line and the
  // body follows. The body tests the value with #if, so SKINNED is written as 1 or 0 and not
  // merely defined. In the skinned form bone indices are clamped to 0 to 63, the size of u_bones,
  // and the weights are used as they come: with weights that sum to 0.5, a vertex would land at
  // half its posed position.
  return std::string("#version 330 core\n#define SKINNED ") + (skinned ? "1" : "0") + "\n" + kMeshVertex;
}

/// The lit surface stage; `mesh_fragment` compiles it for one set of lights.
inline constexpr const char* kMeshFragment = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
out vec4 o_color;

uniform vec4 u_albedo;
uniform bool u_has_texture;
uniform sampler2D u_albedo_texture;
uniform bool u_use_vertex_color;
uniform vec3 u_emission;
uniform bool u_unshaded;
uniform float u_roughness;
uniform float u_metallic;
uniform bool u_blend;

uniform vec3 u_camera_position;
uniform vec3 u_ambient;
uniform bool u_has_sun;
uniform vec3 u_sun_direction;  // the direction the light travels
uniform vec3 u_sun_color;
uniform sampler2DShadow u_shadow_map;
uniform mat4 u_light_view_proj;
uniform float u_shadow_normal_offset;  // world units along the normal
uniform float u_shadow_depth_bias;     // one shadow texel of depth, in map depth units
uniform float u_shadow_texel;
uniform int u_omni_count;
uniform vec4 u_omni_position_range[8];
uniform vec4 u_omni_color_attenuation[8];

float sun_shadow(vec3 normal) {
#if SUN_SHADOW
  vec4 ls = u_light_view_proj * vec4(v_world + normal * u_shadow_normal_offset, 1.0);
  vec3 p = ls.xyz / ls.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float slope = clamp(1.0 - abs(dot(normal, u_sun_direction)), 0.0, 1.0);
  float ref = p.z - u_shadow_depth_bias * (1.0 + 2.0 * slope);
  // A 4x4 grid of hardware-filtered lookups one texel apart (a soft edge about three texels wide)
  // weighs the five texels around the point, per axis, 1-h, 1, 1, 1, h with h the point's
  // fraction of a texel. Pairs of those texels are read by one filtered lookup each, placed
  // between them by their weights: the same filter in 3x3 lookups.
  vec2 t = p.xy / u_shadow_texel;
  vec2 m = floor(t);
  vec2 h = t - m;
  vec2 w0 = 2.0 - h;
  vec2 c0 = (m - 1.5 + 1.0 / w0) * u_shadow_texel;
  vec2 c1 = (m + 1.0) * u_shadow_texel;
  vec2 c2 = (m + 2.5) * u_shadow_texel;
  float sum = w0.y * (w0.x * texture(u_shadow_map, vec3(c0.x, c0.y, ref)) +
                      2.0 * texture(u_shadow_map, vec3(c1.x, c0.y, ref)) +
                      h.x * texture(u_shadow_map, vec3(c2.x, c0.y, ref))) +
              2.0 * (w0.x * texture(u_shadow_map, vec3(c0.x, c1.y, ref)) +
                     2.0 * texture(u_shadow_map, vec3(c1.x, c1.y, ref)) +
                     h.x * texture(u_shadow_map, vec3(c2.x, c1.y, ref))) +
              h.y * (w0.x * texture(u_shadow_map, vec3(c0.x, c2.y, ref)) +
                     2.0 * texture(u_shadow_map, vec3(c1.x, c2.y, ref)) +
                     h.x * texture(u_shadow_map, vec3(c2.x, c2.y, ref)));
  return sum / 16.0;
#else
  return 1.0;
#endif
}

void main() {
  vec4 albedo = u_albedo;
  if (u_has_texture) albedo *= texture(u_albedo_texture, v_uv);
  if (u_use_vertex_color) albedo *= v_color;
  vec3 color;
  if (u_unshaded) {
    color = albedo.rgb;
  } else {
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
    vec3 v = normalize(u_camera_position - v_world);
    float shininess = mix(128.0, 4.0, clamp(u_roughness, 0.0, 1.0));
    float spec_strength = (1.0 - clamp(u_roughness, 0.0, 1.0)) * 0.5;
    vec3 diffuse = albedo.rgb * (1.0 - 0.5 * clamp(u_metallic, 0.0, 1.0));
    color = u_ambient * albedo.rgb;
    if (u_has_sun) {
      vec3 l = -u_sun_direction;
      float ndl = max(dot(n, l), 0.0);
      if (ndl > 0.0) {
        float spec = pow(max(dot(n, normalize(l + v)), 0.0), shininess) * spec_strength;
        color += (diffuse + vec3(spec)) * ndl * u_sun_color * sun_shadow(n);
      }
    }
#if OMNI_LIGHTS
    for (int i = 0; i < u_omni_count; ++i) {
      vec3 d = u_omni_position_range[i].xyz - v_world;
      float dist = length(d);
      float range = u_omni_position_range[i].w;
      if (dist >= range) continue;
      vec3 l = d / max(dist, 1e-4);
      float att = pow(1.0 - dist / range, max(u_omni_color_attenuation[i].w, 0.01));
      float ndl = max(dot(n, l), 0.0);
      float spec = pow(max(dot(n, normalize(l + v)), 0.0), shininess) * spec_strength;
      color += (diffuse + vec3(spec)) * ndl * att * u_omni_color_attenuation[i].rgb;
    }
#endif
  }
  color += u_emission;
  color = apply_fog(color, length(u_camera_position - v_world));
  o_color = vec4(tonemap(color), u_blend ? albedo.a : 1.0);
}
)";

/// The mesh fragment stage, with fog and tone mapping, for frames with or without omni lights and
/// the sun's shadow map: what a frame has no use for is left out of the program, not skipped at
/// run time (a software rasterizer pays for every branch and loop it compiles).
inline std::string mesh_fragment(bool omni_lights, bool sun_shadow) {
  // The shared text goes before the body because GLSL needs a function declared before its first
  // call. Without SUN_SHADOW, sun_shadow() returns 1.0, so the sun still lights the surface, only
  // unshadowed. With it, the filter weights add up to 4 per axis: for h = 0.25 the three lookups
  // weigh 1.75, 2 and 0.25, and the product over two axes is the 16 that the sum is divided by.
  // With OMNI_LIGHTS, u_omni_count must not exceed 8, the length of the light arrays.
  return std::string("#version 330 core\n#define OMNI_LIGHTS ") + (omni_lights ? "1" : "0") + "\n#define SUN_SHADOW " +
         (sun_shadow ? "1" : "0") + "\n" + kCommonFragment + kMeshFragment;
}

// Has no colour output: the depth value is written by the fixed pipeline after the stage runs. An
// empty main is still required, and the v_ outputs of a vertex stage may go unread.
inline constexpr const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

// Makes one triangle from gl_VertexID alone, so three vertices are drawn with no attribute
// buffers. IDs 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3), which covers the whole -1 to 1 square
// without a diagonal seam; the parts beyond it are clipped. The depth is 0.0 in clip space, the
// middle of the range, so a depth test left on could reject it.
inline constexpr const char* kFullscreenVertex = R"(#version 330 core
out vec2 v_ndc;
void main() {
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
  v_ndc = p;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

/// The full-screen triangle at the far plane: drawn after opaque surfaces with a depth test, the
/// sky shades only the pixels they left uncovered.
inline constexpr const char* kSkyVertex = R"(#version 330 core
out vec2 v_ndc;
void main() {
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
  v_ndc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Needs a version line and kCommonFragment in front, since it calls tonemap. Each pixel is
// unprojected at the near and the far plane, and the difference of the two points, each divided by
// its own w, is the view ray. A ray along +X gives u = 0.25 + 0.5 = 0.75. The clamp keeps rounding
// from handing acos a value beyond 1, and the fixed mip level 0 avoids a blurred seam where u
// jumps from 1 back to 0. With kSkyVertex the depth is 1.0, so pixels cleared to 1.0 pass only
// under a test that accepts equal depth.
inline constexpr const char* kSkyFragment = R"(
in vec2 v_ndc;
out vec4 o_color;
uniform mat4 u_inverse_view_proj;
uniform sampler2D u_panorama;
uniform float u_energy;
void main() {
  vec4 a = u_inverse_view_proj * vec4(v_ndc, -1.0, 1.0);
  vec4 b = u_inverse_view_proj * vec4(v_ndc, 1.0, 1.0);
  vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
  // Equirectangular: the image's top row is straight up, its centre column looks along -Z.
  float u = atan(dir.x, -dir.z) / 6.28318531 + 0.5;
  float v = acos(clamp(dir.y, -1.0, 1.0)) / 3.14159265;
  vec3 color = textureLod(u_panorama, vec2(u, v), 0.0).rgb * u_energy;
  o_color = vec4(tonemap(color), 1.0);
}
)";

// Maps v_ndc from -1 to 1 onto texture coordinates 0 to 1. Tone mapping must not be repeated here,
// as the source already holds mapped colour. How a smaller source is stretched depends on the
// filter set on the texture, and alpha is forced to 1 whatever the source holds.
inline constexpr const char* kBlitFragment = R"(#version 330 core
in vec2 v_ndc;
out vec4 o_color;
uniform sampler2D u_source;
void main() { o_color = vec4(texture(u_source, v_ndc * 0.5 + 0.5).rgb, 1.0); }
)";

// Locations 0 and 2 match kMeshVertex, so vertex data laid out for meshes can feed this stage too,
// while the particle's own centre, scale and colour come in at 6 and 7. u_model moves only the
// centre: its rotation and scale do not reach the particle's shape, which a_center_scale.w alone
// sizes. As a billboard, a corner at x = 0.5 with scale 2 lies one unit along the camera's right
// vector, and a_position.z is ignored.
inline constexpr const char* kParticleVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec2 a_uv;
layout(location = 6) in vec4 a_center_scale;
layout(location = 7) in vec4 a_color;

uniform mat4 u_model;
uniform mat4 u_view_proj;
uniform bool u_billboard;
uniform vec3 u_camera_right;
uniform vec3 u_camera_up;

out vec3 v_world;
out vec2 v_uv;
out vec4 v_color;

void main() {
  vec3 center = (u_model * vec4(a_center_scale.xyz, 1.0)).xyz;
  vec3 offset = u_billboard ? (u_camera_right * a_position.x + u_camera_up * a_position.y) : a_position;
  vec3 world = center + offset * a_center_scale.w;
  v_world = world;
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = u_view_proj * vec4(world, 1.0);
}
)";

// Needs the same prefix as the sky stage. Particles take no light: tint, particle colour and
// texture are multiplied, and emission is added before fog so that it fades with distance too. At
// density 0.1 and distance 10 the fog share is 1 - exp(-1), about 0.63. Alpha is written only with
// u_blend; otherwise the pixel is opaque.
inline constexpr const char* kParticleFragment = R"(
in vec3 v_world;
in vec2 v_uv;
in vec4 v_color;
out vec4 o_color;
uniform vec4 u_albedo;
uniform bool u_has_texture;
uniform sampler2D u_albedo_texture;
uniform vec3 u_emission;
uniform vec3 u_camera_position;
uniform bool u_blend;
void main() {
  vec4 c = u_albedo * v_color;
  if (u_has_texture) c *= texture(u_albedo_texture, v_uv);
  vec3 color = apply_fog(c.rgb + u_emission, length(u_camera_position - v_world));
  o_color = vec4(tonemap(color), u_blend ? c.a : 1.0);
}
)";

}  // namespace qv::gl_shaders
