#version 450
// The scene: rooms, models, characters and effects placed by the console's
// camera, lit by its formula in its whole colour values, and written into
// the scene's picture as the console wrote them (5 bits a channel, the
// game's white 248 stored as 1).
#extension GL_EXT_samplerless_texture_functions : require

// The looks' entries are the scene's own with more worked out: their corner
// is the mesh corner's, and their pixels use the scene's pixel helpers.
#if defined(vs_mesh_looks) || defined(vs_shadow) || defined(vs_beam_shadow)
#define vs_mesh mesh_corner
#endif
#if defined(fs_opaque_hdr_looks) || defined(fs_opaque_hdr_looks_unmarked) || defined(fs_average_hdr_looks) || \
    defined(fs_blend_hdr_looks) || defined(fs_hold_hdr_looks)
#define LOOKS_HDR
#endif
#if defined(LOOKS_HDR) || defined(fs_opaque_looks) || defined(fs_opaque_looks_unmarked) || defined(fs_average_looks) || \
    defined(fs_blend_looks) || defined(fs_hold_looks) || defined(fs_hold_white_looks) || defined(fs_shadow) ||      \
    defined(fs_beam_shadow) || defined(fs_ground_places)
#define LOOKS_DRAW
#endif

const uint PATH_NEVER = 0u;
const uint PATH_ALWAYS = 1u;
const uint PATH_BY_VIEW = 2u;

// The scene's paths.
layout(constant_id = QM_ID_STEADY_3D) const uint STEADY_3D = PATH_BY_VIEW;
layout(constant_id = QM_ID_JITTER) const uint JITTER = PATH_BY_VIEW;
layout(constant_id = QM_ID_FINE_JITTER) const uint FINE_JITTER = PATH_BY_VIEW;
layout(constant_id = QM_ID_DOTS_PIXEL) const uint DOTS_PIXEL = PATH_BY_VIEW;
layout(constant_id = QM_ID_EFFECTS_ORIGINAL) const uint EFFECTS_ORIGINAL = PATH_BY_VIEW;
layout(constant_id = QM_ID_OWN_PICTURE) const uint OWN_PICTURE = PATH_BY_VIEW;
layout(constant_id = QM_ID_SMOOTH) const uint SMOOTH = PATH_BY_VIEW;
layout(constant_id = QM_ID_FOG) const uint FOG = PATH_BY_VIEW;
layout(constant_id = QM_ID_POINT_LIGHT) const uint POINT_LIGHT = PATH_BY_VIEW;
layout(constant_id = QM_ID_EFFECTS_FINE) const uint EFFECTS_FINE = PATH_BY_VIEW;
layout(constant_id = QM_ID_HDR_OVER) const bool HDR_OVER = true;
layout(constant_id = QM_ID_HDR_LIT) const bool HDR_LIT = true;
// The scene's other choices.
layout(constant_id = QM_ID_NO_LAYER) const bool NO_LAYER = false;
layout(constant_id = QM_ID_CUTS) const bool CUTS = true;
layout(constant_id = QM_ID_IN_ORDER) const bool IN_ORDER = false;
layout(constant_id = QM_ID_SHAKE) const float SHAKE = 0.0;
layout(constant_id = QM_ID_NAMES) const bool NAMES = false;

bool path_on(uint path, bool test) { return path == PATH_ALWAYS || (path == PATH_BY_VIEW && test); }

// Group 0, "scene".
// The vertex stage reads the same words as storage (binding 7): the software
// card compiles a stage anew for each set of values of the uniform words its
// branches test, and the view's change nearly every frame.
#ifdef VERTEX
layout(set = 0, binding = 7) readonly buffer ViewWords { vec4 words[17]; } view;
#else
layout(set = 0, binding = 0) uniform View { vec4 words[17]; } view;  // 272 bytes
#endif
layout(set = 0, binding = 1) readonly buffer Draws { uvec4 draws[]; };  // 8 a record
layout(set = 0, binding = 2) readonly buffer Bones { vec4 bones[]; };   // 3 a bone
layout(set = 0, binding = 3) readonly buffer FogRamp { float fog_ramp[]; };
layout(set = 0, binding = 4) readonly buffer Sheets { float sheets[]; };
layout(set = 0, binding = 6) readonly buffer Orders { vec4 orders[]; };

// The View's rows.
const uint V_ROW0 = 0u, V_LENS = 3u, V_FOG_COLOUR = 4u, V_FOG_RULE = 5u, V_GAME_LIGHT = 6u, V_TINT = 7u,
           V_LIGHT_PLACE = 8u, V_LIGHT_WAY = 9u, V_LIGHT_COLOUR = 10u, V_PICK = 11u, V_JITTER = 12u,
           V_JITTER_FROM = 13u, V_JITTER_DOTS = 14u, V_LIT_AREA = 15u, V_STEADY = 16u;
// The record's rows.
const uint R_WORLD0 = 0u, R_COLOUR = 3u, R_BONES = 4u, R_TEXELS = 5u, R_EXTRA = 6u, R_LIGHT = 7u;
// How a draw is lit (`texels.w`).
const uint SURFACE = 0u, CHARACTER = 1u, LIT_ITEM = 2u, AS_HANDED = 3u, FLAT = 4u;
const uint NEAREST_TEXELS = 0x80000000u;
const uint EFFECT = 0x80000000u;
const float STACK_STEP = 0.001;
// The order picture where no opaque face has been drawn: earlier than any time.
const float ORDER_NONE = -1.0e30;

// A view depth in the console's ordering steps: its 1/256 m units, at least
// 32, eight to a step.
float order_steps(float z) { return floor(max(z * 256.0, 32.0) / 8.0); }
const float WHITE = 248.0;

vec4 record_f(uint d, uint row) { return uintBitsToFloat(draws[d * 8u + row]); }
uvec4 record_u(uint d, uint row) { return draws[d * 8u + row]; }

// A value kept as it is, so sums fold alike in every variant.
float held(float v) { return max(v, -3.0e38); }
// Rounding half away from zero, as the host's references round.
float rnd(float v) { return sign(v) * floor(abs(v) + 0.5); }
vec2 rnd(vec2 v) { return sign(v) * floor(abs(v) + 0.5); }
vec3 rnd(vec3 v) { return sign(v) * floor(abs(v) + 0.5); }

bool fog_on() { return view.words[V_FOG_COLOUR].w > 0.5; }
bool smooth_base() { return path_on(SMOOTH, view.words[V_JITTER_DOTS].z > 0.5); }
// Values are carried whole unless the base is smooth.
vec3 kept(vec3 v) { return smooth_base() ? v : floor(v); }
vec3 cut(vec3 v) { return smooth_base() ? max(v - 0.5, 0.0) : floor(v); }

// The ramp's entry at a view depth, as the console read it per corner.
float fog_entry(float depth) {
  const vec4 rule = view.words[V_FOG_RULE];
  if (!fog_on() || !(rule.x > 0.0)) return 0.0;
  const float i = floor(max(depth, 0.0) / rule.x);
  if (i >= rule.y) return 1.0;
  return fog_ramp[uint(i)];
}

// The seen corner's values by name: the picture place and the fog pair;
// the draw, Steady 3D's jobs, the face's time in the console's drawing
// order (greater is later) and the colour's share; the lit colour and the
// view depth; the unlit base and the light over it.
#define seen_place seen_place_fog.xy
#define seen_fog seen_place_fog.zw
#define seen_draw seen_words.x
#define seen_jobs seen_words.y
#define seen_lit seen_lit_depth.xyz
#define seen_depth seen_lit_depth.w
#define seen_base seen_base_over.xyz
#define seen_over_base seen_base_over.w
#define seen_order uintBitsToFloat(seen_words.z)
#define seen_across seen_across_raise.xy
#define seen_raise seen_across_raise.z
#define seen_share uintBitsToFloat(seen_words.w)

// The seen corner, its values packed four to a slot: the card sets up and
// bins every slot of every triangle, used or not. The draw's record rows its
// pixels read come after, carried flat: a pixel then reads no storage buffer
// for them. One list for both ends (`io`: out, in), so their slots agree.
#define SEEN_SLOTS(io) \
  layout(location = 0) io vec4 seen_place_fog; \
  layout(location = 1) flat io uvec4 seen_words; \
  layout(location = 2) io vec4 seen_lit_depth; \
  layout(location = 3) io vec4 seen_base_over; \
  layout(location = 4) io vec4 seen_across_raise; \
  layout(location = 5) noperspective io vec2 seen_flat_place; \
  layout(location = 16) flat io uvec4 seen_texels; \
  layout(location = 17) flat io vec4 seen_extra; \
  layout(location = 18) flat io vec4 seen_light;

#if defined(VERTEX) && (defined(vs_scene) || defined(vs_mesh))
#include_corner
#ifdef vs_mesh
// Group 2, "faces".
layout(set = 2, binding = 0) readonly buffer FaceCorners { uint face_corners[]; };
layout(set = 2, binding = 1) readonly buffer Faces { uvec4 faces[]; };
const uint CORNER_WORDS = 11u;
const uint CORNER_BONE = 9u;
const uint NO_CORNER = 0xFFFFFFFFu;
#endif

SEEN_SLOTS(out)

// Steady 3D's jobs: corners on whole pixels of the game's screen, textures spread flat on it.
const uint STEADY_SNAPPED = 1u, STEADY_FLAT = 2u;

#endif

// The game's light formula; the looks work it at each pixel too.
#if (defined(VERTEX) && (defined(vs_scene) || defined(vs_mesh))) || defined(LOOKS_DRAW)
// The reach of a squared offset in the game's 1/256 m.
float light_reach(float r2) {
  const float depth = min(floor(r2 / 4096.0), 65535.0);
  return depth <= 8.0 ? 131071.0 / 65536.0 : 16.0 / depth;
}

// The console's point shade at offset `o` (metres) from the light.
float point_shade(vec3 o, vec3 direction, float strength, float facing) {
  const vec3 p = o * 256.0;
  const float r2 = max(dot(p, p), 1.0);
  const float k = light_reach(r2);
  const float x = floor(clamp(k * strength * dot(direction, p), 0.0, 2047.0));
  const float y = floor(clamp(k * facing * sqrt(r2), 0.0, 2047.0));
  const float cue = floor(clamp(16.0 * k * floor(16.0 * strength), 0.0, 4096.0));
  const float first = max(floor((x * y + y * floor(cue / 16.0)) / 32.0) - 16.0, 0.0);
  const float second = min(floor(x / 2.0) + floor(cue / 4.0), 48.0);
  return (first + second) / 128.0;
}

bool has_light() { return view.words[V_GAME_LIGHT].w > 0.5; }
bool point_light() {
  return path_on(POINT_LIGHT, view.words[V_GAME_LIGHT].w < 1.5) && has_light();
}

// The point light's shade a corner asks for, worked once: at its own place
// for a surface (facing by its normal) and a lit item (facing 1 without a
// normal), at its part's middle for a character (facing 1).
float point_shade_of(uint lighting, vec3 place, vec3 normal, vec3 middle, bool has_normal) {
  if (!point_light()) return 0.0;
  const vec3 light = view.words[V_LIGHT_PLACE].xyz;
  const vec3 o = (lighting == CHARACTER ? middle : place) - light;
  const float distance = length(o);
  float facing = 1.0;
  if (lighting == SURFACE) facing = distance > 0.0 ? -dot(normal, o) / distance : 0.0;
  if (lighting == LIT_ITEM && has_normal && distance > 0.0) facing = -dot(normal, o) / distance;
  return point_shade(o, view.words[V_LIGHT_WAY].xyz, view.words[V_GAME_LIGHT].z, facing);
}

// The game's shade of a surface corner, in 128ths; `shade` its point shade.
float game_shade(vec3 normal, float shade) {
  const vec4 gl = view.words[V_GAME_LIGHT];
  const float a = floor(gl.x * 128.0);
  if (!has_light()) return a;
  if (point_light()) return min(rnd(shade * 128.0) + a, floor(gl.y * 128.0));
  return min(floor((gl.z * max(-dot(normal, view.words[V_LIGHT_WAY].xyz), 0.0) + gl.x) * 128.0), 255.0);
}

// The handed light's shade at a place, without ambient (lit items).
float game_light_at(vec3 normal, bool has_normal, float shade) {
  const vec4 gl = view.words[V_GAME_LIGHT];
  if (!has_light()) return 0.0;
  if (point_light()) return shade;
  if (!has_normal) return gl.z;
  return gl.z * max(-dot(normal, view.words[V_LIGHT_WAY].xyz), 0.0);
}

// The character light at a corner, from its part's middle; `ambient_share`
// is the ambient it starts from, faded.
float character_light(vec3 middle, float middle_depth, vec3 normal, float point, out float ambient_share) {
  const vec4 gl = view.words[V_GAME_LIGHT];
  float fade = 1.0;
  if (fog_on()) fade = (4096.0 - 16.0 * rnd(fog_entry(middle_depth) * 255.0)) / 4096.0;
  const float ambient = gl.x * fade;
  ambient_share = ambient;
  if (!has_light()) return ambient;
  if (point_light()) {
    const vec3 light = view.words[V_LIGHT_PLACE].xyz;
    const float shade = rnd(point * 128.0);
    const float strength = floor(min(floor(shade / 2.0), floor(gl.y * 128.0)) * fade);
    const float around = min(floor(strength / 4.0), 40.0);
    const vec3 toward = light - middle;
    const vec3 way = length(toward) > 1e-6 ? normalize(toward) : vec3(0.0);
    const vec3 row = clamp(way * (strength - around) / 128.0, vec3(-1.4), vec3(1.4));
    return (held(ambient) + held(around / 128.0 * fade)) + 2.0 * max(dot(normal, row), 0.0);
  }
  const vec3 row = -view.words[V_LIGHT_WAY].xyz * gl.z * fade * 0.5;
  return ambient + 2.0 * max(dot(normal, row), 0.0);
}

// A corner's colour in the game's values (0..255), its fog pair and HDR's share.
void game_corner(uint d, vec3 shade_in, vec3 place, vec3 normal, float depth, vec3 middle, float middle_depth,
                 bool has_normal, out vec3 lit, out vec2 fog, out vec3 unlit, out float over_base) {
  const uvec4 texels = record_u(d, R_TEXELS);
  const vec3 colour = record_f(d, R_COLOUR).rgb;
  const vec3 tint = view.words[V_TINT].rgb;
  const vec4 gl = view.words[V_GAME_LIGHT];
  const vec3 shade = rnd(shade_in * 255.0);
  const vec3 base = colour * shade;
  const float f = path_on(FOG, fog_on()) ? fog_entry(depth) : 0.0;
  const float over = min(f + view.words[V_FOG_RULE].z, 1.0) * (fog_on() ? 1.0 : 0.0);
  const bool takes = texels.z == 1u || texels.z == 2u || texels.z == 4u;
  fog = vec2(0.0);
  over_base = 0.0;
  const float point = point_shade_of(texels.w, place, normal, middle, has_normal);
  if (texels.w == SURFACE) {
    const float s = game_shade(normal, point);
    const bool black = has_light() && !fog_on() && s < 8.0;
    const float faded = takes ? 1.0 - over : 1.0 - f;
    lit = black ? vec3(0.0) : base * tint * s / 128.0 * faded;
    const float brightest = point_light() ? floor(gl.y * 128.0) : 255.0;
    const float floor_share = min(floor(gl.x * 128.0), brightest);
    unlit = base * tint * min(s, floor_share) / 128.0 * faded;
    over_base = max(s - floor_share, 0.0);
    fog = vec2(f, takes ? 0.0 : over);
  } else if (texels.w == CHARACTER) {
    float ambient;
    const float l = character_light(middle, middle_depth, normal, point, ambient);
    lit = base * tint * l;
    unlit = base * tint * min(l, ambient);
    over_base = max(l - ambient, 0.0) * 128.0;
  } else if (texels.w == LIT_ITEM) {
    const float handed = game_light_at(normal, has_normal, point);
    const vec3 light_colour = view.words[V_LIGHT_COLOUR].rgb;
    lit = shade * (colour + light_colour * handed * (1.0 - f));
    unlit = shade * colour;
    over_base = handed * (1.0 - f) * 128.0;
    fog = vec2(f, takes ? 0.0 : over);
  } else {
    lit = base;
    unlit = base;
  }
  lit = clamp(floor(lit), 0.0, 255.0);
  unlit = clamp(floor(unlit), 0.0, 255.0);
}

// A place moved by the three rows.
vec3 moved(vec4 r0, vec4 r1, vec4 r2, vec4 p) { return vec3(dot(r0, p), dot(r1, p), dot(r2, p)); }

// The rows that place a corner of draw `d` naming bone `bone`.
void system_of(uint d, uint bone, out vec4 r0, out vec4 r1, out vec4 r2) {
  const uvec4 b = record_u(d, R_BONES);
  if (b.w == 1u) {
    const uint k = 3u * (b.x + (b.z == 1u ? bone : b.y));
    r0 = bones[k];
    r1 = bones[k + 1u];
    r2 = bones[k + 2u];
  } else {
    r0 = record_f(d, R_WORLD0);
    r1 = record_f(d, R_WORLD0 + 1u);
    r2 = record_f(d, R_WORLD0 + 2u);
  }
}

vec3 view_of(vec3 world) {
  const vec4 p = vec4(world, 1.0);
  return vec3(dot(view.words[V_ROW0], p), dot(view.words[V_ROW0 + 1u], p), dot(view.words[V_ROW0 + 2u], p));
}

// The clip place of a view place. Its depth is the place's own (near / z),
// which the card spreads exactly across a face; each pixel then takes its
// face's raise itself (`laid_depth`): near / (z - raise) spread from the
// corners would not be exact, a millimetre standing for far more or less
// inside a face that runs from near to far. A draw at a fixed depth keeps
// that depth (`b`).
vec4 clip_of(uint d, vec3 v, float b) {
  const vec4 lens = view.words[V_LENS];
  const vec2 pick = view.words[V_PICK].xy;
  const float near = lens.z;
  const float z = max(v.z, near);
  const float at = record_f(d, R_EXTRA).w > 0.0 ? min(near * z / max(b, near), z) : near;
  return vec4(lens.x * v.x - pick.x * v.z, -lens.y * v.y - pick.y * v.z, at, v.z);
}

// The depth a corner is drawn at: nearer by its draw's, its sheet's and its
// stack's offsets, or the draw's fixed depth.
float biased(uint d, vec3 v, uint stack, uint number) {
  const vec4 extra = record_f(d, R_EXTRA);
  if (extra.w > 0.0) return extra.w;
  float b = v.z - extra.y - float(stack & 0xFFu) * STACK_STEP;
  const uint sheet = stack >> 8u;
  if (extra.w < 0.0 && sheet > 0u) b -= sheets[uint(-extra.w) - 1u + sheet - 1u];
  if (SHAKE != 0.0) {
    uint h = number * 2654435761u;
    h ^= h >> 15u;
    b -= SHAKE * float(h & 1023u) / 1023.0;
  }
  return b;
}

// The part's middle a character light is worked from, and its view depth.
vec3 middle_of(uint d) {
  const uvec4 b = record_u(d, R_BONES);
  if (b.w == 1u) {
    const uint k = 3u * (b.x + b.y);
    return vec3(bones[k].w, bones[k + 1u].w, bones[k + 2u].w);
  }
  return vec3(record_f(d, R_WORLD0).w, record_f(d, R_WORLD0 + 1u).w, record_f(d, R_WORLD0 + 2u).w);
}

#endif

#if defined(VERTEX) && (defined(vs_scene) || defined(vs_mesh))
// Steady 3D's jobs for a draw (none when it does not act).
uint steady_jobs(uint d, bool effect) {
  const vec4 steady = view.words[V_STEADY];
  if (!path_on(STEADY_3D, steady.x > 0.0)) return 0u;
  if (effect) return STEADY_SNAPPED | STEADY_FLAT;
  return uint(record_f(d, R_LIGHT).z > 0.5 ? steady.w : steady.z);
}

// The corner moved to the middle of the game's pixel it lies in, at the
// depth the plane of its face (view normal `n`) has there, its bias kept.
vec4 snapped(vec4 clip, vec3 v, float b, vec3 n, bool has_plane) {
  if (!(clip.w > 0.0)) return clip;
  const vec2 half_view = view.words[V_STEADY].xy;
  const vec2 pixels = (clip.xy / clip.w + 1.0) * half_view;
  vec4 out_clip = clip;
  out_clip.xy = ((floor(pixels) + 0.5) / half_view - 1.0) * clip.w;
  const vec4 lens = view.words[V_LENS];
  const float near = lens.z;
  if (!has_plane || clip.w < near) return out_clip;
  const vec3 before = vec3(clip.x / (clip.w * lens.x), -clip.y / (clip.w * lens.y), 1.0);
  const vec3 after = vec3(out_clip.x / (clip.w * lens.x), -out_clip.y / (clip.w * lens.y), 1.0);
  const float a = dot(n, before), c = dot(n, after);
  const float edge = 1e-6 * length(n);
  if (!(abs(a) > edge) || !(abs(c) > edge)) return out_clip;
  // The plane's own depth on the new ray: the pixels take the raise (b - v.z) themselves.
  const float moved_depth = v.z * a / c;
  out_clip.z = min(near / max(moved_depth, near), 1.0) * clip.w;
  return out_clip;
}

// Writes the seen corner of draw `d`.
void seen(uint d, vec3 world, vec3 facing, vec3 v, vec4 clip, vec2 across, uint jobs) {
  gl_Position = clip;
  // A snapped corner's picture place lies a hair over its texel.
  const vec2 at = (jobs & STEADY_SNAPPED) != 0u ? place + 1.0 / 256.0 : place;
  seen_place = at;
  seen_flat_place = at;
  seen_jobs = jobs;
  seen_draw = d;
  seen_texels = record_u(d, R_TEXELS);
  seen_extra = record_f(d, R_EXTRA);
  seen_light = record_f(d, R_LIGHT);
  seen_words.w = floatBitsToUint(record_f(d, R_COLOUR).a);
  seen_depth = v.z;
  const vec3 middle = middle_of(d);
  vec3 lit, unlit;
  vec2 fog;
  float over_base;
  game_corner(d, shade.rgb, world, facing, v.z, middle, view_of(middle).z, any(notEqual(facing, vec3(0.0))), lit, fog,
              unlit, over_base);
  // A whole value spread across a shape never arrives a rounding under itself.
  seen_lit = lit + 1.0 / 256.0;
  seen_base = unlit + 1.0 / 256.0;
  seen_over_base = over_base;
  seen_fog = fog;
  seen_across = across;
}

// The corner's raise: how much nearer than its place its pixels are laid.
void seen_raised(vec3 v, float b) { seen_raise = v.z - b; }

#ifdef vs_scene
void vs_scene() {
  const uint d = bone & ~EFFECT;
  vec4 r0, r1, r2;
  system_of(d, 0u, r0, r1, r2);
  const vec3 world = moved(r0, r1, r2, vec4(position, 1.0));
  const vec3 facing = moved(r0, r1, r2, vec4(normal, 0.0));
  const vec3 v = view_of(world);
  const uint k = uint(gl_VertexIndex) % 6u;
  const vec2 across = vec2(k == 1u || k == 3u || k == 4u ? 1.0 : 0.0, k == 2u || k == 4u || k == 5u ? 1.0 : 0.0);
  const float b = biased(d, v, stack, uint(gl_VertexIndex));
  vec4 clip = clip_of(d, v, b);
  const uint jobs = steady_jobs(d, true);
  if ((jobs & STEADY_SNAPPED) != 0u) {
    // A sprite or streak faces the camera; a decal or shaded shape lies in its own plane.
    vec3 n = vec3(0.0, 0.0, 1.0);
    if (any(notEqual(facing, vec3(0.0)))) {
      const vec3 r0 = view.words[V_ROW0].xyz, r1 = view.words[V_ROW0 + 1u].xyz, r2 = view.words[V_ROW0 + 2u].xyz;
      n = vec3(dot(cross(r1, r2), facing), dot(cross(r2, r0), facing), dot(cross(r0, r1), facing));
    }
    clip = snapped(clip, v, b, n, !(record_f(d, R_EXTRA).w > 0.0));
  }
  seen(d, world, facing, v, clip, across, jobs);
  seen_raised(v, b);
  float order = 0.0;
  if (IN_ORDER) {
    // An effect goes into the order at its fixed place, else at its own depth less its bias.
    const vec4 extra = record_f(d, R_EXTRA);
    const float depth = extra.w > 0.0 ? extra.w : v.z - extra.y;
    order = orders[d].z - (orders[d].x + order_steps(depth));
  }
  seen_words.z = floatBitsToUint(order);
}
#endif

#ifdef vs_mesh
// The view place of another corner of this corner's face.
vec3 face_view(uint d, uint c) {
  const uint at = c * CORNER_WORDS;
  const vec3 p = vec3(uintBitsToFloat(face_corners[at]), uintBitsToFloat(face_corners[at + 1u]),
                      uintBitsToFloat(face_corners[at + 2u]));
  vec4 r0, r1, r2;
  system_of(d, face_corners[at + CORNER_BONE], r0, r1, r2);
  return view_of(moved(r0, r1, r2, vec4(p, 1.0)));
}

// A view place's clip place (x, y, w).
vec3 face_clip(vec3 v) {
  const vec4 lens = view.words[V_LENS];
  const vec2 pick = view.words[V_PICK].xy;
  return vec3(lens.x * v.x - pick.x * v.z, -lens.y * v.y - pick.y * v.z, v.z);
}

// The face's time in the console's order: its depth (the corners' average
// for a character, else the farthest; a triangle's third corner counts
// twice) in steps, after its layer's steps, its thing's share among faces
// at one step breaking ties.
// The corners' view depths come from the places `vs_mesh` already worked out.
float face_order(uint d, float z0, float z1, float z2, float z3) {
  const vec4 o = orders[d];
  const float far = max(max(max(0.0, z0), max(z1, z2)), z3);
  const float depth = o.y > 0.5 ? (z0 + z1 + z2 + z3) / 4.0 : far;
  return o.z - (o.x + order_steps(depth));
}

// A triangle faces the camera when its clip places' determinant is below 0.
bool faces_camera(vec3 a, vec3 b, vec3 c) { return determinant(mat3(a, b, c)) < 0.0; }

void vs_mesh() {
  const uint d = uint(gl_InstanceIndex);
  const uvec4 face = faces[gl_VertexIndex];
  const bool quad = face.w != NO_CORNER;
  const vec3 v0 = face_view(d, face.x), v1 = face_view(d, face.y), v2 = face_view(d, face.z);
  const vec3 v3 = quad ? face_view(d, face.w) : v2;
  const vec3 c1 = face_clip(v1), c2 = face_clip(v2);
  bool drawn = faces_camera(face_clip(v0), c1, c2);
  if (!drawn && quad) drawn = faces_camera(c2, c1, face_clip(v3));
  vec4 r0, r1, r2;
  system_of(d, bone, r0, r1, r2);
  const vec3 world = moved(r0, r1, r2, vec4(position, 1.0));
  const vec3 facing = moved(r0, r1, r2, vec4(normal, 0.0));
  const vec3 v = view_of(world);
  const float b = biased(d, v, stack, uint(gl_VertexIndex));
  vec4 clip = clip_of(d, v, b);
  const uint jobs = steady_jobs(d, false);
  if ((jobs & STEADY_SNAPPED) != 0u) {
    // The plane of the triangle the corner is drawn in; a quad's fourth corner lies in its second.
    const bool fourth = quad && uint(gl_VertexIndex) == face.w;
    const vec3 n = fourth ? cross(v1 - v2, v3 - v2) : cross(v1 - v0, v2 - v0);
    clip = snapped(clip, v, b, n, !(record_f(d, R_EXTRA).w > 0.0));
  }
  seen(d, world, facing, v, clip, vec2(0.0), jobs);
  seen_raised(v, b);
  seen_words.z = floatBitsToUint(IN_ORDER ? face_order(d, v0.z, v1.z, v2.z, v3.z) : 0.0);
  // A face that faces away is put off the screen by each of its corners alike.
  if (!drawn) gl_Position = vec4(2.0, 0.0, 0.5, 1.0);
}
#endif
#endif

#ifdef VERTEX
void vs_whole() {
  const int i = gl_VertexIndex;
  gl_Position = vec4(float(((i << 1) & 2) * 2 - 1), float(1 - (i & 2) * 2), 0.0, 1.0);
}
#endif

#ifdef FRAGMENT
#if defined(fs_opaque) || defined(fs_opaque_unmarked) || defined(fs_opaque_hdr) || defined(fs_opaque_hdr_unmarked) || \
    defined(fs_average) || defined(fs_blend) || defined(fs_hold) || defined(fs_hold_white) ||                      \
    defined(fs_average_hdr) || defined(fs_blend_hdr) || defined(fs_hold_hdr) || defined(fs_area_mark) ||          \
    defined(fs_area_mark_stencil) || defined(fs_order) || defined(LOOKS_DRAW)
#define SCENE_DRAW
#endif
#if defined(fs_opaque_hdr) || defined(fs_opaque_hdr_unmarked) || defined(fs_average_hdr) || defined(fs_blend_hdr) || \
    defined(fs_hold_hdr) || defined(LOOKS_HDR)
#define SCENE_HDR
#endif

#ifdef fs_lay
// Group 1, "marks": the marks laid so far.
layout(set = 1, binding = 7) uniform texture2D marks_laid;
#else
// Group 1, "picture".
layout(set = 1, binding = 0) uniform texture2DArray picture;
#endif
// The order picture.
layout(set = 0, binding = 5) uniform texture2D order_picture;

#if defined(fs_area_mark) || defined(fs_order) || defined(fs_order_clear)
layout(location = 0) out vec4 one;
#elif !defined(fs_lay) && !defined(fs_area_mark_stencil)
layout(location = 0) out vec4 scene;
#endif
#if defined(fs_opaque) || defined(fs_opaque_hdr) || defined(fs_sky) || defined(fs_opaque_looks) || \
    defined(fs_opaque_hdr_looks) || defined(fs_ground_places)
layout(location = 1) out vec4 mark;
#endif
#ifdef SCENE_HDR
layout(location = 2) out vec4 over;
layout(location = 3) out vec4 layer;
layout(location = 4) out vec4 lit;
#endif

// The console's 4 × 4 dot at a game pixel, −4..3, from the place's bits.
float console_dot(ivec2 p) {
  const int a = p.x ^ p.y;
  return float(((((a & 1) << 3) | ((p.y & 1) << 2) | (a & 2) | ((p.y & 2) >> 1)) >> 1) - 4);
}

// The game pixel this pixel lies in, on a grid of `down` dots a pixel down.
ivec2 dot_place(float down) {
  const vec4 from = view.words[V_JITTER_FROM];
  return ivec2(floor(vec2((gl_FragCoord.x - from.x) * down * from.w, (gl_FragCoord.y - from.y) * down)));
}

// The console's 5 bits of a whole value (0 or more) with a dot added.
vec3 console_bits(vec3 v, float dot) { return clamp(floor((v + dot) / 8.0), 0.0, 31.0) * 8.0; }

vec3 toward_grey(vec3 d) {
  const float grey = dot(d, vec3(0.299, 0.587, 0.114));
  return mix(vec3(grey), d, view.words[V_JITTER].y);
}

// The grid cells a target pixel holds, `down` of them a pixel down.
vec2 cells_of(float down) { return vec2(down * view.words[V_JITTER_FROM].w, down); }

// From this pixel to the middle of the grid cell it lies in.
vec2 to_middle(float down) {
  const vec2 from = view.words[V_JITTER_FROM].xy;
  const vec2 cells = cells_of(down);
  return from + (floor((gl_FragCoord.xy - from) * cells) + 0.5) / cells - gl_FragCoord.xy;
}

bool effects_original() { return path_on(EFFECTS_ORIGINAL, view.words[V_JITTER].w < -0.5); }
// Light layers written a game pixel whole: the dots as large as its pixels.
bool layers_whole() { return effects_original() && !path_on(EFFECTS_FINE, view.words[V_JITTER].w < -1.5); }
// The jitter's dots taken whole: each takes the value at its middle.
bool dots_whole() {
  const vec4 dots = view.words[V_JITTER_DOTS];
  return path_on(JITTER, view.words[V_JITTER].x > 0.0) && !path_on(DOTS_PIXEL, dots.x > 1.5) && dots.x > 0.5;
}

// How a pixel's writes of one draw are laid: the path the write rule takes
// and the dot it takes, worked once for all its writes (the general program
// runs every path's arithmetic, taken or not).
struct Way {
  bool original;  // a light layer written the console's own way
  bool jittered;  // the jitter's write
  bool bits;      // the console's 5 bits are the write
  float dot;      // the dot the bits are taken with
};

Way way_of(bool dith, bool layer_way) {
  const vec4 jitter = view.words[V_JITTER];
  const vec4 dots = view.words[V_JITTER_DOTS];
  Way w;
  w.original = layer_way && effects_original();
  const bool own_picture = !w.original && path_on(OWN_PICTURE, jitter.w > 0.5);
  w.jittered = !w.original && !own_picture && dith && path_on(JITTER, jitter.x > 0.0);
  // The original light layers, the own picture's whole values (dithered
  // when it dithers the console's way), and every write not dithered.
  w.bits = w.original || (own_picture && (!dith || jitter.w > 1.5)) || (!own_picture && !dith);
  // The console's dot at the game pixel, or the jitter's at its own dots;
  // none where no dithered write takes one.
  const bool dotted = dith && (w.original || (own_picture && jitter.w > 1.5) || w.jittered);
  const bool per_pixel = w.jittered && path_on(DOTS_PIXEL, dots.x > 1.5);
  const ivec2 at = per_pixel ? ivec2(floor(gl_FragCoord.xy * dots.y))
                             : dot_place(w.jittered ? jitter.z : view.words[V_JITTER_FROM].z);
  w.dot = dotted ? console_dot(at) : 0.0;
  return w;
}

// The write rule: a value of the game (0..255) of a shape it dithers or
// not, as the picture's value (the game's white 1). `at` is the value the
// dot is taken of (the value itself, or the same write's value at the
// middle of its dot or game pixel).
vec3 laid_by(vec3 v, vec3 at, bool dith, Way w) {
  const vec4 jitter = view.words[V_JITTER];
  const vec3 whole = floor(v);
  const vec3 whole_at = floor(at);
  const vec3 console = console_bits(w.original || w.jittered ? whole_at : whole, w.dot);
  if (w.bits) return console / WHITE;
  const vec3 shaded = min(max(kept(v) - 4.0, 0.0), WHITE);
  if (!w.jittered) return shaded / WHITE;
  const vec4 dots = view.words[V_JITTER_DOTS];
  const vec3 y = min(max(whole_at - 4.0, 0.0), WHITE);
  vec3 written;
  if (path_on(FINE_JITTER, dots.w > 0.0)) {
    const float s = dots.w;
    const vec3 stepped = clamp(floor((y + (w.dot + 4.5) * s / 8.0) / s) * s, 0.0, WHITE);
    written = clamp(shaded + jitter.x * toward_grey(stepped - y), 0.0, WHITE);
    if (!smooth_base()) written = rnd(written);
  } else {
    written = clamp(rnd(shaded + jitter.x * toward_grey(console - y)), 0.0, WHITE);
    if (smooth_base()) written = min(written + (v - whole), WHITE);
  }
  return written / WHITE;
}

// `layer_way`: a light layer the console's own way may write.
vec3 laid(vec3 v, vec3 at, bool dith, bool layer_way) { return laid_by(v, at, dith, way_of(dith, layer_way)); }

// The sky: the fog's colour behind everything, a dithered shape.
vec4 sky_colour() {
  const vec4 fog = view.words[V_FOG_COLOUR];
  const float on = fog.w > 0.5 ? 1.0 : 0.0;
  const vec3 v = floor(fog.rgb * on * 255.0 + 0.5);
  return vec4(laid(v, v, true, false), on);
}

#ifdef SCENE_DRAW
SEEN_SLOTS(in)

// The depth a pixel is laid at: its face's own view depth here (the card's
// near / z, exact at every pixel) brought nearer by the face's raise, so that
// what is raised by millimetre steps stays in front at every pixel; a draw at
// a fixed depth is laid there. Every program drawing the scene's corners into
// its depth lays its pixels so.
void laid_depth() {
  const float near = view.words[V_LENS].z;
  if (seen_extra.w > 0.0) {
    gl_FragDepth = min(near / max(seen_extra.w, near), 1.0);
    return;
  }
  const float z = near / max(gl_FragCoord.z, 1e-30);
  gl_FragDepth = min(near / max(z - seen_raise, near), 1.0);
}

// A light drawn in the console's order is left out where an opaque face is
// drawn there at its time or later, however near it stands.
void in_order() {
  if (IN_ORDER && seen_order <= texelFetch(order_picture, ivec2(gl_FragCoord.xy), 0).r) discard;
}

const uint CLEAR = 0u, SEE_THROUGH = 1u, SOLID = 2u;

// What a pixel of a draw takes and writes.
struct Pixel {
  vec3 c;        // the texel times the corner colour, 0..255
  vec3 over_c;   // the same with no cut at white
  vec3 unlit_c;  // the texel times the unlit base
  float over_base;  // the light over the base, in 128ths
  uint mark;     // the texel's mark
  bool black;    // a texel of no colour
};

uint mark_of(float alpha) { return alpha < 0.25 ? CLEAR : alpha < 0.75 ? SEE_THROUGH : SOLID; }

bool drawn(uint rule, uint mark, bool black) {
  switch (rule) {
    case 1u: return mark == SOLID;
    case 2u: return mark == SEE_THROUGH;
    case 4u: return true;
    case 5u: return mark == SOLID || (mark == SEE_THROUGH && !black);
    case 6u: return mark == CLEAR;
    default: return mark != CLEAR;
  }
}

// The texel of draw `d` at picture place `p`.
vec4 texel_at(uint d, vec2 p) {
  const uint word = seen_texels.x;
  uint detail = (word >> 16u) & 0x7FFFu;
  if (detail == 0u) detail = 1u;
  // Its places name texel middles, as the console's drawing took them.
  if ((word & NEAREST_TEXELS) != 0u) p += 0.5;
  const ivec3 size = textureSize(picture, 0);
  const ivec2 at = clamp(ivec2(floor(p * float(detail))), ivec2(0), size.xy - 1);
  const int layer = min(int(word & 0xFFFFu), size.z - 1);
  return texelFetch(picture, ivec3(at, layer), 0);
}

// The seen picture place; Steady 3D's flat job spreads it flat on the screen.
vec2 seen_at() { return (seen_jobs & 2u) != 0u ? seen_flat_place : seen_place; }

// A texel in the console's 5 bits, 0..248.
vec3 texel_5bit(vec4 texel) { return floor(rnd(texel.rgb * 255.0) / 8.0) * 8.0; }

// The pixel's texel and colour from its colours `l` (lit) and `b` (base),
// already at their precision; discards what the draw does not draw.
Pixel colour_with(uint d, vec3 l, vec3 b, float over_base) {
  const uvec4 texels = seen_texels;
  const float limit = view.words[V_FOG_RULE].w;
  if (CUTS && (texels.w == SURFACE || texels.w == LIT_ITEM || texels.w == FLAT) && limit > 0.0 && seen_depth > limit)
    discard;
  const vec4 texel = texel_at(d, seen_at());
  Pixel p;
  p.mark = mark_of(texel.a);
  const vec3 t = texel_5bit(texel);
  p.black = all(equal(t, vec3(0.0)));
  if (CUTS && !drawn(texels.y, p.mark, p.black)) discard;
  p.over_c = cut(t * l / 128.0);
  p.c = min(p.over_c, 255.0);
  p.unlit_c = min(cut(t * b / 128.0), 255.0);
  p.over_base = over_base;
  return p;
}
Pixel colour_of(uint d) { return colour_with(d, cut(seen_lit), cut(seen_base), seen_over_base); }

bool dithered(uint d) { return seen_extra.z > 0.5; }
bool console_layer(uint d) { return seen_light.y > 0.5; }
bool adds_or_takes(uint blend) { return blend == 1u || blend == 2u || blend == 4u; }
// The fog laid as a layer of its own: no light, or a fog colour not black.
bool fog_layer() {
  const bool dark = all(lessThanEqual(view.words[V_FOG_COLOUR].rgb, vec3(0.0)));
  return fog_on() && (!(view.words[V_GAME_LIGHT].w > 0.5) || !dark);
}

// How the pixel's values change from one pixel to the next, taken before
// any pixel is left out (a neighbour's values are there only while the
// four pixels of a square are all still drawn), and only on pictures whose
// writes read values at another place.
struct Slopes {
  vec2 place_x, place_y;
  vec3 lit_x, lit_y;
  vec2 fog_x, fog_y;
  vec2 across_x, across_y;
};
Slopes slopes;
void take_slopes() {
  if (!(layers_whole() || dots_whole())) return;
  const vec2 place = seen_at();
  slopes.place_x = dFdxFine(place);
  slopes.place_y = dFdyFine(place);
  slopes.lit_x = dFdxFine(seen_lit);
  slopes.lit_y = dFdyFine(seen_lit);
  slopes.fog_x = dFdxFine(seen_fog);
  slopes.fog_y = dFdyFine(seen_fog);
  slopes.across_x = dFdxFine(seen_across);
  slopes.across_y = dFdyFine(seen_across);
}

// The pixel's values `o` pixels away: its texel's colour (c) and its fog pair.
struct Values {
  vec3 c;
  vec2 fog;
};
Values values_at(uint d, vec2 o) {
  const vec2 place = seen_at() + slopes.place_x * o.x + slopes.place_y * o.y;
  const vec3 lit = seen_lit + slopes.lit_x * o.x + slopes.lit_y * o.y;
  Values v;
  v.c = min(cut(texel_5bit(texel_at(d, place)) * cut(lit) / 128.0), 255.0);
  v.fog = seen_fog + slopes.fog_x * o.x + slopes.fog_y * o.y;
  return v;
}

// The offset `o`, moved no farther than the draw's own quad's edge.
vec2 inside_quad(vec2 o) {
  const mat2 j = mat2(slopes.across_x, slopes.across_y);
  const vec2 there = seen_across + j * o;
  const vec2 kept_in = clamp(there, 0.0, 1.0);
  if (kept_in == there) return o;
  const float det = determinant(j);
  if (abs(det) < 1e-12) return o;
  return o + inverse(j) * (kept_in - there);
}

// The fog laid over the pixel's colour: the written value and the share of
// the fog's colour laid. At most two writes are summed (the colour and the
// fog's), through one use of the write rule; the writes the pixel makes
// are worked at its own place and, where the dots are taken at another
// place, there too, the k-th write taking the k-th.
vec4 written(uint d, Pixel p, vec3 c) {
  const uvec4 texels = seen_texels;
  const float on = fog_on() ? 1.0 : 0.0;
  const vec3 F = rnd(view.words[V_FOG_COLOUR].rgb * 255.0) * on;
  const bool dith = dithered(d);
  const bool layer = console_layer(d);
  // Where the dots are taken: at the pixel, or a dot's or game pixel's middle
  // (a light layer's game pixel kept within its quad).
  const bool layer_whole = layer && layers_whole();
  const bool elsewhere =
      layer_whole || (dith && !(layer && effects_original()) &&
                      !path_on(OWN_PICTURE, view.words[V_JITTER].w > 0.5) && dots_whole());
  const vec2 middle = to_middle(layer_whole ? view.words[V_JITTER_FROM].z : view.words[V_JITTER].z);
  const vec2 o = layer_whole ? inside_quad(middle) : middle;
  Values here;
  here.c = c;
  here.fog = seen_fog;
  const Values there = elsewhere ? values_at(d, o) : here;
  vec3 first = c, second = vec3(0.0), first_at = there.c, second_at = vec3(0.0);
  bool two = false;
  float alpha = 0.0;
  if (path_on(FOG, fog_on())) {
    // The fog's share here and where the dots are taken: the fog alone
    // written (rule 6), a character's own share, or a surface's.
    const bool alone = texels.y == 6u;
    bool laid_over = false;
    if (!alone && !adds_or_takes(texels.z)) {
      if (texels.w == CHARACTER) {
        laid_over = !(texels.y == 4u || (texels.y != 5u && p.mark == SEE_THROUGH));
      } else if (texels.w == SURFACE || texels.w == LIT_ITEM) {
        const bool shape = texels.y == 3u || texels.w == LIT_ITEM;
        laid_over = shape ? p.mark != SEE_THROUGH : p.mark == SEE_THROUGH;
      }
    }
    const float fog_rule = view.words[V_FOG_RULE].z;
    const vec2 ways = alone ? min(vec2(here.fog.x, there.fog.x) + fog_rule, 1.0) * on : vec2(here.fog.y, there.fog.y);
    vec2 shares = rnd(ways * 4096.0) / 4096.0;
    if (!alone && texels.w == CHARACTER) shares = vec2(seen_extra.x);
    if (alone) {
      first = F * shares.x;
      first_at = F * shares.y;
      alpha = texels.z == 0u ? shares.x : 0.0;
    } else if (laid_over) {
      second = F * shares.x;
      second_at = F * shares.y;
      two = true;
      alpha = texels.w == CHARACTER ? shares.x * on : shares.x;
    }
  }
  vec3 sum = vec3(0.0);
  const int writes = two ? 2 : 1;
  const Way way = way_of(dith, layer);
  for (int k = 0; k < writes; ++k) sum += laid_by(k == 0 ? first : second, k == 0 ? first_at : second_at, dith, way);
  return vec4(two ? min(sum, 1.0) : sum, alpha);
}

// The console's mark the opaque write leaves.
float mark_written(uint d, Pixel p) {
  const uvec4 texels = seen_texels;
  if (texels.y == 3u && texels.w == SURFACE && fog_layer()) return 1.0;
  if (texels.w == LIT_ITEM && fog_on()) return 1.0;
  if (texels.w == CHARACTER && fog_on()) return 1.0;
  if (texels.y == 5u) return 0.0;
  return p.mark == SEE_THROUGH ? 1.0 : 0.0;
}

bool light_layer(uint d) {
  const vec4 l = seen_light;
  return !NO_LAYER && (l.y > 0.5 || l.w > 0.5);
}
bool world_surface(uint d) {
  const uint w = seen_texels.w;
  const vec4 l = seen_light;
  return (w == SURFACE || w == CHARACTER || w == LIT_ITEM) && !(l.y > 0.5 || l.w > 0.5);
}

// The plain write rule alone (HDR's planes carry no dots).
vec3 plain_write(vec3 v, bool dith) {
  return (dith ? min(max(kept(v) - 4.0, 0.0), WHITE) : floor(min(floor(v), 255.0) / 8.0) * 8.0) / WHITE;
}

// HDR's planes of a pixel: over, layer, lit.
void lights_of(uint d, Pixel p, vec4 w, out vec4 o, out vec4 la, out vec4 li) {
  const bool dith = dithered(d);
  o = vec4(0.0);
  if (HDR_OVER) {
    const vec3 v = dith ? max(floor(p.over_c) - 4.0, 0.0) : floor(floor(p.over_c) / 8.0) * 8.0;
    o = vec4(v / WHITE + max(w.rgb - plain_write(p.c, dith), 0.0), world_surface(d) ? 1.0 : 0.0);
  }
  la = light_layer(d) ? vec4(w.rgb, seen_light.x) : vec4(0.0);
  li = vec4(0.0);
  const vec4 area = view.words[V_LIT_AREA];
  if (HDR_LIT && world_surface(d) && area.x > 0.0) {
    const float reach = p.over_base <= area.y ? 0.0 : (area.z > 0.0 ? smoothstep(area.y, area.y + area.z, p.over_base) : 1.0);
    if (reach > 0.0) li = vec4(max(w.rgb - plain_write(p.unlit_c, dith), 0.0), area.x * reach);
  }
}

// The opaque entries' colour: the write, or the draw's number in a check.
vec4 opaque_colour(uint d, vec4 w) {
  if (NAMES) return vec4(float(d % 1024u), float(d / 1024u), 1.0, 1.0);
  return w;
}
#endif

#ifdef fs_opaque
void fs_opaque() {
  laid_depth();
  take_slopes();
  in_order();
  const uint d = seen_draw;
  const Pixel p = colour_of(d);
  scene = opaque_colour(d, written(d, p, p.c));
  mark = vec4(mark_written(d, p), 0.0, 0.0, 0.0);
}
#endif
#ifdef fs_opaque_unmarked
void fs_opaque_unmarked() {
  laid_depth();
  take_slopes();
  in_order();
  const uint d = seen_draw;
  const Pixel p = colour_of(d);
  scene = opaque_colour(d, written(d, p, p.c));
}
#endif
#ifdef fs_opaque_hdr
void fs_opaque_hdr() {
  laid_depth();
  take_slopes();
  in_order();
  const uint d = seen_draw;
  const Pixel p = colour_of(d);
  const vec4 w = written(d, p, p.c);
  scene = opaque_colour(d, w);
  mark = vec4(mark_written(d, p), 0.0, 0.0, 0.0);
  lights_of(d, p, w, over, layer, lit);
}
#endif
#ifdef fs_opaque_hdr_unmarked
void fs_opaque_hdr_unmarked() {
  laid_depth();
  take_slopes();
  in_order();
  const uint d = seen_draw;
  const Pixel p = colour_of(d);
  const vec4 w = written(d, p, p.c);
  scene = opaque_colour(d, w);
  lights_of(d, p, w, over, layer, lit);
}
#endif

#if defined(fs_average) || defined(fs_average_hdr) || defined(fs_average_looks) || defined(fs_average_hdr_looks)
// The averaged blend: the console's whole-number half lost 4 on average.
vec4 averaged(uint d, vec3 v) {
  const float share = seen_share;
  const vec4 jitter = view.words[V_JITTER];
  const vec3 h = path_on(OWN_PICTURE, jitter.w > 2.5) ? v : max(v - 4.0 / WHITE, 0.0);
  return vec4(h * share, share);
}
#endif
#ifdef fs_average
void fs_average() {
  laid_depth();
  take_slopes();
  const uint d = seen_draw;
  const Pixel p = colour_of(d);
  scene = averaged(d, written(d, p, p.c).rgb);
}
#endif
#ifdef fs_average_hdr
void fs_average_hdr() {
  laid_depth();
  take_slopes();
  const uint d = seen_draw;
  const Pixel p = colour_of(d);
  const vec4 w = written(d, p, p.c);
  scene = averaged(d, w.rgb);
  lights_of(d, p, w, over, layer, lit);
  const float share = seen_share;
  over = vec4(over.rgb * share, share);
  layer = vec4(layer.rgb * share, layer.a);
  lit = vec4(0.0);
}
#endif

#if defined(fs_blend) || defined(fs_blend_hdr) || defined(fs_blend_looks) || defined(fs_blend_hdr_looks)
// Added, subtracted or a quarter added: the pipelines' blends do the sums.
vec3 blended(uint d, vec3 v) {
  const uvec4 texels = seen_texels;
  const vec4 jitter = view.words[V_JITTER];
  const bool console = path_on(OWN_PICTURE, jitter.w > 2.5) ||
                       (console_layer(d) && path_on(EFFECTS_ORIGINAL, jitter.w < -0.5));
  const vec3 whole = rnd(v * WHITE);
  if (texels.z == 4u) return floor(max(whole - 12.0, 0.0) / 4.0) / WHITE;
  if (console) return floor(whole / 32.0) * 8.0 / WHITE;
  return v;
}
#endif
#ifdef fs_blend
void fs_blend() {
  laid_depth();
  take_slopes();
  in_order();
  const uint d = seen_draw;
  const Pixel p = colour_of(d);
  scene = vec4(blended(d, written(d, p, p.c).rgb), 0.0);
}
#endif
#ifdef fs_blend_hdr
void fs_blend_hdr() {
  laid_depth();
  take_slopes();
  in_order();
  const uint d = seen_draw;
  const Pixel p = colour_of(d);
  const vec4 w = written(d, p, p.c);
  const vec3 v = blended(d, w.rgb);
  scene = vec4(v, 0.0);
  lights_of(d, p, vec4(v, w.a), over, layer, lit);
  over = vec4(over.rgb, 0.0);
  lit = vec4(0.0);
}
#endif
#ifdef fs_hold
void fs_hold() {
  laid_depth();
  colour_of(seen_draw);
  scene = vec4(0.0);
}
#endif
#ifdef fs_hold_white
void fs_hold_white() {
  laid_depth();
  in_order();
  colour_of(seen_draw);
  scene = vec4(1.0);
}
#endif
#ifdef fs_hold_hdr
void fs_hold_hdr() {
  laid_depth();
  colour_of(seen_draw);
  scene = vec4(0.0);
  over = vec4(0.0);
  layer = vec4(0.0);
  lit = vec4(0.0);
}
#endif

#if defined(fs_area_mark) || defined(fs_area_mark_stencil)
// A light layer marks each pixel where its write is above black.
void area_marked() {
  laid_depth();
  in_order();
  const uint d = seen_draw;
  if (!(seen_light.y > 0.5)) discard;
  const Pixel p = colour_of(d);
  const vec3 c = floor(p.c);
  if (all(lessThanEqual(c, vec3(0.0)))) discard;
}
#endif
#ifdef fs_area_mark
void fs_area_mark() {
  area_marked();
  one = vec4(1.0);
}
#endif
#ifdef fs_area_mark_stencil
void fs_area_mark_stencil() { area_marked(); }
#endif

#ifdef fs_lay
// The marks laid into the stencil under a draw that reads them.
void fs_lay() {
  if (texelFetch(marks_laid, ivec2(gl_FragCoord.xy), 0).r < 0.5) discard;
}
#endif

#ifdef fs_sky
void fs_sky() {
  scene = sky_colour();
  mark = vec4(1.0, 0.0, 0.0, 0.0);
}
#endif
#ifdef fs_sky_unmarked
void fs_sky_unmarked() { scene = sky_colour(); }
#endif
// The console's drawing order is drawn by its own programs; these leave the picture as it is.
// The order picture: each opaque face's time, kept where it is the latest
// (its depth grows with the time), whichever face stands nearer.
#ifdef fs_order
void fs_order() {
  colour_of(seen_draw);  // leaves out the texels the draw leaves out
  one = vec4(seen_order, 0.0, 0.0, 0.0);
  gl_FragDepth = exp2((seen_order - 1.0) / 4096.0);
}
#endif
#ifdef fs_order_clear
void fs_order_clear() { one = vec4(ORDER_NONE, 0.0, 0.0, 0.0); }
#endif
#endif
