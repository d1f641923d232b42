// The output rule shared by the presenting shaders: IN_LIGHT true writes
// light (linear values), false the values the screen shows (sRGB-encoded).
layout(constant_id = QM_ID_IN_LIGHT) const bool IN_LIGHT = true;

vec3 to_light(vec3 shown) {
  return mix(shown / 12.92, pow((shown + 0.055) / 1.055, vec3(2.4)), greaterThan(shown, vec3(0.04045)));
}

vec3 to_shown(vec3 light) {
  return mix(light * 12.92, 1.055 * pow(light, vec3(1.0 / 2.4)) - 0.055, greaterThan(light, vec3(0.0031308)));
}
