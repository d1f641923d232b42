// What the presenting shaders share. The output rule: IN_LIGHT true writes
// light (linear values), false the values the screen shows (sRGB-encoded).
layout(constant_id = QM_ID_IN_LIGHT) const bool IN_LIGHT = true;

vec3 to_light(vec3 shown) {
  return mix(shown / 12.92, pow((shown + 0.055) / 1.055, vec3(2.4)), greaterThan(shown, vec3(0.04045)));
}

vec3 to_shown(vec3 light) {
  return mix(light * 12.92, 1.055 * pow(light, vec3(1.0 / 2.4)) - 0.055, greaterThan(light, vec3(0.0031308)));
}

#ifdef VERTEX
// The corner of two triangles over a rectangle (left, top, width, height in
// pixels) of an output of `size` pixels, y up in clip space.
vec4 over_rect(vec4 rect, vec2 size) {
  const vec2 corners[6] = vec2[6](vec2(0, 0), vec2(1, 0), vec2(0, 1), vec2(0, 1), vec2(1, 0), vec2(1, 1));
  vec2 clip = (rect.xy + corners[gl_VertexIndex] * rect.zw) / size * 2.0 - 1.0;
  return vec4(clip.x, -clip.y, 0.0, 1.0);
}
#endif
