/*
 * Turns a mix of picture, HDR and looks settings, with a target size and format, into the distinct
 * Prepared records it calls for, and each record into a 64-bit fingerprint. The looks are reduced
 * to a byte and their ways first; then two game picture sizes, their placings and the game-light
 * values are crossed, and equal results are folded together. Nothing is kept between calls, but
 * the overloads without a mode ask fit_mode() each time, so their answer follows it.
 */
#include "engine/gpu/src/renderer/mixes.hpp"

#include <algorithm>
#include <cstddef>

#include "engine/core/src/sip_hash.hpp"

namespace gpu::renderer {

namespace {

using engine::picture::Dots;
using engine::picture::Effects;
using engine::picture::JitterKind;
using engine::picture::Placing;

constexpr std::uint8_t FULL_MODE = 2;
constexpr std::uint8_t SIMPLE_MODE = 1;

// Keeps the order of first meeting and compares whole items with ==, by a linear search meant for
// short lists.
template <typename T>
void add_once(std::vector<T>& list, T item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(std::move(item));
}

// The game-light values of a profile in force: its base look's, then each
// area's, each listed where first met.
std::vector<bool> game_lights(const engine::hdr::ProfileLook& profile) {
  // The base look goes in first, so the list is never empty, and being booleans it holds at most
  // two values.
  std::vector<bool> out{profile.look.game_light};
  for (const auto& [name, pairs] : profile.areas) add_once(out, profile.at(name).game_light);
  return out;
}

// The byte string a fingerprint is taken over. Values go in lowest byte first whatever the host's
// own order: 0x0102 with a count of 2 becomes 02 01. Bytes above the count are dropped, and the
// count must not pass 8, the width of the value.
struct Bytes {
  std::vector<std::byte> bytes;
  void little(std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<std::byte>(value >> (8 * i)));
  }
  void flag(bool b) { bytes.push_back(static_cast<std::byte>(b ? 1 : 0)); }
};

}  // namespace

// The lesser bits are set only under the part they belong to. Two looks that differ just in the
// shadow system while shadows are off therefore give the same byte and can share one entry.
std::uint8_t looks_byte(const engine::looks::Look& look) {
  std::uint8_t byte = 0;
  if (look.lighting) byte |= looks::LIGHTING;
  if (look.shadows) {
    byte |= looks::SHADOWS;
    if (look.shadow_system == engine::looks::ShadowSystem::Beam) byte |= looks::BEAM;
    if (look.shadow_show) byte |= looks::SHOW_SHADOW;
  }
  if (look.grounding) {
    byte |= looks::GROUNDING;
    if (look.reference) byte |= looks::REFERENCE;
    if (look.ground_show) byte |= looks::SHOW_GROUND;
  }
  return byte;
}

std::vector<std::pair<std::uint8_t, Ways>> up_front_looks_of(const engine::looks::Looks& looks, std::uint8_t mode) {
  std::vector<engine::looks::Look> considered{looks.base};
  for (const auto& [code, pairs] : looks.places) considered.push_back(looks.at(code));
  const bool any = std::any_of(considered.begin(), considered.end(),
                               [](const auto& l) { return l.lighting || l.shadows || l.grounding; });
  // With every part off in every look, one plain entry stands for all. If only some looks are
  // plain, they stay in the list with byte 0 beside the others.
  if (!any) return {{0, Ways{Ways::BY_VIEW}}};
  std::vector<std::pair<std::uint8_t, Ways>> out;
  for (const auto& look : considered) {
    // BY_VIEW stays for unlit looks and for all looks in the simple mode; otherwise a lit look
    // starts from no bits and gains those its own settings call for.
    Ways ways{Ways::BY_VIEW};
    if (look.lighting && mode != SIMPLE_MODE) {
      // The lamp's way is the frame's business.
      ways.bits = 0;
      if (std::max(look.beam, look.rim) > 0.0f) ways.bits |= Ways::BEAM_RIM;
      if (look.light_way == engine::looks::LightWay::Soft) ways.bits |= Ways::SOFT_WAY;
    }
    add_once(out, std::pair{looks_byte(look), ways});
  }
  return out;
}

std::vector<std::pair<std::uint8_t, Ways>> up_front_looks_of(const engine::looks::Looks& looks) {
  return up_front_looks_of(looks, fit_mode());
}

std::vector<Prepared> prepared_of(const Mix& mix, const Facts& facts, std::uint32_t width, std::uint32_t height,
                                  TextureFormat format, std::uint8_t mode) {
  const auto& pic = mix.picture;
  const auto& jitter = pic.jitter;

  // 1. HDR in use, and the game-light values of its looks.
  const bool lit = mix.hdr && mix.room > 1.0f && facts.hdr_allowed;
  // mix.hdr is read only when lit, which has already tested it. Unlit, the single false keeps the
  // game-light loop below running once.
  const std::vector<bool> lights = lit ? game_lights(*mix.hdr) : std::vector<bool>{false};

  // 2. The looks.
  const auto looks = up_front_looks_of(mix.looks, mode);

  // 3. The usable size and its 4:3 area.
  const std::uint32_t W = std::max<std::uint32_t>(width, 1);
  const std::uint32_t H = std::max<std::uint32_t>(height, 1);
  // The area and the placing both work from this width, not from W, so they must be given the same
  // L.
  const std::uint32_t L = picture::usable_width(W, H, facts.narrowing);
  const auto area = engine::picture::area_of(L, H);

  // 4. The console's own colours and dither, or the general case.
  const bool console = pic.original_dither && !jitter.on;
  // The console case forces 3, which passes the tests above 0.5 and above 2.5 and none of the
  // negative ones, so it sets OWN_PICTURE and ORIGINAL whatever the effects setting.
  const float e = console ? 3.0f : picture::effects_number(pic.effects);
  // A strength of zero counts as no jitter here, yet the kind and the dots still set their own
  // bits below.
  const bool jittered = jitter.on && jitter.strength > 0;

  std::vector<Prepared> out;
  for (const auto& [gw, gh] : {std::pair<std::uint32_t, std::uint32_t>{320, 224}, {320, 448}}) {
    // 5. The placings to key.
    const Placing placing = pic.placing(L, H, area, gw, gh);
    std::vector<Placing> placings{placing};
    if (placing.placed && pic.clear_maps) {
      // The paper maps drawn at the destination's own pixels.
      Placing own = placing;
      // Only the target size changes. If it already equalled the placed size, both placings lead
      // to equal records and add_once drops the second.
      own.target_width = placing.width;
      own.target_height = placing.height;
      placings.push_back(own);
    }
    const float rows = static_cast<float>(std::max<std::uint32_t>(gh, 1));
    for (const Placing& at : placings) {
      // Target rows per game row: a height of 896 gives 4 for 224 rows and 2 for 448. Below, only
      // whether it is above zero matters.
      const float p = static_cast<float>(at.placed ? at.target_height : area.height) / rows;
      // 6. One set per placing and game-light value.
      Prepared base;
      std::uint16_t paths = 0;
      if (at.placed && pic.resolution.is_times(1)) paths |= Paths::STEADY_3D;
      // Console implies jitter.on is false, so jittered is false too and the bit has to be set
      // outright.
      if (console) {
        paths |= Paths::JITTER;
      } else {
        if (jittered) paths |= Paths::JITTER;
        if (jitter.kind == JitterKind::Fine) paths |= Paths::FINE_JITTER;
        if (jitter.dots == Dots::Pixel) paths |= Paths::DOTS_PIXEL;
        if (pic.smooth) paths |= Paths::SMOOTH;
      }
      // The tests overlap on purpose of range: -2 sets both EFFECTS_FINE and EFFECTS_ORIGINAL, -1
      // only the latter.
      if (e < -1.5f) paths |= Paths::EFFECTS_FINE;
      if (e < -0.5f) paths |= Paths::EFFECTS_ORIGINAL;
      if (e > 0.5f) paths |= Paths::OWN_PICTURE;
      base.paths = Paths{paths};

      std::uint16_t output = 0;
      if (at.placed && at.width > 0) output |= OutputPaths::SCALED;
      if (mix.black_level) output |= OutputPaths::BLACK_LEVEL;
      if (!console) {
        if (pic.smooth) output |= OutputPaths::SMOOTH_BASE;
        if (jitter.dots == Dots::Pixel) output |= OutputPaths::DOTS_PIXEL_2D;
        if (jitter.kind == JitterKind::Fine) output |= OutputPaths::FINE_2D;
      }
      if (e > 2.5f) output |= OutputPaths::ORIGINAL;
      // Exact comparison works because small whole numbers are exact in a float. Here -1 gets both
      // EFFECTS_DOTS and LARGE, -2 only the first.
      if ((e == -2.0f || e == -1.0f) && p > 0.0f) output |= OutputPaths::EFFECTS_DOTS;
      if (e == -1.0f && p > 0.0f) output |= OutputPaths::LARGE;
      base.output = OutputPaths{output};

      base.lit = lit;
      base.hdr_on = lit;
      base.looks = looks;
      base.format = format;
      base.area = console ? pic.effects == Effects::Full
                          : pic.effects == Effects::Dither || (pic.effects == Effects::Full && jittered);
      base.dots = !console && (pic.effects == Effects::Fine || pic.effects == Effects::Large);
      base.stencil = facts.depth_format == TextureFormat::depth32float_stencil8;
      base.jitter_2d = console || jittered;
      // The records of one placing differ in game_light alone.
      for (const bool g : lights) {
        Prepared one = base;
        one.game_light = g;
        // Folds across sizes and placings as well, since out outlives both loops.
        add_once(out, std::move(one));
      }
    }
  }
  return out;
}

std::vector<Prepared> prepared_of(const Mix& mix, const Facts& facts, std::uint32_t width, std::uint32_t height,
                                  TextureFormat format) {
  return prepared_of(mix, facts, width, height, format, fit_mode());
}

std::uint64_t format_number(TextureFormat format) {
  // Written out rather than taken from the enumeration, so that a new or
  // moved format never changes a kept fingerprint.
  switch (format) {
    case TextureFormat::undefined: return 0;
    case TextureFormat::r8unorm: return 1;
    case TextureFormat::r16float: return 2;
    case TextureFormat::r32float: return 3;
    case TextureFormat::r32uint: return 4;
    case TextureFormat::rg16float: return 5;
    case TextureFormat::rg32float: return 6;
    case TextureFormat::rgba8unorm: return 7;
    case TextureFormat::rgba8unorm_srgb: return 8;
    case TextureFormat::bgra8unorm: return 9;
    case TextureFormat::bgra8unorm_srgb: return 10;
    case TextureFormat::rgba16float: return 11;
    case TextureFormat::rgba32float: return 12;
    case TextureFormat::rgba32uint: return 13;
    case TextureFormat::stencil8: return 14;
    case TextureFormat::depth16unorm: return 15;
    case TextureFormat::depth24plus: return 16;
    case TextureFormat::depth24plus_stencil8: return 17;
    case TextureFormat::depth32float: return 18;
    case TextureFormat::depth32float_stencil8: return 19;
  }
  // Reached only by a value outside the list, which then shares 0 with undefined. The switch has
  // no default, so a compiler that warns of unhandled enumerators can point at a new format.
  return 0;
}

// Order and widths are part of the result: moving or widening one field changes every fingerprint.
// A field that tells two records apart must be written here, or they would hash alike.
std::uint64_t fingerprint(const Prepared& p) {
  Bytes b;
  b.little(p.paths.bits, 2);
  b.little(p.output.bits, 2);
  b.flag(p.lit);
  b.flag(p.hdr_on);
  // The count goes before the entries because their number varies. One look makes 29 bytes in all,
  // each further look two more.
  b.little(p.looks.size(), 8);
  for (const auto& [byte, ways] : p.looks) {
    b.little(byte, 1);
    b.little(ways.bits, 1);
  }
  b.little(format_number(p.format), 8);
  b.flag(p.area);
  b.flag(p.dots);
  b.flag(p.stencil);
  b.flag(p.jitter_2d);
  b.flag(p.game_light);
  return engine::sip_hash::hash_1_3(b.bytes);
}

std::vector<std::uint64_t> sets_of(const Mix& mix, const Facts& facts, std::uint32_t width, std::uint32_t height,
                                   TextureFormat format, std::uint8_t mode) {
  std::vector<std::uint64_t> out;
  // Outside the full mode the list is empty, before any record is built.
  if (mode != FULL_MODE) return out;
  for (const auto& prepared : prepared_of(mix, facts, width, height, format, mode)) out.push_back(fingerprint(prepared));
  return out;
}

std::vector<std::uint64_t> sets_of(const Mix& mix, const Facts& facts, std::uint32_t width, std::uint32_t height,
                                   TextureFormat format) {
  return sets_of(mix, facts, width, height, format, fit_mode());
}

}  // namespace gpu::renderer
