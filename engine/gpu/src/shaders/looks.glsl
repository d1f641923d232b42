// The modern looks: the game's light formula worked at each pixel, shadows
// from the depth pictures drawn around or along the light, and the
// grounding's openness. Joined after the scene shader and the face rule:
// their constants, groups 0 to 2 and helpers are this module's too.

// The looks byte, each bit a choice of its own.
layout(constant_id = QM_ID_LIGHTING) const bool LIGHTING = false;
layout(constant_id = QM_ID_SHADOWS) const bool SHADOWS = false;
layout(constant_id = QM_ID_GROUNDING) const bool GROUNDING = false;
layout(constant_id = QM_ID_REFERENCE) const bool REFERENCE = false;
layout(constant_id = QM_ID_SHOW_GROUND) const bool SHOW_GROUND = false;
layout(constant_id = QM_ID_SHOW_SHADOW) const bool SHOW_SHADOW = false;
layout(constant_id = QM_ID_BEAM) const bool BEAM = false;
// The lighting ways; by the looks' numbers unless fixed.
layout(constant_id = QM_ID_SOFT_WAY) const uint SOFT_WAY = PATH_BY_VIEW;
layout(constant_id = QM_ID_LAMP_WAY) const uint LAMP_WAY = PATH_BY_VIEW;
layout(constant_id = QM_ID_BEAM_RIM) const uint BEAM_RIM = PATH_BY_VIEW;
// Whether the beam's casters may cut texels out.
layout(constant_id = QM_ID_BEAM_CUTS) const bool BEAM_CUTS = true;

#if defined(vs_shadow) || defined(fs_shadow) || defined(vs_beam_shadow) || defined(fs_beam_shadow)
#define SHADOW_GROUP
#elif defined(vs_mesh_looks) || defined(LOOKS_DRAW)
#define LOOKS_GROUP
#endif

// The looks numbers' rows.
const uint L_SHADOW = 0u, L_GROUND = 1u, L_COUNTS = 2u, L_SHADOW_FROM = 3u, L_FACES = 4u, L_GROUND_LIGHT = 22u,
           L_LIGHTING = 23u, L_BEAMS = 24u, L_SECOND = 32u, L_SECOND_WAY = 33u;
// The look record's flags.
const uint CASTS = 1u, BY_BONES = 2u, FRONT_ONLY = 4u, BEARER = 8u;
const uint NO_PLACES = 0xFFFFFFFFu;

#if defined(LOOKS_GROUP) || defined(SHADOW_GROUP)
// Group 3, "looks" or "shadow": the frame's looks numbers (544 bytes) and one record per draw.
layout(set = 3, binding = 0) uniform Looks { vec4 words[34]; } looks;
layout(set = 3, binding = 1) readonly buffer LookDraws { uvec4 look_draws[]; };
#endif

// ---- The shadow pictures' corners --------------------------------------------

#if defined(VERTEX) && defined(SHADOW_GROUP)
// The record of the face or beam picture drawn into.
layout(set = 3, binding = 10) uniform ShadowFace { uvec4 words[16]; } shadow_face;

const vec4 OFF_SCREEN = vec4(2.0, 0.0, 0.5, 1.0);

// Whether the draw's face casts: its flags, its texel rule and, for a draw
// that casts by bones or only in front, every corner of the face.
bool face_casts(uint d) {
  const uvec4 look = look_draws[d];
  if ((look.y & CASTS) == 0u || record_u(d, R_TEXELS).y == 6u) return false;
  if ((look.y & (BY_BONES | FRONT_ONLY)) == 0u) return true;
  const uvec4 face = faces[gl_VertexIndex];
  const uint own = record_u(d, R_BONES).y;
  const bool per_corner = record_u(d, R_BONES).z == 1u;
  const vec3 light = looks.words[L_SHADOW_FROM].xyz;
  const vec3 way = view.words[V_LIGHT_WAY].xyz;
  for (uint k = 0u; k < 4u; ++k) {
    const uint c = face[k];
    if (c == NO_CORNER) continue;
    const uint at = c * CORNER_WORDS;
    const uint b = per_corner ? face_corners[at + CORNER_BONE] : own;
    // Bones past 63 have no bit: they never cast.
    if ((look.y & BY_BONES) != 0u && (b >= 64u || ((b < 32u ? (look.z >> b) : (look.w >> (b - 32u))) & 1u) == 0u))
      return false;
    if ((look.y & FRONT_ONLY) != 0u) {
      const vec3 p = vec3(uintBitsToFloat(face_corners[at]), uintBitsToFloat(face_corners[at + 1u]),
                          uintBitsToFloat(face_corners[at + 2u]));
      vec4 r0, r1, r2;
      system_of(d, face_corners[at + CORNER_BONE], r0, r1, r2);
      if (!(dot(moved(r0, r1, r2, vec4(p, 1.0)) - light, way) > 0.05)) return false;
    }
  }
  return true;
}

vec3 world_corner(uint d) {
  vec4 r0, r1, r2;
  system_of(d, bone, r0, r1, r2);
  return moved(r0, r1, r2, vec4(position, 1.0));
}
#endif

#if defined(VERTEX) && defined(vs_shadow)
void vs_shadow() {
  mesh_corner();
  const uint d = uint(gl_InstanceIndex);
  const uint f = shadow_face.words[0].x;
  const vec3 p = world_corner(d) - looks.words[L_SHADOW_FROM].xyz;
  const vec3 right = looks.words[L_FACES + 3u * f].xyz, up = looks.words[L_FACES + 3u * f + 1u].xyz,
             forward = looks.words[L_FACES + 3u * f + 2u].xyz;
  gl_Position = vec4(dot(p, right), dot(p, up), looks.words[L_SHADOW_FROM].w, dot(p, forward));
  if (!face_casts(d)) gl_Position = OFF_SCREEN;
}
#endif

#if defined(VERTEX) && defined(vs_beam_shadow)
void vs_beam_shadow() {
  mesh_corner();
  const uint d = uint(gl_InstanceIndex);
  const uint i = shadow_face.words[0].x;
  const uint row = L_BEAMS + 4u * i;
  const vec4 eye = looks.words[row], ahead = looks.words[row + 1u];
  const vec3 p = world_corner(d) - eye.xyz;
  gl_Position = vec4(dot(p, looks.words[row + 2u].xyz), dot(p, looks.words[row + 3u].xyz), eye.w * ahead.w,
                     dot(p, ahead.xyz) * ahead.w);
  const bool bearer = (look_draws[d].y & BEARER) != 0u;
  if (!face_casts(d) || bearer != (i == 1u)) gl_Position = OFF_SCREEN;
}
#endif

// ---- The looks' corner ------------------------------------------------------

#if defined(VERTEX) && defined(vs_mesh_looks)
layout(set = 3, binding = 2) readonly buffer GroundPlaces { vec4 ground_places[]; };
layout(location = 11) out vec3 looks_world;
layout(location = 12) out vec4 looks_normal;
layout(location = 13) out vec3 looks_shade;
layout(location = 14) out vec2 looks_ground;
layout(location = 15) flat out float looks_ground_layer;

void vs_mesh_looks() {
  mesh_corner();
  const uint d = uint(gl_InstanceIndex);
  vec4 r0, r1, r2;
  system_of(d, bone, r0, r1, r2);
  looks_world = moved(r0, r1, r2, vec4(position, 1.0));
  const vec3 facing = moved(r0, r1, r2, vec4(normal, 0.0));
  const float length_of = length(facing);
  looks_normal = vec4(length_of > 0.0 ? facing / length_of : vec3(0.0), length_of);
  looks_shade = floor(shade.rgb * 255.0 + 0.5);
  const uint first = look_draws[d].x;
  looks_ground = vec2(0.0);
  looks_ground_layer = -1.0;
  if (first != NO_PLACES) {
    const vec4 at = ground_places[first + uint(gl_VertexIndex)];
    looks_ground = at.xy;
    looks_ground_layer = at.z;
  }
}
#endif

// ---- The looked pixel -------------------------------------------------------

#if defined(FRAGMENT) && defined(LOOKS_GROUP)
layout(set = 3, binding = 3) uniform texture2DArray ground_atlas;
layout(set = 3, binding = 4) uniform sampler ground_sampler;
layout(set = 3, binding = 5) uniform textureCube shadow_map;
layout(set = 3, binding = 6) uniform samplerShadow shadow_compare;
layout(set = 3, binding = 7) uniform sampler shadow_plain;
layout(set = 3, binding = 8) readonly buffer Occluders { vec4 occluders[]; };
layout(set = 3, binding = 9) uniform texture2D reference_ground;
layout(set = 3, binding = 11) uniform texture2D beam_map;
layout(set = 3, binding = 12) uniform texture2D beam_ranges;
layout(set = 3, binding = 13) uniform texture2D bearer_map;
layout(set = 3, binding = 14) uniform texture2D bearer_ranges;

layout(location = 11) in vec3 looks_world;
layout(location = 12) in vec4 looks_normal;
layout(location = 13) in vec3 looks_shade;
layout(location = 14) in vec2 looks_ground;
layout(location = 15) flat in float looks_ground_layer;

vec3 held3(vec3 v) { return max(v, vec3(-3.0e38)); }
// A character's fog fade at a view depth, as its corner light takes it.
float fog_fade(float depth) { return fog_on() ? (4096.0 - 16.0 * rnd(fog_entry(depth) * 255.0)) / 4096.0 : 1.0; }

float ambient_128() { return view.words[V_GAME_LIGHT].x * 128.0; }
float brightest_128() { return floor(view.words[V_GAME_LIGHT].y * 128.0); }
vec4 lighting() { return looks.words[L_LIGHTING]; }
bool soft_way() { return path_on(SOFT_WAY, lighting().w < -0.5); }
bool lamp_on() { return path_on(LAMP_WAY, lighting().w > 0.0) && point_light(); }
bool beam_rim_on() { return path_on(BEAM_RIM, max(lighting().x, lighting().y) > 0.0); }
bool second_on() { return lamp_on() && looks.words[L_SECOND].w > 0.0; }

// v held at m, eased over a width k: one parabola between the rising line and the flat hold.
float eased_hold(float v, float m, float k) {
  if (v <= m - k) return v;
  if (v >= m + k) return m;
  const float u = v - (m - k);
  return v - u * u / (4.0 * k);
}

// The reach of a squared offset in the game's 1/256 m, taken whole.
float smooth_reach(float r2) {
  const float depth = min(r2 / 4096.0, 65535.0);
  return depth <= 8.0 ? 131071.0 / 65536.0 : 16.0 / depth;
}
float cue_of(float reach, float strength) { return clamp(16.0 * reach * floor(16.0 * strength), 0.0, 4096.0); }
float term(float x, float y, float cue) { return max((x * y + y * cue / 16.0) / 32.0 - 16.0, 0.0) + min(x / 2.0 + cue / 4.0, 48.0); }

// The game's point shade taken whole, with no flooring; `all_round` leaves
// out the light along the way (x = 0).
float point_smooth(vec3 o, vec3 direction, float strength, float facing, bool all_round) {
  const vec3 p = o * 256.0;
  const float r2 = max(dot(p, p), 1.0);
  const float reach = smooth_reach(r2);
  const float x = all_round ? 0.0 : clamp(reach * strength * dot(direction, p), 0.0, 2047.0);
  const float y = clamp(reach * facing * sqrt(r2), 0.0, 2047.0);
  return term(x, y, cue_of(reach, strength)) / 128.0;
}

// The soft way: the light over the ambient, the beam's middle held at the
// brightest and each place taking its share of that held middle.
float soft_light(vec3 o, float facing, float room) {
  const vec3 direction = view.words[V_LIGHT_WAY].xyz;
  const float strength = view.words[V_GAME_LIGHT].z;
  const float beam = lighting().x;
  const vec3 p = o * 256.0;
  const float r2 = max(dot(p, p), 1.0);
  const float reach = smooth_reach(r2);
  const float far = sqrt(r2);
  const float x = clamp(reach * strength * dot(direction, p), 0.0, 2047.0);
  const float x_middle = clamp(reach * strength * far, 0.0, 2047.0);
  const float y = clamp(reach * facing * far, 0.0, 2047.0);
  const float cue = cue_of(reach, strength);
  const float all_round = term(0.0, y, cue);
  const float around = (1.0 - beam) * all_round;
  const float here = term(x, y, cue) - beam * all_round;
  const float middle = term(x_middle, y, cue) - beam * all_round;
  const float k = 0.5 * room;
  const float held_middle = eased_hold(middle, room, k);
  const float low = eased_hold(around, room, k);
  const float along = middle - around;
  const float left = held_middle - low;
  if (along <= 0.0 || left <= 0.0) return low;
  const float formula = clamp((here - around) / along, 0.0, 1.0);
  const float share = formula * smoothstep(0.0, 0.5, formula);
  const float over = min(along / left, 2.0);
  return low + left * eased_hold(over * share, 1.0, over - 1.0);
}

// The lamp's point shade: its beam narrowed by the lamp's power, the game's
// subtraction of 16 eased over its own room.
float point_lamp(vec3 o, float facing, float along) {
  const vec3 direction = view.words[V_LIGHT_WAY].xyz;
  const float strength = view.words[V_GAME_LIGHT].z;
  const vec3 p = o * 256.0;
  const float r2 = max(dot(p, p), 1.0);
  const float r = sqrt(r2);
  const float reach = smooth_reach(r2);
  const float beam = pow(max(dot(direction, p) / r, 0.0), lighting().w);
  const float x = clamp(along * reach * strength * r * beam, 0.0, 2047.0);
  const float y = clamp(reach * facing * r, 0.0, 2047.0);
  const float cue = cue_of(reach, strength);
  const float faced = (x * y + y * cue / 16.0) / 32.0;
  const float lit = faced < 32.0 ? faced * faced / 64.0 : faced - 16.0;
  return (lit + min(x / 2.0 + cue / 4.0, 48.0)) / 128.0;
}

float lamp_shade(vec3 o, float facing) {
  const float a = ambient_128(), B = brightest_128();
  const float light = (point_lamp(o, facing, 1.0) - lighting().x * point_lamp(o, facing, 0.0)) * 128.0;
  const float over = B - a;
  const float eased = max(clamp(B - 128.0, 0.0, over), lighting().y * over);
  if (eased > 0.0) return a + eased_hold(light, over, eased);
  return min(light + a, B);
}

// The second light's formula at offset `o`.
float second_formula(vec3 o, float facing) {
  return point_smooth(o, looks.words[L_SECOND_WAY].xyz, looks.words[L_SECOND].w, facing, false);
}

// A character's share of a light of strength `strength` from `toward`.
float character_share(vec3 c, vec3 toward, float strength, float fade, vec3 normal) {
  const float around = min(strength / 4.0, 40.0);
  const vec3 t = toward - c;
  const vec3 way = length(t) > 1e-6 ? normalize(t) : vec3(0.0);
  const vec3 row = clamp(way * (strength - around) / 128.0, vec3(-1.4), vec3(1.4));
  return around / 128.0 * fade + 2.0 * max(dot(normal, row), 0.0);
}

float character_lamp(vec3 c, float fade, vec3 normal) {
  const vec3 light = view.words[V_LIGHT_PLACE].xyz;
  const float strength = min(point_lamp(c - light, 1.0, 1.0) * 64.0, brightest_128()) * fade;
  return view.words[V_GAME_LIGHT].x * fade + character_share(c, light, strength, fade, normal);
}

// The pixel shade of a surface, in 128ths.
float pixel_shade(vec3 place, vec3 normal) {
  const float a = ambient_128(), B = brightest_128();
  if (!point_light()) return game_shade(normal, 0.0);
  const vec3 o = place - view.words[V_LIGHT_PLACE].xyz;
  const float d = length(o);
  const float facing = d > 0.0 ? dot(normal, -o) / d : 0.0;
  if (lamp_on()) {
    const float lamp = lamp_shade(o, facing);
    if (!second_on()) return lamp;
    const vec3 o2 = place - looks.words[L_SECOND].xyz;
    const float d2 = length(o2);
    const float second = second_formula(o2, d2 > 0.0 ? dot(normal, -o2) / d2 : 0.0) * 128.0;
    return min(lamp + second, B);
  }
  const vec3 direction = view.words[V_LIGHT_WAY].xyz;
  const float strength = view.words[V_GAME_LIGHT].z;
  const float room = B - a;
  if (soft_way() && room > 0.0) return a + soft_light(o, facing, room);
  if (beam_rim_on()) {
    const float light = (point_smooth(o, direction, strength, facing, false) -
                         lighting().x * point_smooth(o, direction, strength, facing, true)) * 128.0;
    const float over = B - a;
    if (lighting().y > 0.0 && over > 0.0) return a + eased_hold(light, over, lighting().y * over);
    return min(light + a, B);
  }
  return min(held(point_smooth(o, direction, strength, facing, false) * 128.0) + a, B);
}

// The pixel's light of a surface or character (lit, unlit and the light
// over its base), worked at the pixel.
void pixel_light(uint d, out vec3 lit, out vec3 unlit, out float over_base) {
  const uvec4 texels = record_u(d, R_TEXELS);
  const vec3 tint = view.words[V_TINT].rgb;
  const vec3 base = record_f(d, R_COLOUR).rgb * looks_shade;
  const vec3 normal = looks_normal.xyz * looks_normal.w;
  if (texels.w == SURFACE) {
    const float s = pixel_shade(looks_world, normal);
    const float B = brightest_128();
    const float F = min(floor(ambient_128()), point_light() ? B : 255.0);
    lit = base * tint * s / 128.0;
    unlit = base * tint * min(s, F) / 128.0;
    over_base = max(s - F, 0.0);
    if (!fog_on() && soft_way()) {
      lit *= smoothstep(4.0, 8.0, s);
      unlit *= smoothstep(4.0, 8.0, s);
    } else if (!fog_on() && has_light() && s < 8.0) {
      lit = vec3(0.0);
      unlit = vec3(0.0);
    }
    if (lamp_on() && !fog_on() && s < 8.0) {
      const float fade = smoothstep(0.0, 8.0, s);
      lit = base * tint * s / 128.0 * fade;
      unlit = base * tint * min(s, F) / 128.0 * fade;
    }
    const float f = seen_fog.x;
    const float over = min(f + view.words[V_FOG_RULE].z, 1.0) * (fog_on() ? 1.0 : 0.0);
    const float faded = adds_or_takes(texels.z) ? 1.0 - over : 1.0 - f;
    lit *= faded;
    unlit *= faded;
  } else {
    const vec3 c = middle_of(d);
    const float point = point_shade_of(CHARACTER, looks_world, normal, c, looks_normal.w > 0.0);
    float alone;
    float light = character_light(c, view_of(c).z, normal, point, alone);
    if (lamp_on()) {
      const float fade = fog_fade(view_of(c).z);
      light = character_lamp(c, fade, normal);
      if (second_on()) {
        const float strength = min(second_formula(c - looks.words[L_SECOND].xyz, 1.0) * 64.0, brightest_128()) * fade;
        light += character_share(c, looks.words[L_SECOND].xyz, strength, fade, normal);
      }
    }
    lit = base * tint * light;
    unlit = base * tint * min(light, alone);
    over_base = max(light - alone, 0.0) * 128.0;
  }
  lit = clamp(lit, 0.0, 255.0);
  unlit = clamp(unlit, 0.0, 255.0);
}

// ---- Shadows ----------------------------------------------------------------

// The light's share over the base the shadow may take.
float shadow_share(vec3 place, vec3 normal) {
  float share = looks.words[L_SHADOW].y;
  if (floatBitsToUint(looks.words[L_COUNTS].z) != 0u) {
    const vec3 o = place - view.words[V_LIGHT_PLACE].xyz;
    const float d = length(o);
    const float facing = d > 0.0 ? dot(normal, -o) / d : 0.0;
    const vec3 direction = view.words[V_LIGHT_WAY].xyz;
    const float strength = view.words[V_GAME_LIGHT].z;
    const float all = point_shade(o, direction, strength, facing);
    const float around = point_shade(o, vec3(0.0), strength, facing);
    share *= clamp((all - around) / max(all, 0.0001), 0.0, 1.0);
  }
  return share;
}

// A place's side toward `toward`.
vec3 toward_side(vec3 normal, vec3 toward) { return dot(normal, toward) < 0.0 ? -normal : normal; }

// Two ways square to `n`.
void square_to(vec3 n, out vec3 a, out vec3 b) {
  const vec3 up = abs(n.y) > 0.9 ? vec3(1.0, 0.0, 0.0) : vec3(0.0, 1.0, 0.0);
  a = normalize(cross(up, n));
  b = cross(n, a);
}

// How much of the light reaches a place, from the shadow cube.
float shadow_at(vec3 place, vec3 normal) {
  const vec4 s = looks.words[L_SHADOW];
  const vec3 light = looks.words[L_SHADOW_FROM].xyz;
  const float near = looks.words[L_SHADOW_FROM].w;
  vec3 v = place - light;
  const float axis = max(max(abs(v.x), abs(v.y)), abs(v.z));
  const float texel = s.z * axis;
  const vec3 n = length(normal) > 0.0 ? toward_side(normal, -v) : vec3(0.0);
  v += n * (2.0 * texel + 0.004) - normalize(v) * texel;
  const float r = max(max(abs(v.x), abs(v.y)), abs(v.z));
  const vec3 dir = normalize(v);
  vec3 ta, tb;
  square_to(dir, ta, tb);
  const float radius = clamp(s.x / 0.15, 2.0 * s.z, 0.3);
  float casters = 0.0, sum = 0.0;
  for (int i = 0; i < 32; ++i) {
    const float k = sqrt((float(i) + 0.5) / 32.0) * radius;
    const float angle = float(i) * 2.39996323;
    const vec3 tap = dir + (ta * cos(angle) + tb * sin(angle)) * k;
    const float stored = texture(samplerCube(shadow_map, shadow_plain), tap).r;
    if (stored > near / r) {
      casters += 1.0;
      sum += near / stored;
    }
  }
  if (casters == 0.0) return 1.0;
  const float caster = sum / casters;
  const float width = clamp(s.x * (r - caster) / max(caster * r, 0.001), 1.5 * s.z, 0.3);
  float lit = 0.0;
  for (int i = 0; i < 64; ++i) {
    const float k = sqrt((float(i) + 0.5) / 64.0) * width;
    const float angle = float(i) * 2.39996323;
    const vec3 tap = dir + (ta * cos(angle) + tb * sin(angle)) * k;
    lit += texture(samplerCubeShadow(shadow_map, shadow_compare), vec4(tap, near / r));
  }
  return lit / 64.0;
}

// One beam picture's answer: how much of the light reaches the place.
float beam_picture_at(uint i, texture2D map, texture2D ranges, vec3 place, vec3 normal) {
  const uint row = L_BEAMS + 4u * i;
  const vec4 eye = looks.words[row], ahead = looks.words[row + 1u];
  const vec3 right = looks.words[row + 2u].xyz, up = looks.words[row + 3u].xyz;
  const float tangent = ahead.w, side = looks.words[row + 2u].w;
  vec3 p = place - eye.xyz;
  float z = dot(p, ahead.xyz);
  if (z <= 2.0 * eye.w) return 1.0;
  const float texel = 2.0 * z * tangent / side;
  const vec3 n = length(normal) > 0.0 ? toward_side(normal, -p) : vec3(0.0);
  p += n * (texel + 0.002);
  z = dot(p, ahead.xyz);
  const vec2 at = vec2(dot(p, right), dot(p, up)) / (z * tangent);
  const float edge = max(abs(at.x), abs(at.y));
  if (edge > 0.98) return 1.0;
  const vec2 uv = vec2(at.x + 1.0, 1.0 - at.y) * 0.5;
  const ivec2 t = clamp(ivec2(uv * side), ivec2(0), ivec2(int(side) - 1));
  const vec2 range = texelFetch(ranges, t / 16, 0).rg;
  const float fade = smoothstep(0.8, 0.98, edge);
  if (range.x <= 0.0) return 1.0;
  const float own = eye.w / max(z - (texel + 0.003), eye.w);
  // Every caster of the block's range farther than the place: all lit.
  if (range.x <= own) return 1.0;
  const float nearest = eye.w / range.x;
  const float half_size = clamp(looks.words[L_SHADOW].x * (z - nearest) / max(z * nearest, 1e-6) / tangent * side,
                                1.0, 16.0);
  float casters = 0.0, sum = 0.0;
  for (int k = 0; k < 16; ++k) {
    const vec2 o = (vec2(float(k % 4), float(k / 4)) / 1.5 - 1.0) * half_size;
    const ivec2 tap = clamp(t + ivec2(o), ivec2(0), ivec2(int(side) - 1));
    const float stored = texelFetch(map, tap, 0).r;
    if (stored > own) {
      casters += 1.0;
      sum += eye.w / stored;
    }
  }
  if (casters == 0.0) return 1.0;
  if (casters == 16.0 && half_size >= 8.0) return fade;
  const float caster = sum / casters;
  const float width = clamp(looks.words[L_SHADOW].x * (z - caster) / max(caster * z, 0.001) / tangent * side, 1.0, 16.0);
  float lit = 0.0;
  for (int k = 0; k < 8; ++k) {
    const float r = sqrt((float(k) + 0.5) / 8.0) * width;
    const float angle = float(k) * 2.39996323;
    const ivec2 tap = clamp(t + ivec2(vec2(cos(angle), sin(angle)) * r), ivec2(0), ivec2(int(side) - 1));
    lit += texelFetch(map, tap, 0).r > own ? 0.0 : 1.0;
  }
  return mix(lit / 8.0, 1.0, fade);
}

float beam_shadow_at(vec3 place, vec3 normal) {
  float reach = beam_picture_at(0u, beam_map, beam_ranges, place, normal);
  if (looks.words[L_BEAMS + 4u].w > 0.0) reach = min(reach, beam_picture_at(1u, bearer_map, bearer_ranges, place, normal));
  return reach;
}

// ---- Grounding --------------------------------------------------------------

float taken(float open, float strength) { return max(1.0 - strength * (1.0 - open), 0.0); }
// The openness with the light bounced back by what closes it in.
float bounced(float open) {
  if (open >= 1.0) return 1.0;
  const float a = 2.0404 * 0.6 - 0.3324, b = -4.7951 * 0.6 + 0.6417, c = 2.7552 * 0.6 + 0.6903;
  return clamp(max(open, ((a * open + b) * open + c) * open), 0.0, 1.0);
}

// How open a place stays beside the characters near the draw.
float characters_open(uint d, vec3 p, vec3 n) {
  const vec4 g = looks.words[L_GROUND];
  if (!(g.w > 0.0)) return 1.0;
  const float reach = g.y;
  const uint near_bits = look_draws[d].z;
  float open = 1.0;
  uint row = 0u;
  const uint rows = floatBitsToUint(looks.words[L_COUNTS].x);
  for (uint k = 0u; k < 32u && row < rows; ++k) {
    const vec4 centre = occluders[row];
    const uint bones_count = uint(-centre.w);
    const float bound = occluders[row + 1u].x;
    const uint first = row + 2u;
    row = first + bones_count;
    if (((near_bits >> k) & 1u) == 0u || length(p - centre.xyz) - bound > reach) continue;
    for (uint b = first; b < row; ++b) {
      const vec4 sphere = occluders[b];
      const vec3 to = sphere.xyz - p;
      const float dist = length(to);
      const float surface = max(dist - sphere.w, 0.0);
      if (!(surface < reach)) continue;
      const float t = clamp(surface / reach, 0.0, 1.0);
      const float seen_at = max(dist, 1.05 * sphere.w);
      const float sine = sphere.w / seen_at;
      // The sphere's form factor, its part below the horizon cut.
      const float up = dist > 0.0 ? dot(n, to) / dist : 0.0;
      const float hidden = sine * sine * clamp(up * 0.5 + 0.5, 0.0, 1.0);
      open *= 1.0 - g.w * hidden * (1.0 - t) * (1.0 - t);
    }
  }
  return max(open, 0.7);
}

// What the ambient and the light keep of the grounding at the pixel.
vec2 openness(uint d) {
  float contact = 1.0, sky = 1.0;
  if (REFERENCE) {
    const vec4 traced = texelFetch(reference_ground, ivec2(gl_FragCoord.xy), 0);
    if (traced.a > 0.5) {
      contact = traced.r;
      sky = traced.g;
    }
  } else {
    if (looks_ground_layer >= 0.0) {
      const vec4 at = textureLod(sampler2DArray(ground_atlas, ground_sampler), vec3(looks_ground, looks_ground_layer), 0.0);
      contact = at.r;
      sky = at.g;
    }
    contact *= characters_open(d, looks_world, looks_normal.xyz);
  }
  const vec4 g = looks.words[L_GROUND];
  const vec4 gl = looks.words[L_GROUND_LIGHT];
  if (gl.y > 0.5) {
    const float near = bounced(min(contact / 0.98, 1.0));
    const float above = bounced(min((1.0 - g.z * (1.0 - sky)) / 0.98, 1.0));
    return vec2(taken(near, g.x) * above, taken(near, gl.x));
  }
  const float open = bounced(min(contact * (1.0 - g.z * (1.0 - sky)) / 0.98, 1.0));
  return vec2(taken(open, g.x), taken(open, gl.x));
}

// ---- Putting it together ----------------------------------------------------

struct Looked {
  vec3 lit;        // at its precision: what the texel is multiplied by
  vec3 base;
  float over_base;
  float reaches;   // the light that reaches past the shadow
  vec2 kept;       // what the ambient and the light keep of the grounding
  vec3 base_share, light_share;
};

Looked looked_as(uint d, bool as_lit) {
  const uvec4 texels = record_u(d, R_TEXELS);
  const bool world = texels.w == SURFACE || texels.w == CHARACTER;
  const bool bearer = (look_draws[d].y & BEARER) != 0u;
  Looked l;
  vec3 lit = kept(seen_lit), base = kept(seen_base);
  float over = seen_over_base;
  bool per_pixel = false;
  const vec3 unit = looks_normal.w > 0.0 ? looks_normal.xyz : vec3(0.0);
  if (LIGHTING && world && !bearer) {
    pixel_light(d, lit, base, over);
    per_pixel = true;
  } else if (LIGHTING && bearer && texels.w == CHARACTER && record_u(d, R_BONES).z == 1u &&
             float(record_u(d, R_BONES).y) == lighting().z && point_light()) {
    // The part the lamp sits on takes its light only on the side it shines to.
    const float shone = max(dot(unit, view.words[V_LIGHT_WAY].xyz), 0.0);
    lit = min(lit, base) + max(lit - base, 0.0) * shone;
    over *= shone;
  }
  const vec3 normal = looks_normal.w > 0.0 ? looks_normal.xyz : vec3(0.0, -1.0, 0.0);
  l.reaches = 1.0;
  const vec3 light = max(lit - base, 0.0);
  if (SHADOWS && world && !bearer && point_light() && looks.words[L_SHADOW].w > 0.5 && any(greaterThan(light, vec3(0.0)))) {
    float share = shadow_share(looks_world, normal);
    if (!BEAM) {
      l.reaches = 1.0 - share * (1.0 - shadow_at(looks_world, normal));
    } else if (max(max(light.r, light.g), light.b) * share >= 0.5 && !console_layer(d)) {
      share *= 1.0 - seen_fog.x;
      l.reaches = 1.0 - share * (1.0 - beam_shadow_at(looks_world, normal));
    }
  }
  vec2 open = vec2(1.0);
  if (GROUNDING && texels.w == SURFACE && !bearer &&
      (any(greaterThan(base, vec3(0.0))) || (looks.words[L_GROUND_LIGHT].x > 0.0 && any(greaterThan(light, vec3(0.0))))))
    open = openness(d);
  l.kept = open;
  l.base_share = base;
  l.light_share = light * l.reaches;
  const float k = l.reaches * open.y;
  if (GROUNDING && as_lit) {
    const vec3 left = held3(base * open.x);
    if (per_pixel) {
      l.base = fma(base, vec3(open.x), vec3(1.0 / 256.0));
      l.lit = fma(light * l.reaches, vec3(open.y), l.base);
    } else if (smooth_base()) {
      const vec3 under = held3(left - 0.5);
      l.lit = max(fma(light * l.reaches, vec3(open.y), under), 0.0) + 1.0 / 256.0;
      l.base = max(under, 0.0) + 1.0 / 256.0;
    } else {
      l.lit = floor(fma(light * l.reaches, vec3(open.y), left));
      l.base = floor(left);
    }
  } else {
    // Nothing taken: the corner's own light, as the ordinary programs have it.
    const vec3 sum = open.x == 1.0 && k == 1.0 ? max(lit, base) : base * open.x + light * k;
    l.lit = per_pixel ? sum : cut(sum);
    l.base = per_pixel ? base * open.x : cut(base * open.x);
  }
  l.over_base = over * k;
  return l;
}

// The looked pixel's colour; discards what the draw does not draw.
Pixel looked_pixel(uint d, bool as_lit, out Looked l) {
  l = looked_as(d, as_lit);
  return colour_with(d, l.lit, l.base, l.over_base);
}

// The opaque write with the looks' greys laid over.
vec4 shown_grey(uint d, Looked l, vec4 w) {
  const uint lighting_of = record_u(d, R_TEXELS).w;
  if (SHOW_SHADOW && (lighting_of == SURFACE || lighting_of == CHARACTER)) return vec4(vec3(200.0 / 248.0 * l.reaches), w.a);
  if (SHOW_GROUND && lighting_of == SURFACE) {
    const float b = l.base_share.r + l.base_share.g + l.base_share.b;
    const float s = l.light_share.r + l.light_share.g + l.light_share.b;
    const float left = b + s > 0.0 ? (b * l.kept.x + s * l.kept.y) / (b + s) : l.kept.x;
    return vec4(vec3(200.0 / 248.0 * left), w.a);
  }
  return w;
}
#endif

#ifdef fs_opaque_looks
void fs_opaque_looks() {
  laid_depth();
  take_slopes();
  in_order();
  const uint d = seen_draw;
  Looked l;
  const Pixel p = looked_pixel(d, !HDR_LIT, l);
  scene = opaque_colour(d, shown_grey(d, l, written(d, p, p.c)));
  mark = vec4(mark_written(d, p), 0.0, 0.0, 0.0);
}
#endif
#ifdef fs_opaque_looks_unmarked
void fs_opaque_looks_unmarked() {
  laid_depth();
  take_slopes();
  in_order();
  const uint d = seen_draw;
  Looked l;
  const Pixel p = looked_pixel(d, !HDR_LIT, l);
  scene = opaque_colour(d, shown_grey(d, l, written(d, p, p.c)));
}
#endif
#ifdef fs_opaque_hdr_looks
void fs_opaque_hdr_looks() {
  laid_depth();
  take_slopes();
  in_order();
  const uint d = seen_draw;
  Looked l;
  const Pixel p = looked_pixel(d, !HDR_LIT, l);
  const vec4 w = written(d, p, p.c);
  scene = opaque_colour(d, shown_grey(d, l, w));
  mark = vec4(mark_written(d, p), 0.0, 0.0, 0.0);
  lights_of(d, p, w, over, layer, lit);
}
#endif
#ifdef fs_opaque_hdr_looks_unmarked
void fs_opaque_hdr_looks_unmarked() {
  laid_depth();
  take_slopes();
  in_order();
  const uint d = seen_draw;
  Looked l;
  const Pixel p = looked_pixel(d, !HDR_LIT, l);
  const vec4 w = written(d, p, p.c);
  scene = opaque_colour(d, shown_grey(d, l, w));
  lights_of(d, p, w, over, layer, lit);
}
#endif
#ifdef fs_average_looks
void fs_average_looks() {
  laid_depth();
  take_slopes();
  const uint d = seen_draw;
  Looked l;
  const Pixel p = looked_pixel(d, false, l);
  scene = averaged(d, written(d, p, p.c).rgb);
}
#endif
#ifdef fs_average_hdr_looks
void fs_average_hdr_looks() {
  laid_depth();
  take_slopes();
  const uint d = seen_draw;
  Looked l;
  const Pixel p = looked_pixel(d, false, l);
  const vec4 w = written(d, p, p.c);
  scene = averaged(d, w.rgb);
  lights_of(d, p, w, over, layer, lit);
  const float share = record_f(d, R_COLOUR).a;
  over = vec4(over.rgb * share, share);
  layer = vec4(layer.rgb * share, layer.a);
  lit = vec4(0.0);
}
#endif
#ifdef fs_blend_looks
void fs_blend_looks() {
  laid_depth();
  take_slopes();
  in_order();
  const uint d = seen_draw;
  Looked l;
  const Pixel p = looked_pixel(d, false, l);
  scene = vec4(blended(d, written(d, p, p.c).rgb), 0.0);
}
#endif
#ifdef fs_blend_hdr_looks
void fs_blend_hdr_looks() {
  laid_depth();
  take_slopes();
  in_order();
  const uint d = seen_draw;
  Looked l;
  const Pixel p = looked_pixel(d, false, l);
  const vec4 w = written(d, p, p.c);
  const vec3 v = blended(d, w.rgb);
  scene = vec4(v, 0.0);
  lights_of(d, p, vec4(v, w.a), over, layer, lit);
  over = vec4(over.rgb, 0.0);
  lit = vec4(0.0);
}
#endif
#ifdef fs_hold_looks
void fs_hold_looks() {
  laid_depth();
  colour_of(seen_draw);
  scene = vec4(0.0);
}
#endif
#ifdef fs_hold_white_looks
void fs_hold_white_looks() {
  laid_depth();
  in_order();
  colour_of(seen_draw);
  scene = vec4(1.0);
}
#endif
#ifdef fs_hold_hdr_looks
void fs_hold_hdr_looks() {
  laid_depth();
  colour_of(seen_draw);
  scene = vec4(0.0);
  over = vec4(0.0);
  layer = vec4(0.0);
  lit = vec4(0.0);
}
#endif
// The reference places: each opaque surface's world place (a 1 where the
// grounding darkens it) and its facing, for the trace.
#ifdef fs_ground_places
void fs_ground_places() {
  laid_depth();
  const uint d = seen_draw;
  const uint w = record_u(d, R_TEXELS).w;
  const float limit = view.words[V_FOG_RULE].w;
  if (limit > 0.0 && seen_depth > limit && (w == SURFACE || w == LIT_ITEM || w == FLAT)) discard;
  scene = vec4(looks_world, w == SURFACE ? 1.0 : 0.0);
  mark = vec4(looks_normal.w > 0.0 ? looks_normal.xyz : vec3(0.0, -1.0, 0.0), 0.0);
}
#endif
// Cut-out texels cast no shadow.
#ifdef fs_shadow
void fs_shadow() { colour_of(seen_draw); }
#endif
#ifdef fs_beam_shadow
void fs_beam_shadow() {
  if (BEAM_CUTS) colour_of(seen_draw);
}
#endif
