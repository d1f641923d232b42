// The beam's depth ranges: after a beam's depth picture is drawn, the nearest
// and farthest stored depth of every block of BLOCK x BLOCK texels, then of
// every block with its eight neighbours, so that one read tells a place
// whether anything near it on the picture can shadow it. A stored depth is
// the near plane over the distance: larger is nearer.
#version 450
#extension GL_EXT_samplerless_texture_functions : require

const int BLOCK = 16;
const float FARTHEST = 3.0e38;

layout(local_size_x = 8, local_size_y = 8) in;

#ifdef cs_blocks
layout(set = 0, binding = 0) uniform texture2D depth_picture;
layout(set = 0, binding = 1) uniform writeonly image2D blocks;

void cs_blocks() {
  const ivec2 block = ivec2(gl_GlobalInvocationID.xy);
  if (any(greaterThanEqual(block, imageSize(blocks)))) return;
  const ivec2 size = textureSize(depth_picture, 0);
  float nearest = 0.0;
  float farthest = FARTHEST;
  for (int y = 0; y < BLOCK; ++y) {
    for (int x = 0; x < BLOCK; ++x) {
      const ivec2 at = block * BLOCK + ivec2(x, y);
      if (any(greaterThanEqual(at, size))) continue;
      const float d = texelFetch(depth_picture, at, 0).r;
      nearest = max(nearest, d);
      farthest = min(farthest, d);
    }
  }
  imageStore(blocks, block, vec4(nearest, farthest, 0.0, 0.0));
}
#endif

#ifdef cs_ranges
layout(set = 0, binding = 2) uniform texture2D block_ranges;
layout(set = 0, binding = 3) uniform writeonly image2D ranges;

void cs_ranges() {
  const ivec2 block = ivec2(gl_GlobalInvocationID.xy);
  const ivec2 size = imageSize(ranges);
  if (any(greaterThanEqual(block, size))) return;
  float nearest = 0.0;
  float farthest = FARTHEST;
  for (int y = -1; y <= 1; ++y) {
    for (int x = -1; x <= 1; ++x) {
      const vec2 r = texelFetch(block_ranges, clamp(block + ivec2(x, y), ivec2(0), size - 1), 0).rg;
      nearest = max(nearest, r.x);
      farthest = min(farthest, r.y);
    }
  }
  imageStore(ranges, block, vec4(nearest, farthest, 0.0, 0.0));
}
#endif
