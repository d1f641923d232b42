// The grounding trace: how open a place on a surface is to nearby shapes
// (contact) and to the sky, by rays spread over the hemisphere of its facing
// and followed through the bounding-volume tree. cs_bake traces the texels of
// one bake's charts into the atlas; cs_reference traces every pixel of a
// picture of world places as a yardstick. The world's up is -y.
#version 450
#extension GL_EXT_samplerless_texture_functions : require
#ifdef COMPUTE

const float WITHIN = 0.9;
const uint ALONG = 16u;
const float ALONG_RISE = 0.05;
const uint CHART_WORDS = 11u;
const float GUTTER = 1.0;
const float SPREAD[4] = float[4](-0.375, -0.125, 0.125, 0.375);
const uint STARTS = 16u;
const float GOLDEN = 2.39996323;
const float FULL_TURN = 6.28318531;
const uint STACK = 64u;
const uint VISITS = 100000u;

layout(set = 0, binding = 0, std430) readonly buffer TreeNodes { uvec4 nodes[]; };
layout(set = 0, binding = 1, std430) readonly buffer TreeTriangles { vec4 triangles[]; };
layout(set = 0, binding = 2, std140) uniform TraceNumbers {
  vec4 reach;  // contact reach, sky reach, first job or row, jobs or rows
  uvec4 size;  // picture width, height, rays a place, way-out switch
} numbers;

struct Hit {
  float t;
  float side;
};

// The nearest triangle a ray meets before `most`, and the side it meets.
Hit nearest(vec3 o, vec3 d, float most) {
  vec3 inverse = vec3(abs(d.x) > 1e-9 ? 1.0 / d.x : 1e30, abs(d.y) > 1e-9 ? 1.0 / d.y : 1e30,
                      abs(d.z) > 1e-9 ? 1.0 / d.z : 1e30);
  uint stack[STACK];
  stack[0] = 0u;
  uint top = 1u;
  uint visits = 0u;
  Hit best = Hit(most, 0.0);
  uint node_count = uint(nodes.length()) / 2u;
  uint triangle_count = uint(triangles.length()) / 3u;
  // The driver ends any one loop after 65,535 rounds: two rounds of 60,000
  // keep the bound of visits without one loop running longer.
  for (uint round_ = 0u; round_ < 2u; ++round_) {
    for (uint step_ = 0u; step_ < 60000u; ++step_) {
      if (top == 0u || visits > VISITS) break;
      top -= 1u;
      uint n = stack[top];
      visits += 1u;
      if (n >= node_count) continue;
      uvec4 lo = nodes[2u * n];
      uvec4 hi = nodes[2u * n + 1u];
      vec3 t0 = (uintBitsToFloat(lo.xyz) - o) * inverse;
      vec3 t1 = (uintBitsToFloat(hi.xyz) - o) * inverse;
      vec3 smaller = min(t0, t1);
      vec3 greater = max(t0, t1);
      float near = max(max(smaller.x, smaller.y), smaller.z);
      float far = min(min(greater.x, greater.y), greater.z);
      if (far < max(near, 0.0) || near > best.t) continue;
      if (hi.w == 0u) {
        // A child is never the root: an inner node naming node 0 is the
        // empty tree's only node.
        if (lo.w != 0u && top + 2u <= STACK) {
          stack[top] = lo.w;
          stack[top + 1u] = lo.w + 1u;
          top += 2u;
        }
        continue;
      }
      uint end = min(lo.w + hi.w, triangle_count);
      for (uint i = lo.w; i < end; ++i) {
        vec4 r0 = triangles[3u * i];
        vec3 e1 = triangles[3u * i + 1u].xyz;
        vec3 e2 = triangles[3u * i + 2u].xyz;
        vec3 p = cross(d, e2);
        float det = dot(e1, p);
        if (abs(det) < 1e-12) continue;
        float k = 1.0 / det;
        vec3 s = o - r0.xyz;
        float u = dot(s, p) * k;
        if (u < 0.0 || u > 1.0) continue;
        vec3 q = cross(s, e1);
        float v = dot(d, q) * k;
        if (v < 0.0 || u + v > 1.0) continue;
        float t = dot(e2, q) * k;
        if (t > 0.0 && t < best.t) {
          best.t = t;
          best.side = r0.w * (det < 0.0 ? -1.0 : 1.0);
        }
      }
    }
  }
  return best;
}

uint mixed(uint i) {
  uint x = i * 747796405u + 2891336453u;
  x = ((x >> ((x >> 28u) + 4u)) ^ x) * 277803737u;
  return (x >> 22u) ^ x;
}

void frame_of(vec3 n, out vec3 a, out vec3 b) {
  vec3 up = abs(n.y) > 0.9 ? vec3(1.0, 0.0, 0.0) : vec3(0.0, 1.0, 0.0);
  a = normalize(cross(up, n));
  b = cross(n, a);
}

// Sums of rays first, first + step, ... (count of them) of a spiral of
// step * count rays: hidden, rising, covered, behind.
vec4 rays_from(vec3 p, vec3 n, uint seed, uint first, uint step_, uint count) {
  vec3 a, b;
  frame_of(n, a, b);
  float turn = float(mixed(seed) & 0xFFFFu) / 65536.0 * FULL_TURN;
  vec3 o = p + n * 0.01;
  float rays = float(step_ * count);
  float contact_reach = numbers.reach.x;
  float sky_reach = numbers.reach.y;
  float most = max(contact_reach, sky_reach);
  vec4 sums = vec4(0.0);
  for (uint j = 0u; j < count; ++j) {
    uint i = first + j * step_;
    float r = sqrt((float(i) + 0.5) / rays);
    float angle = float(i) * GOLDEN + turn;
    vec3 d = normalize(a * (r * cos(angle)) + b * (r * sin(angle)) + n * sqrt(max(1.0 - r * r, 0.0)));
    Hit h = nearest(o, d, most);
    if (h.side < 0.0) sums.w += 1.0;
    if (h.t < contact_reach) {
      float open = 1.0 - h.t / contact_reach;
      sums.x += open * open;
    }
    if (d.y < -0.05) {
      sums.y += 1.0;
      if (h.t < sky_reach) sums.z += 1.0 - h.t / sky_reach;
    }
  }
  return sums;
}

bool closed_in(vec4 sums, float rays) { return sums.w >= WITHIN * rays && sums.x >= WITHIN * rays; }

bool way_out(vec3 p, vec3 n) {
  vec3 a, b;
  frame_of(n, a, b);
  vec3 o = p + n * 0.01;
  for (uint i = 0u; i < ALONG; ++i) {
    float angle = float(i) * FULL_TURN / float(ALONG);
    vec3 d = normalize(a * cos(angle) + b * sin(angle) + n * ALONG_RISE);
    if (!(nearest(o, d, numbers.reach.x).side < 0.0)) return true;
  }
  return false;
}

#ifdef cs_bake
layout(local_size_x = 64) in;
layout(set = 0, binding = 3, std430) readonly buffer Charts { vec4 charts[]; };
layout(set = 0, binding = 4, std430) readonly buffer Jobs { uvec2 jobs[]; };
layout(set = 0, binding = 5, rgba8) uniform writeonly image2DArray atlas;

// The place and facing at shares (u, v) of chart c's inside.
void chart_place(uint c, float u, float v, out vec3 place, out vec3 facing) {
  uint at = c * CHART_WORDS;
  vec3 a = charts[at].xyz, b = charts[at + 1u].xyz, cc = charts[at + 2u].xyz, d = charts[at + 3u].xyz;
  vec4 face = charts[at + 4u];
  vec4 fa = charts[at + 7u];
  vec3 fb = charts[at + 8u].xyz, fc = charts[at + 9u].xyz, fd = charts[at + 10u].xyz;
  u = clamp(u, 0.0, 1.0);
  v = clamp(v, 0.0, 1.0);
  bool quad = face.w > 0.5;
  if (!quad && u + v > 1.0) {
    float s = u + v;
    u /= s;
    v /= s;
  }
  vec3 spread;
  // A triangle stays on its own half even where the division rounds past 1.
  if (!quad || u + v <= 1.0) {
    place = a + u * (b - a) + v * (cc - a);
    spread = fa.xyz + u * (fb - fa.xyz) + v * (fc - fa.xyz);
  } else {
    place = d + (1.0 - u) * (cc - d) + (1.0 - v) * (b - d);
    spread = fd + (1.0 - u) * (fc - fd) + (1.0 - v) * (fb - fd);
  }
  facing = face.xyz;
  if (fa.w > 0.5 && dot(spread, spread) > 1e-12) facing = normalize(spread);
}

void main() {
  uint invocation = gl_GlobalInvocationID.x;
  if (invocation >= uint(numbers.reach.w)) return;
  uvec2 job = jobs[uint(numbers.reach.z) + invocation];
  uint c = job.x;
  uint texel_x = job.y & 0xFFFFu;
  uint texel_y = job.y >> 16u;
  vec4 rect = charts[c * CHART_WORDS + 5u];
  vec4 marks = charts[c * CHART_WORDS + 6u];
  ivec3 at = ivec3(int(rect.x) + int(texel_x), int(rect.y) + int(texel_y), int(marks.x));
  float tx = float(texel_x) + 0.5 - GUTTER;
  float ty = float(texel_y) + 0.5 - GUTTER;
  uint each = max(numbers.size.z / STARTS, 1u);
  vec4 all_sums = vec4(0.0);
  vec4 seen = vec4(0.0);
  uint open = 0u;
  for (uint k = 0u; k < STARTS; ++k) {
    vec3 p, n;
    chart_place(c, (tx + SPREAD[k % 4u]) / rect.z, (ty + SPREAD[k / 4u]) / rect.w, p, n);
    vec4 sums = rays_from(p, n, 0u, k, STARTS, each);
    all_sums += sums;
    if (!closed_in(sums, float(each)) || (numbers.size.w == 1u && way_out(p, n))) {
      seen += sums;
      open += 1u;
    }
  }
  vec4 used = open == 0u ? all_sums : seen;
  float starts = float(open == 0u ? STARTS : open);
  float contact = 1.0 - used.x / (starts * float(each));
  float sky = used.y > 0.0 ? 1.0 - used.z / used.y : 1.0;
  if (marks.y > 0.5) {
    vec3 p, n;
    chart_place(c, tx / rect.z, ty / rect.w, p, n);
    float down = clamp(n.y, 0.0, 1.0);
    sky = 1.0 - (1.0 - sky) * (1.0 - down);
  }
  imageStore(atlas, at, vec4(contact, sky, open == 0u ? 1.0 : 0.0, 1.0));
}
#endif

#ifdef cs_reference
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 6) uniform texture2D places;
layout(set = 0, binding = 7) uniform texture2D facings;
layout(set = 0, binding = 8, rgba16f) uniform writeonly image2D traced;

void main() {
  uint x = gl_GlobalInvocationID.x;
  uint y = gl_GlobalInvocationID.y + uint(numbers.reach.z);
  if (x >= numbers.size.x || y >= numbers.size.y || gl_GlobalInvocationID.y >= uint(numbers.reach.w)) return;
  vec4 place = texelFetch(places, ivec2(x, y), 0);
  if (place.a < 0.5) {
    imageStore(traced, ivec2(x, y), vec4(1.0, 1.0, 0.0, 0.0));
    return;
  }
  vec3 n = normalize(texelFetch(facings, ivec2(x, y), 0).xyz);
  uint rays = numbers.size.z;
  vec4 sums = rays_from(place.xyz, n, x * 7919u + y * 104729u, 0u, 1u, rays);
  float contact = 1.0 - sums.x / float(rays);
  float sky = sums.y > 0.0 ? 1.0 - sums.z / sums.y : 1.0;
  imageStore(traced, ivec2(x, y), vec4(contact, sky, 0.0, 1.0));
}
#endif

#endif
