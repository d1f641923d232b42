/*
 * Checks how a mix of picture, HDR and look settings is turned into the sets of pipelines to
 * prepare before drawing. prepared_of works out the distinct sets for a mix, a target size, a
 * format and a mode; up_front_looks_of gives the looks they carry, and sets_of reduces each set to
 * a fingerprint. Most tests change one setting at a time on the same Mix, so later expectations in
 * a test rest on the changes made above them.
 */
#include "engine/gpu/src/renderer/mixes.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/log.hpp"
#include "engine/core/src/settings.hpp"
#include "engine/core/src/sip_hash.hpp"

namespace gpu::renderer {
namespace {

using engine::picture::Effects;
using engine::picture::Resolution;
using engine::picture::Steady;

constexpr TextureFormat OUT = TextureFormat::bgra8unorm;
using LooksList = std::vector<std::pair<std::uint8_t, Ways>>;

// The resolution is left for each test to choose, because the expected paths depend on it.
Mix console_mix() {
  Mix m;
  m.names = {"in force"};
  m.picture.original_dither = true;
  m.picture.jitter.on = false;
  m.picture.effects = Effects::Full;
  return m;
}

TEST(PreparedOf, TheConsoleCase) {
  Mix m = console_mix();
  m.picture.resolution = Resolution::times(1);
  m.picture.clear_maps = false;
  const auto sets = prepared_of(m, Facts{}, 1920, 1080, OUT, 2);
  ASSERT_EQ(sets.size(), 1u);  // both console picture sizes placed alike
  for (const auto& p : sets) {
    // JITTER is expected even though console_mix turns jitter.on off.
    EXPECT_EQ(p.paths, Paths{Paths::JITTER | Paths::OWN_PICTURE | Paths::STEADY_3D}) << to_string(p);
    EXPECT_EQ(p.output, OutputPaths{OutputPaths::ORIGINAL | OutputPaths::SCALED | OutputPaths::BLACK_LEVEL});
    EXPECT_TRUE(p.area);
    EXPECT_FALSE(p.dots);
    EXPECT_TRUE(p.jitter_2d);
    EXPECT_FALSE(p.game_light);
    EXPECT_FALSE(p.lit);
    EXPECT_EQ(p.looks, (LooksList{{0, Ways{7}}}));
    EXPECT_EQ(p.format, OUT);
  }
  // At factor 3 only 320 × 224 is placed.
  m.picture.resolution = Resolution::times(3);
  m.black_level = false;
  const auto three = prepared_of(m, Facts{}, 1920, 1080, OUT, 2);
  // The two sizes now differ in SCALED, so they no longer fold into one set; the placed one comes
  // first. STEADY_3D goes with factor 1, and BLACK_LEVEL goes with the setting turned off above.
  ASSERT_EQ(three.size(), 2u);
  EXPECT_EQ(three[0].paths, Paths{Paths::JITTER | Paths::OWN_PICTURE});
  EXPECT_EQ(three[0].output, OutputPaths{OutputPaths::ORIGINAL | OutputPaths::SCALED});
  EXPECT_EQ(three[1].output, OutputPaths{OutputPaths::ORIGINAL});
}

// The bit follows the resolution: set at factor 1 for Off, On and Moving alike, and clear at
// native for the same three.
TEST(PreparedOf, FactorOneSetsSteadyWhateverTheSteadySetting) {
  for (const Steady steady : {Steady::Off, Steady::On, Steady::Moving}) {
    Mix m;
    m.picture.resolution = Resolution::times(1);
    m.picture.steady = steady;
    for (const auto& p : prepared_of(m, Facts{}, 1920, 1080, OUT, 2))
      EXPECT_TRUE(p.paths.bits & Paths::STEADY_3D) << to_string(p);
    m.picture.resolution = Resolution::native();
    for (const auto& p : prepared_of(m, Facts{}, 1920, 1080, OUT, 2))
      EXPECT_FALSE(p.paths.bits & Paths::STEADY_3D) << to_string(p);
  }
}

TEST(PreparedOf, TheDefaultsInTheGeneralCase) {
  Mix m;
  const auto sets = prepared_of(m, Facts{}, 1920, 1080, OUT, 2);
  ASSERT_EQ(sets.size(), 1u);  // native: not placed, both sizes alike
  const Prepared& p = sets[0];
  EXPECT_EQ(p.paths, Paths{Paths::JITTER | Paths::SMOOTH | Paths::EFFECTS_FINE | Paths::EFFECTS_ORIGINAL});
  EXPECT_EQ(p.output, OutputPaths{OutputPaths::BLACK_LEVEL | OutputPaths::SMOOTH_BASE | OutputPaths::EFFECTS_DOTS});
  EXPECT_FALSE(p.area);
  EXPECT_TRUE(p.dots);
  EXPECT_TRUE(p.jitter_2d);
  EXPECT_FALSE(p.stencil);
  // The stencil flag comes from the depth format in Facts, not from the mix.
  Facts stencil;
  stencil.depth_format = TextureFormat::depth32float_stencil8;
  EXPECT_TRUE(prepared_of(m, stencil, 1920, 1080, OUT, 2)[0].stencil);

  // Large takes EFFECTS_FINE out of the paths and adds LARGE to the output. The jitter choices
  // each show twice: Fine as FINE_JITTER and FINE_2D, Pixel as DOTS_PIXEL and DOTS_PIXEL_2D.
  m.picture.effects = Effects::Large;
  m.picture.jitter.kind = engine::picture::JitterKind::Fine;
  m.picture.jitter.dots = engine::picture::Dots::Pixel;
  const Prepared large = prepared_of(m, Facts{}, 1920, 1080, OUT, 2)[0];
  EXPECT_EQ(large.paths, Paths{Paths::JITTER | Paths::FINE_JITTER | Paths::DOTS_PIXEL | Paths::SMOOTH |
                               Paths::EFFECTS_ORIGINAL});
  EXPECT_EQ(large.output, OutputPaths{OutputPaths::BLACK_LEVEL | OutputPaths::SMOOTH_BASE | OutputPaths::DOTS_PIXEL_2D |
                                      OutputPaths::FINE_2D | OutputPaths::EFFECTS_DOTS | OutputPaths::LARGE});
}

TEST(PreparedOf, JitterAtStrengthZero) {
  Mix m;
  m.picture.effects = Effects::Full;
  // Strength zero counts as no jitter at all, even with Full effects: the path bit, the area, the
  // 2D jitter and the dots all go.
  m.picture.jitter.strength = 0;
  for (const auto& p : prepared_of(m, Facts{}, 1920, 1080, OUT, 2)) {
    EXPECT_FALSE(p.paths.bits & Paths::JITTER);
    EXPECT_FALSE(p.area);
    EXPECT_FALSE(p.jitter_2d);
    EXPECT_FALSE(p.dots);
  }
  m.picture.jitter.strength = 1;
  EXPECT_TRUE(prepared_of(m, Facts{}, 1920, 1080, OUT, 2)[0].area);
  // The Dither effects need the area by themselves, so turning the jitter off does not remove it.
  m.picture.effects = Effects::Dither;
  m.picture.jitter.on = false;
  EXPECT_TRUE(prepared_of(m, Facts{}, 1920, 1080, OUT, 2)[0].area);
}

TEST(PreparedOf, ClearMapsSecondPlacingAddsNothingNew) {
  Mix m;
  m.picture.resolution = Resolution::times(2);
  m.picture.clear_maps = true;
  const auto with = prepared_of(m, Facts{}, 1920, 1080, OUT, 2);
  m.picture.clear_maps = false;
  // Sets are compared whole and in order, so clear maps may neither add a set nor move one.
  EXPECT_EQ(prepared_of(m, Facts{}, 1920, 1080, OUT, 2), with);
}

TEST(PreparedOf, GameLightFalseThenTrueWithHdrInUse) {
  engine::settings::Settings s;
  s.set("hdr.lit.game_light", "off");
  // The park override disagrees with the base setting, so both values of game_light must be ready:
  // the base's false first, then true.
  s.set("hdr.lit.park.game_light", "on");
  Mix m;
  m.hdr = engine::hdr::ProfileLook::from_settings(s, "lit");
  m.room = 2.0f;
  Facts facts;
  facts.hdr_allowed = true;
  const auto sets = prepared_of(m, facts, 1920, 1080, OUT, 2);
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_FALSE(sets[0].game_light);
  EXPECT_TRUE(sets[1].game_light);
  EXPECT_TRUE(sets[0].lit && sets[0].hdr_on);
  // Without room above white, or where the renderer allows no HDR, it is off.
  m.room = 1.0f;
  // With HDR out of use the two game_light values no longer make separate sets, and one remains.
  EXPECT_EQ(prepared_of(m, facts, 1920, 1080, OUT, 2).size(), 1u);
  m.room = 2.0f;
  facts.hdr_allowed = false;
  const auto off = prepared_of(m, facts, 1920, 1080, OUT, 2);
  ASSERT_EQ(off.size(), 1u);
  EXPECT_FALSE(off[0].lit);
}

TEST(PreparedOf, TheNarrowingNarrowsTheArea) {
  Mix m;
  m.picture.resolution = Resolution::times(4);
  Facts facts;
  // 4 × 224 = 896 is below the full area's 1080 lines, not below 750.
  EXPECT_EQ(prepared_of(m, facts, 1920, 1080, OUT, 2)[0].output.bits & OutputPaths::SCALED, OutputPaths::SCALED);
  // The 896 lines lie between the two limits, 750 and 1080, so the narrowing alone clears SCALED.
  facts.narrowing = picture::Narrowing{1920, 1080, 1000};
  EXPECT_EQ(prepared_of(m, facts, 1920, 1080, OUT, 2)[0].output.bits & OutputPaths::SCALED, 0);
  // A target of zero size must still yield at least one set.
  EXPECT_FALSE(prepared_of(m, facts, 0, 0, OUT, 2).empty());
}

TEST(UpFrontLooks, ByLookAndMode) {
  engine::looks::Looks looks;
  looks.base.lighting = true;
  looks.base.grounding = true;
  // Lighting (0x01) and grounding (0x04) make the byte 0x05. Mode 2 works out the exact Ways, here
  // 0, while mode 1 gives 7 for the same look; the Soft way with a beam then gives 5 in mode 2.
  EXPECT_EQ(up_front_looks_of(looks, 2), (LooksList{{0x05, Ways{0}}}));
  EXPECT_EQ(up_front_looks_of(looks, 1), (LooksList{{0x05, Ways{7}}}));
  looks.base.light_way = engine::looks::LightWay::Soft;
  looks.base.beam = 0.4f;
  EXPECT_EQ(up_front_looks_of(looks, 2), (LooksList{{0x05, Ways{5}}}));

  engine::looks::Looks none;
  EXPECT_EQ(up_front_looks_of(none, 2), (LooksList{{0, Ways{7}}}));
  // Both places turn on the same grounding, so they share one entry, 0x04, after the base look's
  // 0. Neither has lighting, and both carry Ways 7 even in mode 2.
  none.places = {{"map1_s02", {{"grounding", "on"}}}, {"map1_s03", {{"grounding", "on"}}}};
  EXPECT_EQ(up_front_looks_of(none, 2), (LooksList{{0, Ways{7}}, {0x04, Ways{7}}}));

  engine::looks::Look shadows;
  shadows.shadows = true;
  shadows.shadow_show = true;
  shadows.grounding = true;
  shadows.reference = true;
  shadows.ground_show = true;
  EXPECT_EQ(looks_byte(shadows), 0x02 | 0x40 | 0x20 | 0x04 | 0x08 | 0x10);
  // Choosing the cube clears 0x40 and leaves the other five bits as they were.
  shadows.shadow_system = engine::looks::ShadowSystem::Cube;
  EXPECT_EQ(looks_byte(shadows), 0x02 | 0x20 | 0x04 | 0x08 | 0x10);
}

TEST(SetsOf, FingerprintsInTheFullModeOnly) {
  Mix m = console_mix();
  m.picture.resolution = Resolution::times(1);
  for (const std::uint8_t mode : {0, 1}) EXPECT_TRUE(sets_of(m, Facts{}, 1920, 1080, OUT, mode).empty());
  const auto prints = sets_of(m, Facts{}, 1920, 1080, OUT, 2);
  const auto sets = prepared_of(m, Facts{}, 1920, 1080, OUT, 2);
  ASSERT_EQ(prints.size(), sets.size());
  // Fingerprints stand in the same order as the sets, one for each.
  for (std::size_t i = 0; i < sets.size(); ++i) EXPECT_EQ(prints[i], fingerprint(sets[i]));
  // Another mix with the same sets: its names and the steady setting do not enter.
  Mix same = m;
  same.names = {"another"};
  // The steady setting changes nothing here because the mix is at factor 1, where STEADY_3D is set
  // in any case. The target's format does enter, as the last check shows.
  same.picture.steady = Steady::On;
  EXPECT_EQ(sets_of(same, Facts{}, 1920, 1080, OUT, 2), prints);
  EXPECT_NE(sets_of(m, Facts{}, 1920, 1080, TextureFormat::rgba16float, 2), prints);
}

TEST(SetsOf, FingerprintBytes) {
  // The bytes a set is hashed as are fixed: a change of layout shows here.
  Prepared p;
  p.paths = Paths{0x0102};
  p.output = OutputPaths{0x0304};
  p.looks = {{5, Ways{7}}};
  p.format = TextureFormat::bgra8unorm;
  p.jitter_2d = true;
  std::vector<std::byte> bytes;
  // In order: paths and output as two bytes each, low byte first; lit and hdr_on; the count of
  // looks in eight bytes; the one look as 5, 7; the format's number 9 in eight bytes; then area,
  // dots, stencil, jitter_2d (the 1) and game_light. That is 29 bytes.
  for (const int b : {0x02, 0x01, 0x04, 0x03, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 5, 7, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0})
    bytes.push_back(static_cast<std::byte>(b));
  EXPECT_EQ(fingerprint(p), engine::sip_hash::hash_1_3(bytes));
  // The format's number is part of the hashed bytes, so a changed number would change the
  // fingerprint of each set using that format.
  EXPECT_EQ(format_number(TextureFormat::bgra8unorm), 9u);
  EXPECT_EQ(format_number(TextureFormat::rgba16float), 11u);
}

}  // namespace
}  // namespace gpu::renderer
