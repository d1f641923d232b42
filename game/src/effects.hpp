#pragma once
// The short-lived world effects: one list of fixed-size effect slots in the
// World (blood, gunfire, glass, slime, acid, fire, steam, running water and
// place lights), the side lists the stepping fills for the drawing, the blood
// anchors, the effect pictures and the step context kept for the drawing;
// the effects' frame (`update`), the slot-taking rule and the map and room
// entry resets. The stepping is game/src/effects/slots, the drawing
// game/src/effects/hand_over, the starters game/src/effects/starters and blood
// game/src/effects/blood.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/src/loads.hpp"
#include "game/src/effects/bolts.hpp"
#include "game/src/effects/ending.hpp"
#include "game/src/effects/particles.hpp"
#include "game/src/maths.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::effects::blood {
// A spill of blood asked of the effects, kept for the step so that callers
// and tests can see what was asked.
struct Spill {
  bool on_character = false;
  std::size_t slot = 0;
  std::array<std::int32_t, 3> at{};
  std::int32_t amount = 0;  // the hit kind
  std::int32_t kind = 0;  // the blood type
  friend bool operator==(const Spill&, const Spill&) = default;
};
}  // namespace game::effects::blood

namespace game::effects::gunfire {
// A muzzle flash, or a motor weapon's running effect, asked of the effects.
struct Shot {
  std::int32_t weapon = 0, tilt = 0, second_tilt = 0, shooter = 0, hand_key = 0;
  friend bool operator==(const Shot&, const Shot&) = default;
};
}  // namespace game::effects::gunfire

namespace game::effects {

// ---- the slot variants ---------------------------------------------------
// Other subsystems call a variant's number plus 2 its "tag".
enum class EffectVariant : std::uint8_t {
  Free = 0,
  BloodStain,
  BloodDrop,
  BloodPool,
  GunfireFlame,
  GunSmoke,
  GlassPiece,
  SlimeDrop,
  StrandHead,
  StrandEnd,
  AcidBlob,
  AcidSplash,
  FireBit,
  SteamPuff,
  WaterRun,
  WaterSplash,
  LightPoints,
  ShimmerLight,
  SwitchGlow,
};
inline constexpr std::uint8_t tag_of(EffectVariant v) { return static_cast<std::uint8_t>(static_cast<std::uint8_t>(v) + 2); }

struct Free {
  friend bool operator==(const Free&, const Free&) = default;
};
struct BloodStain {
  std::uint64_t anchored = 0, anchor = 0;
  std::int32_t x = 0, y = 0, z = 0;
  std::uint32_t look = 0;
  std::int32_t size = 0, picture = 0;
  std::uint32_t bias = 0;
  std::int32_t age = 0;
  friend bool operator==(const BloodStain&, const BloodStain&) = default;
};
struct BloodDrop {
  std::uint64_t phase = 0;  // 0 falling, 1 falling anchored, 2 landed, 3 spreading, 4 fading
  std::uint64_t word = 0;  // the anchor in phases 0 and 1, the time (low 32 bits) from 2 on
  std::int32_t fall_speed = 0, floor_y = 0;
  std::int32_t x = 0, y = 0, z = 0;
  std::int32_t look = 0, size = 0, picture = 0, alpha = 0;
  std::int32_t time() const { return static_cast<std::int32_t>(static_cast<std::uint32_t>(word)); }
  void set_time(std::int32_t t) { word = static_cast<std::uint32_t>(t); }
  friend bool operator==(const BloodDrop&, const BloodDrop&) = default;
};
struct BloodPool {
  std::int64_t owner = -1;
  std::int32_t x = 0, y = 0, z = 0, spread = 0, picture = 0, time = 0, size = 0;
  std::uint8_t flags = 0;  // bits 0-1 the picture cell, bit 2 waiting
  friend bool operator==(const BloodPool&, const BloodPool&) = default;
};
struct GunfireFlame {
  std::int32_t shooter = 0, hand = 0;
  std::uint32_t age = 0;
  std::int32_t x = 0, y = 0, z = 0;
  std::int16_t base_angle = 0;
  std::uint16_t tilt = 0;
  std::int16_t second_tilt = 0;
  std::uint8_t mirror = 0, weapon = 0;
  friend bool operator==(const GunfireFlame&, const GunfireFlame&) = default;
};
struct GunSmoke {
  std::int32_t x = 0, y = 0, z = 0;
  std::uint16_t age_shown = 0, spread_shown = 0, heading = 0, age = 0, spread = 0;
  std::uint8_t weapon = 0, tint = 0;
  friend bool operator==(const GunSmoke&, const GunSmoke&) = default;
};
struct GlassPiece {
  std::int16_t x = 0, y = 0, z = 0, pitch = 0, yaw = 0, speed_x = 0, fall_speed = 0, speed_z = 0;
  std::uint16_t spin = 0;
  std::uint8_t look = 0, state = 0;
  friend bool operator==(const GlassPiece&, const GlassPiece&) = default;
};
struct SlimeDrop {
  std::int32_t x = 0, y = 0, z = 0, fall_speed = 0, speed = 0;
  std::uint16_t heading = 0;
  std::uint8_t size = 0, look = 0, landed = 0;
  friend bool operator==(const SlimeDrop&, const SlimeDrop&) = default;
};
struct StrandHead {
  std::uint64_t partner = 0;
  std::int32_t x = 0, y = 0, z = 0;
  std::uint8_t look = 0, brightness = 0;
  friend bool operator==(const StrandHead&, const StrandHead&) = default;
};
struct StrandEnd {
  std::int32_t x = 0, y = 0, z = 0;
  friend bool operator==(const StrandEnd&, const StrandEnd&) = default;
};
struct AcidBlob {
  std::uint32_t flying = 0;
  std::int32_t last_x = 0, last_y = 0, last_z = 0;
  std::uint16_t last_life = 0, last_size = 0;
  std::int32_t x = 0, y = 0, z = 0;
  std::int16_t heading = 0, pitch = 0;
  std::uint16_t life = 0, size = 0;
  std::uint8_t hit = 0;
  friend bool operator==(const AcidBlob&, const AcidBlob&) = default;
};
struct AcidSplash {
  std::int32_t x = 0, y = 0, z = 0;
  std::uint16_t age = 0, speed = 0;
  std::uint8_t look = 0, on_player = 0;
  friend bool operator==(const AcidSplash&, const AcidSplash&) = default;
};
struct FireBit {
  std::int32_t offset_x = 0, offset_z = 0;
  std::int32_t x = 0, y = 0, z = 0, size = 0, min_size = 0;
  std::array<std::uint8_t, 3> colour{};
  std::uint8_t frame = 255, cell = 0;
  std::int16_t y_offset = 0;
  std::uint16_t progress = 0, timer = 0, heading = 0;
  std::uint8_t kind = 0, turn = 0, drift = 0, reach = 0;
  friend bool operator==(const FireBit&, const FireBit&) = default;
};
struct SteamPuff {
  std::int32_t shown = 0, x = 0, y = 0, z = 0, size = 0;
  std::uint8_t shade = 0;
  std::int32_t offset_x = 0, offset_z = 0, time = 0;
  std::uint16_t y_now = 0;
  std::uint8_t mode = 0, row = 0;
  friend bool operator==(const SteamPuff&, const SteamPuff&) = default;
};
struct WaterRun {
  std::int32_t shown = 0;
  std::array<std::array<std::uint32_t, 2>, 4> texels{};
  std::array<std::array<std::int32_t, 3>, 4> corners{};
  std::uint8_t shade = 0;
  std::int32_t x = 0, z = 0;
  std::int16_t y = 0, speed = 0, travelled = 0, step_speed = 0;
  std::uint8_t point = 0;  // path point × 4 + lane
  friend bool operator==(const WaterRun&, const WaterRun&) = default;
};
struct WaterSplash {
  std::int32_t shown = 0, size = 0, tilt = 0;
  std::uint8_t shade = 0;
  std::int32_t x = 0, z = 0;
  std::int16_t y = 0;
  std::uint16_t time = 0;
  std::uint8_t row = 0, scale = 0, place = 0;
  friend bool operator==(const WaterSplash&, const WaterSplash&) = default;
};
struct LightPoints {
  std::int32_t x = 0, z = 0;
  std::int16_t y = 0;  // scene units, as x and z
  std::uint16_t size = 0, spread = 0;
  std::uint8_t flags = 0;  // bit 0: also the scene flash
  friend bool operator==(const LightPoints&, const LightPoints&) = default;
};
struct ShimmerLight {
  std::int32_t x = 0, z = 0;
  std::int16_t y = 0;
  std::uint16_t size = 0;
  std::uint8_t row = 0, on = 0;
  friend bool operator==(const ShimmerLight&, const ShimmerLight&) = default;
};
struct SwitchGlow {
  std::int32_t x = 0, z = 0;
  std::int16_t y = 0;
  std::uint16_t size = 0;
  friend bool operator==(const SwitchGlow&, const SwitchGlow&) = default;
};

// One slot: the variant's index is its number.
using EffectSlot = std::variant<Free, BloodStain, BloodDrop, BloodPool, GunfireFlame, GunSmoke, GlassPiece, SlimeDrop,
                                StrandHead, StrandEnd, AcidBlob, AcidSplash, FireBit, SteamPuff, WaterRun, WaterSplash,
                                LightPoints, ShimmerLight, SwitchGlow>;
inline EffectVariant variant_of(const EffectSlot& s) { return static_cast<EffectVariant>(s.index()); }
inline bool is_free(const EffectSlot& s) { return s.index() == 0; }
// The one-byte effect type code of the variants that carry one (the flame's
// and the smoke's weapon, the glass piece's look, the fire bit's kind, the
// steam puff's mode); none for the others.
inline std::optional<std::uint8_t> type_code(const EffectSlot& s) {
  if (const auto* v = std::get_if<GunfireFlame>(&s)) return v->weapon;
  if (const auto* v = std::get_if<GunSmoke>(&s)) return v->weapon;
  if (const auto* v = std::get_if<GlassPiece>(&s)) return v->look;
  if (const auto* v = std::get_if<FireBit>(&s)) return v->kind;
  if (const auto* v = std::get_if<SteamPuff>(&s)) return v->mode;
  return std::nullopt;
}

// ---- side lists, anchors, pictures, the step context ------------------------

struct DrawValue {
  std::uint32_t set = 0;
  std::uint32_t value = 0;
  friend bool operator==(const DrawValue&, const DrawValue&) = default;
};
struct LightPoint {
  std::int32_t x = 0, y = 0, z = 0;  // scene units
  std::uint16_t size = 0;
  std::uint8_t dim = 0;
  friend bool operator==(const LightPoint&, const LightPoint&) = default;
};
struct GlassPlace {
  std::int32_t x = 0, z = 0;
  std::int16_t size = 0;
  friend bool operator==(const GlassPlace&, const GlassPlace&) = default;
};
struct BloodAnchor {
  std::uint64_t target = 0;  // 1 a character slot, else the player
  std::uint64_t character = 0;
  std::int32_t x = 0, y = 0, z = 0;
  std::uint8_t users = 0;  // bit 0 a stain rides it, bit 1 a falling drop
  friend bool operator==(const BloodAnchor&, const BloodAnchor&) = default;
};
inline constexpr std::size_t ANCHORS = 24;

// An effect picture awaited through the file queue.
struct EffectPicture {
  std::uint64_t asked = 0;
  engine::loads::LoadId load = 0;
  std::uint32_t ticket = 0;
  std::uint8_t ready = 0;
  friend bool operator==(const EffectPicture&, const EffectPicture&) = default;
};
struct AskedPicture {
  std::string name;
  engine::loads::LoadId load = 0;
  std::uint32_t ticket = 0;
  friend bool operator==(const AskedPicture&, const AskedPicture&) = default;
};

struct StepContext {
  std::array<std::array<std::int32_t, 3>, ANCHORS> anchor_deltas{};
  std::array<std::int32_t, 9> matrix{};  // the view matrix by rows, each held to 16 bits
  std::int32_t view_x = 0, view_y = 0, view_z = 0;
  std::int32_t ref_x = 0, ref_y = 0, ref_z = 0;  // scene units, low 8 bits clear
  std::int32_t projection = 0;
  std::int32_t dt = 0;
  std::int32_t gravity = 0;
  std::int32_t camera_x = 0, camera_y = 0, camera_z = 0;  // world units
  std::uint8_t shaped = 0;
  std::uint8_t long_blood = 0;
  friend bool operator==(const StepContext&, const StepContext&) = default;
};

namespace slime {
struct StrandLook {
  std::int32_t near_x = 0, near_y = 0, near_z = 0;
  std::int32_t far_x = 0, far_y = 0, far_z = 0;
  std::uint8_t look = 0, brightness = 0;
  friend bool operator==(const StrandLook&, const StrandLook&) = default;
};
}  // namespace slime

// ---- the place-driven systems' settings -------------------------------------

struct FireSettings {
  std::string name;
  std::int32_t centre_x = 0, centre_z = 0, centre_x_now = 0, centre_z_now = 0;
  std::uint32_t flame_size = 0;
  std::int16_t rise_step = 0;
  std::uint16_t turn_step = 0, narrow_time = 0;
  std::int16_t narrow_depth = 0, narrow_base = 0, progress_step = 0;
  std::uint16_t drift_scale = 0, turn_speed = 0, bits = 0;
  std::int16_t rise = 0, strength = 0, top_y = 0, base_y = 0, span = 0, half_x = 0, half_z = 0, radius = 0;
  std::uint8_t shape = 0, mode = 0, rate = 0, reach = 0, narrow = 0, narrow_share = 0, brightness = 0;
  friend bool operator==(const FireSettings&, const FireSettings&) = default;
};

struct SteamSettings {
  std::int32_t centre_x = 0, centre_z = 0, delay = 0;
  std::int16_t puffs = 0, top_y = 0;
  std::uint16_t base_y = 0;
  std::int16_t spread = 0, rise = 0, thin_rate = 0, thickness = 0, depth_bias = 0;
  std::uint8_t size = 0, square = 0, hold = 0;
  friend bool operator==(const SteamSettings&, const SteamSettings&) = default;
};

namespace water {
struct WaterPoint {
  std::int32_t x = 0, z = 0;
  std::int16_t y = 0;
  std::uint16_t length = 0, angle = 0, width = 0, period = 0;
  std::int16_t scroll_speed = 0;
  std::uint16_t scroll = 0, lane_width = 0, fade = 0;
  std::int16_t speed = 0;
  std::uint8_t falls = 0;
  friend bool operator==(const WaterPoint&, const WaterPoint&) = default;
};
struct CrossVector {
  std::int32_t sin_half = 0, cos_half = 0, sin_fade = 0, cos_fade = 0;
  std::array<std::int16_t, 4> sides{};  // side A x, z, side B x, z
  std::int16_t sin = 0, cos = 0;
  friend bool operator==(const CrossVector&, const CrossVector&) = default;
};
struct SheetQuad {
  std::array<std::array<std::uint32_t, 2>, 4> texels{};
  std::array<std::array<std::int32_t, 3>, 4> corners{};
  std::array<std::uint8_t, 4> shades{};
  std::uint32_t run = 0, index = 0;
  friend bool operator==(const SheetQuad&, const SheetQuad&) = default;
};
struct SplashPlace {
  std::int32_t x = 0, z = 0;
  std::int16_t y = 0;
  std::uint16_t angle = 0;
  std::int16_t radius = 0, height = 0;
  std::uint16_t duration = 0;
  std::int16_t count = 0;
  std::uint8_t shape = 0;
  friend bool operator==(const SplashPlace&, const SplashPlace&) = default;
};
}  // namespace water

struct WaterSettings {
  std::vector<water::WaterPoint> path;
  std::vector<water::CrossVector> cross;
  std::vector<water::SheetQuad> sheet;
  std::vector<water::SplashPlace> splash_places;
  std::int32_t shine = 0;
  std::int32_t surface = 0;
  std::uint32_t wave_counter = 0;
  std::int16_t lanes = 0;
  std::uint8_t flow = 0;
  friend bool operator==(const WaterSettings&, const WaterSettings&) = default;
};

// Bits of the `systems` byte.
inline constexpr std::uint8_t FIRE_RUNS = 1u << 0;
inline constexpr std::uint8_t STEAM_RUNS = 1u << 1;
inline constexpr std::uint8_t WATER_RUNS = 1u << 3;
inline constexpr std::uint8_t PLACE_STEP_RUNS = 1u << 5;

// The weather words: set by map and room entry and place scripts, read and
// written back by every weather step.
struct Weather {
  std::uint8_t snow_map = 0;
  std::uint8_t light_kind = 0;  // also the drawing's colour mode (0-11)
  std::int32_t rain = 0;  // the wet time, 0..135000
  std::int32_t rain_mode = 0;
  std::uint32_t system = 0;  // the weather word
  std::uint32_t second = 0;  // the upper weather bits: word >> 12 over the kept low 4 bits
  std::uint8_t rain_kind = 0;  // the layer value: 1 snow, 2 rain
  std::uint8_t heavy = 0;
  std::uint32_t flags = 0;
  std::int32_t wind_mode = 0;
  std::int32_t speed_bias = 0;  // slows falling snow, 3 a step per unit
  std::uint16_t current_code = 0, target_code = 0;  // a transition runs while they differ
  std::uint8_t selector = 0, selector_copy = 0;  // the snow spawn selector: 1 spawns one flake a frame
  std::uint8_t transition_done = 0;
  std::uint8_t snow_flag = 0, rain_flag = 0;
  friend bool operator==(const Weather&, const Weather&) = default;
};

// The boss lightning (game/src/effects/bolts).
using bolts::Bolts;

// The effects' part of the World.
struct Effects {
  particles::Particles particles;  // snow and rain round the camera
  bool blood_requested = false;
  std::vector<std::pair<std::string, std::uint32_t>> named_pictures;  // every effect picture asked: (name, ticket)
  bool flare_hidden = false;
  std::uint32_t status_word = 0;  // set by the status-screen preparation
  std::uint32_t status_ticks = 0;
  std::uint8_t status_byte = 0;
  std::int32_t flash_level = 0;  // the screen flash, 0 none
  // Blood and gunfire asked since the last effects update, kept for a step to be seen.
  std::vector<blood::Spill> spills;
  std::vector<gunfire::Shot> shots;

  std::array<std::uint8_t, 124> ramp{};  // the per-map byte ramp of the colour levels
  // The arclance chain's look: 0 red, 1 red and green, 2 green, 3 none. The
  // beam's line itself is the player's aim record (`corve::Aim` shot fields).
  std::uint8_t beam_look = 0;
  Weather weather;
  Bolts bolts;
  ending::Ending ending;  // the endings' light shows (game/src/effects/ending)
  std::uint8_t long_lasting = 0;  // the long-lasting effects' byte
  std::uint8_t wind_halving = 0;

  // ---- the slot list ----
  std::vector<EffectSlot> slots;
  std::size_t slot_cursor = 0;
  std::vector<std::uint16_t> drop_order;  // blood drops by age of landing; 0xFFFF none

  // ---- side lists ----
  std::vector<DrawValue> draw_values;
  std::vector<LightPoint> light_points;
  std::vector<SwitchGlow> switch_glows;
  std::vector<slime::StrandLook> strand_looks;
  std::uint32_t strand_stamp = 0;
  std::vector<std::array<std::int32_t, 3>> landing_sounds;
  std::vector<GlassPlace> glass_places;
  std::array<BloodAnchor, ANCHORS> anchors{};

  // ---- pictures ----
  EffectPicture alley, glass, wave_reflection, shine, fire_flakes, water_drops;
  std::vector<AskedPicture> blood_pictures;  // awaited
  std::vector<std::string> blood_arrived;  // names of the blood pictures that arrived whole
  std::vector<AskedPicture> acid_asked;
  std::uint8_t acid_ready = 0;
  std::uint8_t acid_asked_once = 0;

  // ---- the systems ----
  std::uint8_t systems = 0;
  FireSettings fire;
  SteamSettings steam;
  WaterSettings water;

  // ---- step words ----
  std::uint8_t look = 0;  // low two bits both clear: blood is framed with shapes
  std::uint8_t gunfire_flash = 0;  // a flame's first step asks the flash light
  std::uint32_t last_stepped = 0;  // the frame counter when the slots were last stepped
  std::uint32_t scene_flash_frame = 0;  // a light-points slot's flash request: its frame
  bool scene_flash = false;
  std::int16_t slime_stretch = 0;  // stretches a falling slime drop
  std::uint8_t flashlight_switch_off = 0;  // bit 0: the effects' frame turns the flashlight off
  StepContext context;  // kept from the last stepping for the drawing
};

// The index of a free slot, taken by the list's one rule: from the cursor,
// wrapping, the first free; none free appends one. The cursor moves past it.
std::size_t take_effect_slot(world::World& world);
// One glowing point for this step at `at` (world units), in a slot taken by
// that rule: its place in scene units, its size, spread and flags.
void add_light_point(world::World& world, const std::array<std::int32_t, 3>& at, std::uint16_t size,
                     std::uint16_t spread, std::uint8_t flags = 0);

// The effects' frame: pictures taken in, anchors moved, the slots stepped,
// landing sounds played.
void update(world::World& world, engine::loads::Loads& loads);
void update(world::World& world, StepIo& io);

// Map entry: `slot_count` free slots, the cursor at 0, `drops` empty drop
// order entries.
void enter_map(world::World& world, std::size_t slot_count, std::size_t drops);
// Room entry: blood and the room's own effects go; map-wide effects stay.
void enter_room(world::World& world);
// Map entry's picture asks: the previous map's effect pictures go ...
void let_map_pictures_go(world::World& world);
// ... and one is asked by name ("glass", "wave_reflection", "fire_flakes",
// "water_drops", "shine", "flame"); other names are only recorded.
void ask_picture(world::World& world, StepIo& io, std::string_view name);
// Takes the named slot's picture in once its ticket is answered, as the
// effects' frame does: it is whole only when its bytes match its size.
void take_picture(world::World& world, engine::loads::Loads& loads, std::string_view name);
// The blood pictures, asked once by the game loop's first frame.
void ask_blood_pictures(world::World& world, StepIo& io);

// Hands the effects drawn before the characters to the frame: the lighter,
// the weather, the place's own items, the arclance beam.
void hand_over_before_characters(world::World& world, StepIo& io);
void hand_over_before_characters(world::World& world, engine::scene::Frame& frame);

}  // namespace game::effects

namespace game::effects::gunfire {
// A shooter's hand: its bone's world matrix and position (units of 16).
struct Hand {
  maths::Matrix matrix{};
  std::array<std::int32_t, 3> position{};
};
// Shooter 1's hand is on the model of the character kind `hand_key` (none
// without a loaded model); any other shooter's is the player's.
std::optional<Hand> hand(world::World& world, std::int32_t shooter, std::int32_t hand_key);
// A shot of weapon `weapon`: a muzzle flame (tilted by `tilt` and
// `second_tilt`) and smoke puffs in effect slots; a weapon the table does not
// know does nothing. Kept in the step's shots too.
void shot(world::World& world, std::int32_t weapon, std::int32_t tilt, std::int32_t second_tilt, std::int32_t shooter,
          std::int32_t hand_key = 0);
}  // namespace game::effects::gunfire

namespace game::effects::blood {
// Spills blood at a hit: `on_character` names character slot `slot` as the
// bleeding body, else the player; `amount` is the hit kind, `kind` the blood
// type. Kept in the step's spills too.
void spill_on(world::World& world, bool on_character, std::size_t slot, const std::array<std::int32_t, 3>& at,
              std::int32_t amount, std::int32_t kind);
}  // namespace game::effects::blood

namespace game::effects::slots {
// Hands every effect slot to the step's frame.
void hand_over(world::World& world, StepIo& io);
}  // namespace game::effects::slots
