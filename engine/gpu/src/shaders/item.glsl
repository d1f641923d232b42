// The item view: things drawn with their own camera and lights into a
// picture of their own, in the game's whole colour values over its white.
#version 450
#extension GL_EXT_samplerless_texture_functions : require
// "item view": the View, the records and the lights.
layout(set = 0, binding = 0) uniform View {
  vec4 rows[3];     // the camera: turn | move
  vec4 lens;        // x, y, the near plane, 0
  vec4 ambient;     // the ambient light; the jitter's share, colour, dots down
  vec4 jitter_from; // where the dots start (x, y), how many more across, above 2.5 the console's own
  vec4 jitter_dots; // placement, dots a pixel, smooth base, fine step
  vec4 steady;      // half the view in game pixels (x, y), still things' jobs
} view;
// A record: the thing's rows (turn and size | move), info, lit; five words of four.
layout(set = 0, binding = 1) readonly buffer Records { uvec4 records[]; };
// A light: its way, its colour.
layout(set = 0, binding = 2) readonly buffer Lights { vec4 lights[]; };

const uint SNAPPED = 1u;
const uint FLAT = 2u;

#ifdef VERTEX
#include_corner
// Group 2, "faces": the corners as words (11 a corner), each corner's face.
layout(set = 2, binding = 0) readonly buffer FaceCorners { uint face_corners[]; };
layout(set = 2, binding = 1) readonly buffer Faces { uvec4 faces[]; };
const uint CORNER_WORDS = 11u;
const uint NO_CORNER = 0xFFFFFFFFu;

layout(location = 0) out vec2 v_place;
layout(location = 1) noperspective out vec2 v_flat_place;
layout(location = 2) out vec3 v_colour;
layout(location = 3) flat out uint v_record;
layout(location = 4) flat out uint v_flat;

mat3x4 thing_rows(uint r) {
  return mat3x4(uintBitsToFloat(records[5u * r]), uintBitsToFloat(records[5u * r + 1u]),
                uintBitsToFloat(records[5u * r + 2u]));
}

// A place of the thing's mesh in the view.
vec3 in_view(vec3 p, mat3x4 t) {
  vec3 world = vec3(dot(t[0], vec4(p, 1.0)), dot(t[1], vec4(p, 1.0)), dot(t[2], vec4(p, 1.0)));
  return vec3(dot(view.rows[0], vec4(world, 1.0)), dot(view.rows[1], vec4(world, 1.0)),
              dot(view.rows[2], vec4(world, 1.0)));
}

// Clip x, y and w of a view place.
vec3 clip_of(vec3 v) { return vec3(v.x * view.lens.x, -v.y * view.lens.y, v.z); }

vec3 corner_place(uint c) {
  uint w = c * CORNER_WORDS;
  return vec3(uintBitsToFloat(face_corners[w]), uintBitsToFloat(face_corners[w + 1u]),
              uintBitsToFloat(face_corners[w + 2u]));
}

// A triangle faces the camera when its clip places' determinant is below 0.
bool faces_camera(vec3 a, vec3 b, vec3 c) { return dot(a, cross(b, c)) < 0.0; }

void vs_item() {
  uint r = uint(gl_InstanceIndex);
  mat3x4 t = thing_rows(r);
  v_record = r;
  uint me = uint(gl_VertexIndex);
  uvec4 face = faces[me];
  vec3 v0 = in_view(corner_place(face.x), t), v1 = in_view(corner_place(face.y), t), v2 = in_view(corner_place(face.z), t);
  vec3 c0 = clip_of(v0), c1 = clip_of(v1), c2 = clip_of(v2);
  bool quad = face.w != NO_CORNER;
  bool drawn = faces_camera(c0, c1, c2);
  vec3 v3 = v2;
  if (quad) {
    v3 = in_view(corner_place(face.w), t);
    drawn = drawn || faces_camera(c2, c1, clip_of(v3));
  }
  if (!drawn) {
    gl_Position = vec4(2.0, 0.0, 0.5, 1.0);
    v_place = vec2(0.0);
    v_flat_place = vec2(0.0);
    v_colour = vec3(0.0);
    v_flat = 0u;
    return;
  }
  vec3 v = in_view(position, t);
  vec4 clip = vec4(v.x * view.lens.x, -v.y * view.lens.y, view.lens.z, v.z);
  vec2 place_at = place;
  uint jobs = view.steady.x > 0.0 ? uint(view.steady.z) : 0u;
  if ((jobs & SNAPPED) != 0u && clip.w > 0.0) {
    // On the middle of the game's pixel, at the depth the face's plane has there.
    vec2 half_view = view.steady.xy;
    vec2 pixels = (clip.xy / clip.w + 1.0) * half_view;
    vec2 moved = ((floor(pixels) + 0.5) / half_view - 1.0) * clip.w;
    place_at += 1.0 / 256.0;
    bool fourth = quad && me == face.w;
    vec3 n = fourth ? cross(v1 - v2, v3 - v2) : cross(v1 - v0, v2 - v0);
    vec3 before = vec3(clip.x / (clip.w * view.lens.x), -clip.y / (clip.w * view.lens.y), 1.0);
    vec3 after = vec3(moved.x / (clip.w * view.lens.x), -moved.y / (clip.w * view.lens.y), 1.0);
    float a = dot(n, before), c = dot(n, after);
    clip.xy = moved;
    if (!(clip.w < view.lens.z) && abs(a) > 1e-12 && abs(c) > 1e-12) {
      float depth = v.z * a / c;
      clip.z = min(view.lens.z / max(depth, view.lens.z), 1.0) * clip.w;
    }
  }
  gl_Position = clip;
  v_place = place_at;
  v_flat_place = place_at;
  v_flat = (jobs & FLAT) != 0u ? 1u : 0u;
  // The game's light at the corner: ambient plus each light from one way on
  // the thing's facing, times the corner's shade, held at 255.
  uvec4 lit = records[5u * r + 4u];
  vec3 facing = vec3(dot(t[0].xyz, normal), dot(t[1].xyz, normal), dot(t[2].xyz, normal));
  float length_of = length(facing);
  vec3 light = vec3(view.ambient.x);
  if (length_of > 1e-8) {
    facing /= length_of;
    for (uint i = 0u; i < lit.y; ++i) {
      uint l = 2u * (lit.x + i);
      light += lights[l + 1u].rgb * max(dot(facing, -lights[l].xyz), 0.0);
    }
  }
  vec3 shade_byte = floor(shade.rgb * 255.0 + 0.5);
  v_colour = min(floor(shade_byte * light), vec3(255.0));
}
#endif

#ifdef FRAGMENT
layout(set = 1, binding = 0) uniform texture2DArray picture;
layout(location = 0) in vec2 v_place;
layout(location = 1) noperspective in vec2 v_flat_place;
layout(location = 2) in vec3 v_colour;
layout(location = 3) flat in uint v_record;
layout(location = 4) flat in uint v_flat;
layout(location = 0) out vec4 colour;

// The console's 4 × 4 dot, -4 to 3.
float dot4(ivec2 g) {
  int x = g.x & 3, y = g.y & 3;
  int a = x ^ y;
  return float((((a & 1) << 3) | ((y & 1) << 2) | (a & 2) | ((y & 2) >> 1)) >> 1) - 4.0;
}

// A dithered write: 4 lower, or the console's dot brought back by the jitter.
vec3 dithered(vec3 v) {
  vec3 full = clamp(v - 4.0, 0.0, 248.0);
  float share = view.ambient.y;
  if (!(share > 0.0)) return full;
  vec2 at = gl_FragCoord.xy;
  vec2 g = view.jitter_dots.x > 1.5 ? floor((at - view.jitter_from.xy) * view.jitter_dots.y)
                                    : floor((at - view.jitter_from.xy) * view.ambient.w * vec2(view.jitter_from.z, 1.0));
  float d4 = dot4(ivec2(g));
  vec3 d;
  float s = view.jitter_dots.w;
  if (s > 0.0) {
    d = clamp(floor((full + (d4 + 4.5) * s / 8.0) / s) * s, 0.0, 248.0) - full;
  } else {
    d = clamp(floor((v + d4) / 8.0), 0.0, 31.0) * 8.0 - full;
  }
  float grey = dot(d, vec3(0.299, 0.587, 0.114));
  return clamp(roundEven(full + share * (d + (1.0 - view.ambient.z) * (grey - d))), 0.0, 248.0);
}

void fs_item() {
  uvec4 info = records[5u * v_record + 3u];
  ivec3 size = textureSize(picture, 0);
  vec2 place_at = v_flat != 0u ? v_flat_place : v_place;
  ivec2 at = clamp(ivec2(floor(place_at)), ivec2(0), size.xy - 1);
  vec4 texel = texelFetch(picture, ivec3(at, min(int(info.x), size.z - 1)), 0);
  uint mark = texel.a < 0.25 ? 0u : (texel.a < 0.75 ? 1u : 2u);
  bool keep = info.y == 1u ? mark == 2u : (info.y == 2u ? mark == 1u : mark != 0u);
  if (!keep) discard;
  vec3 v = floor(v_colour + 0.5);
  if ((info.w & 1u) != 0u) {
    vec3 t = floor(floor(texel.rgb * 255.0 + 0.5) / 8.0) * 8.0;
    v = min(floor(t * v / 128.0), vec3(255.0));
  }
  vec3 w = (info.w & 2u) != 0u ? dithered(v) : floor(v / 8.0) * 8.0;
  if (info.z == 3u) w = max(w - 4.0, 0.0);
  if (info.z == 4u) w = view.jitter_from.w > 2.5 ? floor(w / 32.0) * 32.0 : floor(max(w - 12.0, 0.0) / 4.0) * 4.0;
  vec3 c = w / 248.0;
  if (info.z == 0u) {
    colour = vec4(c, 1.0);
  } else if (info.z == 3u) {
    colour = vec4(c / 2.0, 0.5);
  } else if (info.z == 4u) {
    colour = vec4(c / 4.0, 0.0);
  } else {
    colour = vec4(c, 0.0);
  }
}
#endif
