// The corner layout, 44 bytes a corner, as the meshes' vertex buffers hold it.
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 place;
layout(location = 3) in vec4 shade;
layout(location = 4) in uint bone;
layout(location = 5) in uint stack;
// Not built yet: every corner lands on one point, so nothing is drawn.
vec4 nowhere() {
  return vec4(0.0, 0.0, 0.0, 1.0) +
         0.0 * vec4(position + normal, place.x + place.y + shade.x + float(bone) + float(stack));
}
