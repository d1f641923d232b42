/*
 * Turns the "looks." settings into a base look plus lists of overriding pairs per map code, and
 * works out the look for one map. Look::set is the single place where a key and its text become a
 * field: reading the settings uses it to test pairs, and at() uses it to apply them over a copy of
 * the base. Overrides stay as text until then, so in_game can filter them by key before any is
 * applied.
 */
#include "engine/core/src/looks.hpp"

#include "engine/core/src/log.hpp"
#include "engine/core/src/setting_values.hpp"
#include "engine/core/src/settings.hpp"

namespace engine::looks {

namespace values = engine::setting_values;

namespace {

// A number key: its setting range, and whether the setting is in hundredths.
struct NumberKey {
  std::string_view key;
  // Both bounds are in the units of the setting's text, before any division by 100.
  float low;
  float high;
  bool hundredths;
  float Look::*field;  // none for the optional sky
};

// Hundredths are stored as fractions: "150" for grounding.strength becomes 1.5. The two rows
// marked false keep the number as written.
constexpr NumberKey NUMBER_KEYS[] = {
    {"grounding.sky", 0, 100, true, nullptr},
    {"lighting.beam", 0, 100, true, &Look::beam},
    {"lighting.rim", 0, 100, true, &Look::rim},
    {"shadows.size", 0, 100, true, &Look::shadow_size},
    {"shadows.strength", 0, 100, true, &Look::shadow_strength},
    {"shadows.corve.back", 0, 6, false, &Look::corve_back},
    {"grounding.strength", 0, 300, true, &Look::ground_strength},
    {"grounding.light", 0, 300, true, &Look::ground_light},
    {"grounding.reach", 0.1f, 4, false, &Look::ground_reach},
    {"grounding.characters", 0, 100, true, &Look::ground_characters},
};

struct SwitchKey {
  std::string_view key;
  bool Look::*field;
};

// Keys are compared whole, so "shadows" does not also catch "shadows.beam" or "shadows.show".
constexpr SwitchKey SWITCH_KEYS[] = {
    {"lighting", &Look::lighting},          {"shadows", &Look::shadows},
    {"grounding", &Look::grounding},        {"shadows.beam", &Look::shadow_beam},
    {"grounding.reference", &Look::reference}, {"grounding.show", &Look::ground_show},
    {"shadows.show", &Look::shadow_show},
};

}  // namespace

// The error lists the accepted words, and Look::set passes it on as its own. Case matters: "Soft"
// is refused.
Result<LightWay> light_way_named(std::string_view word) {
  if (word == "today") return LightWay::Today;
  if (word == "soft") return LightWay::Soft;
  if (word == "lamp") return LightWay::Lamp;
  return fail("today, soft or lamp");
}

Result<GroundWay> ground_way_named(std::string_view word) {
  if (word == "original") return GroundWay::Original;
  if (word == "contact") return GroundWay::Contact;
  return fail("original or contact");
}

// Gives the words that light_way_named reads back; a value outside the enumeration falls to
// "lamp".
const char* word_of(LightWay way) {
  switch (way) {
    case LightWay::Today: return "today";
    case LightWay::Soft: return "soft";
    case LightWay::Lamp: return "lamp";
  }
  return "lamp";
}

const char* word_of(GroundWay way) { return way == GroundWay::Contact ? "contact" : "original"; }

const char* name_of(LightWay way) {
  switch (way) {
    case LightWay::Today: return "Today";
    case LightWay::Soft: return "Soft";
    case LightWay::Lamp: return "Lamp";
  }
  return "Lamp";
}

const char* name_of(GroundWay way) { return way == GroundWay::Contact ? "Contact" : "Original"; }

// Each field is assigned only after its value has been accepted, so a failed call leaves the look
// as it was.
Status Look::set(std::string_view key, std::string_view value) {
  for (const auto& k : SWITCH_KEYS) {
    if (k.key != key) continue;
    const auto on = values::on_off(value);
    if (!on) return fail("on or off");
    this->*k.field = *on;
    return {};
  }
  if (key == "shadows.corve") {
    const auto on = values::on_off(value);
    if (!on) return fail("on or off");
    corve_shadow = *on;
    return {};
  }
  for (const auto& k : NUMBER_KEYS) {
    if (k.key != key) continue;
    const auto number = values::finite_f32(values::trim(value));
    if (!number) return fail("a number");
    // Clamped before the division, to match the table's units: "250" for lighting.beam becomes
    // 100, then 1.0. A number out of range is therefore no error.
    float v = values::clamped(*number, k.low, k.high);
    if (k.hundredths) v /= 100.0f;
    if (k.field) {
      this->*k.field = v;
    } else {
      // The sky is optional and cannot be reached through a pointer to a float member, so its row
      // has a null field and lands here.
      sky = v;
    }
    return {};
  }
  if (key == "shadows.system") {
    if (value == "beam") {
      shadow_system = ShadowSystem::Beam;
    } else if (value == "cube") {
      shadow_system = ShadowSystem::Cube;
    } else {
      return fail("beam or cube");
    }
    return {};
  }
  if (key == "shadows.edge") {
    if (value == "contact") {
      shadow_edge = ShadowEdge::Contact;
    } else if (value == "even") {
      shadow_edge = ShadowEdge::Even;
    } else {
      return fail("contact or even");
    }
    return {};
  }
  if (key == "lighting.way") {
    auto way = light_way_named(value);
    if (!way) return std::move(way).take_error();
    light_way = *way;
    return {};
  }
  if (key == "grounding.way") {
    auto way = ground_way_named(value);
    if (!way) return std::move(way).take_error();
    ground_way = *way;
    return {};
  }
  return fail("no such element");
}

// Tells a map's overrides from base keys by shape alone: "map0_s01" passes, "lighting" and "map0"
// do not.
bool is_map_code(std::string_view part) {
  return part.size() >= 3 && part.starts_with("map") && part.find("_s") != std::string_view::npos;
}

Looks Looks::from_settings(const settings::Settings& settings) {
  constexpr std::string_view PREFIX = "looks.";
  Looks looks;
  for (const auto& [whole_key, value] : settings.under(PREFIX)) {
    const std::string_view rest = std::string_view(whole_key).substr(PREFIX.size());
    // Splits at the first dot only, as the key has dots of its own: "map0_s01.lighting.rim" gives
    // the code "map0_s01" and the key "lighting.rim". Without a map code in front, the whole rest
    // is a base key.
    const auto dot = rest.find('.');
    if (dot != std::string_view::npos && is_map_code(rest.substr(0, dot))) {
      const std::string_view code = rest.substr(0, dot);
      const std::string_view key = rest.substr(dot + 1);
      // Tried when read, so a bad pair never reaches the places.
      Look scratch;
      if (auto tried = scratch.set(key, value); !tried) {
        log::line("settings", "looks.{}={}: {}", rest, value, tried.error());
        continue;
      }
      // A plain search keeps one entry per code, in the order first met; at() relies on this when
      // it stops at the first match.
      auto place = looks.places.begin();
      while (place != looks.places.end() && place->first != code) ++place;
      if (place == looks.places.end()) {
        looks.places.emplace_back(std::string(code), Pairs{});
        place = looks.places.end() - 1;
      }
      // A repeated key is appended, not replaced, and the later pair wins when at() applies them
      // in order.
      place->second.emplace_back(std::string(key), value);
      continue;
    }
    // A bad base pair is reported and skipped, and the base keeps its earlier value.
    if (auto set = looks.base.set(rest, value); !set) log::line("settings", "looks.{}={}: {}", rest, value, set.error());
  }
  return looks;
}

// Builds the looks for play from the caller's choices: the lighting and grounding switches come
// from the arguments, not from the base. A grounding without a value means it is off.
Looks Looks::in_game(bool lighting, LightWay light_way, std::optional<GroundWay> grounding) const {
  const auto is_or_under = [](std::string_view key, std::string_view word) {
    // The dot test keeps whole words apart: "lighting.rim" is under "lighting", "lightings" would
    // not be.
    return key == word || (key.size() > word.size() && key.starts_with(word) && key[word.size()] == '.');
  };
  Looks out;
  for (const auto& [code, pairs] : places) {
    Pairs kept;
    for (const auto& pair : pairs) {
      const std::string_view key = pair.first;
      // A map's own "lighting" or "lighting.way" pair is kept too, so at() can still override the
      // caller's choice on that map.
      const bool light_pair = lighting && is_or_under(key, "lighting");
      const bool ground_pair = grounding && is_or_under(key, "grounding") && key != "grounding.show" &&
                               key != "grounding.reference";
      if (light_pair || ground_pair) kept.push_back(pair);
    }
    if (!kept.empty()) out.places.emplace_back(code, std::move(kept));
  }
  // Starts from a default Look, so shadow settings and fields not copied below keep their defaults
  // whatever the base says.
  Look& b = out.base;
  b.sky = grounding ? base.sky : std::nullopt;
  b.beam = lighting ? base.beam : 0.0f;
  b.rim = lighting ? base.rim : 0.0f;
  if (grounding) {
    b.ground_strength = base.ground_strength;
    b.ground_light = base.ground_light;
    b.ground_reach = base.ground_reach;
    b.ground_characters = base.ground_characters;
  }
  b.lighting = lighting;
  b.grounding = grounding.has_value();
  b.ground_way = grounding.value_or(GroundWay::Original);
  // With lighting off the way asked for is ignored.
  b.light_way = lighting ? light_way : LightWay::Lamp;
  return out;
}

// A code without overrides gets the base unchanged.
Look Looks::at(std::string_view map_code) const {
  Look look = base;
  for (const auto& [code, pairs] : places) {
    if (code != map_code) continue;
    // The status is dropped because from_settings has already tried its pairs; a pair that fails
    // here changes nothing.
    for (const auto& [key, value] : pairs) (void)look.set(key, value);
    break;
  }
  return look;
}

}  // namespace engine::looks
