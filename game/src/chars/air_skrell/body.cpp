/*
 * Animates a character and derives its collision shape from the resulting pose. step() places the
 * root bone, settles the status, advances the animation and then adds the head turn, while
 * place_points() converts bone-local points to map coordinates that fit_shape() measures. Bones
 * are looked up by character kind, not by slot, so characters of one kind pose the same skeleton,
 * and work on one slot's bones has to finish before the next slot is placed. The point list in
 * world.chars is shared scratch space in the same way. Animation time is a keyframe number times
 * 4096.
 */
#include <limits>

#include "game/src/anim/playback.hpp"
#include "game/src/chars/air_skrell/common.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/chars/queries.hpp"

namespace game::chars::air_skrell {

using namespace detail;

namespace {

using anim::playback::StatusRow;

// The status row of the "air_skrell" table; none when the map, the table
// or the row is missing (a flags value of 2 says no row).
const StatusRow* row_of(const world::World& w, std::int32_t status) {
  const auto table = queries::anim_table(w, "air_skrell");
  if (!table || *table >= w.chars.map_anims.size() || status < 0) return nullptr;
  const auto& rows = w.chars.map_anims[*table];
  if (static_cast<std::size_t>(status) >= rows.size()) return nullptr;
  const StatusRow& r = rows[static_cast<std::size_t>(status)];
  return r.variable == 2 ? nullptr : &r;
}

// M·R in place, products clamped to 16 bits.
void turn_by(anim::bones::Bone& b, const maths::Matrix& r) {
  // Built aside, because every product still reads the unturned rotation.
  maths::Matrix m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = anim::bones::clamped_product(b.rotation, r, i, j);
  b.rotation = m;
}

// A turn about the axis halfway between y and z, with 181 / 256 standing for 1 / sqrt(2). Angle 0
// gives the identity; a quarter turn gives c = 0, s = 2896 and g = q = 2048. Mirroring negates s,
// which turns the opposite way.
maths::Matrix diagonal_turn(const world::World& w, std::int32_t angle, bool mirrored) {
  const std::int32_t c = detail::cos(w, angle);
  std::int32_t s = (detail::sin(w, angle) * 181) >> 8;
  if (mirrored) s = -s;
  const std::int32_t g = c / 2 + 2048, q = 2048 - c / 2;
  return {{{c, -s, s}, {s, g, q}, {-s, q, g}}};
}

}  // namespace

// A missing row yields 0, which callers cannot tell from a row that starts at keyframe 0.
std::int16_t start_keyframe(const world::World& world, std::int32_t status) {
  const StatusRow* r = row_of(world, status);
  return r ? r->start_keyframe : 0;
}

}  // namespace game::chars::air_skrell

namespace game::chars::air_skrell::body {

using namespace detail;

// Empty for a bad slot or a missing row. The flag tells whether play() asks variable_speed() for
// the rate instead of using the row's duration.
std::optional<Info> info(const world::World& world, std::size_t slot) {
  if (slot >= world.chars.slots.size()) return std::nullopt;
  const StatusRow* r = row_of(world, world.chars.slots[slot].anim.status);
  if (!r) return std::nullopt;
  return Info{(r->variable & 1) != 0, r->duration};
}

// Only the first entry for the current status counts. A speed of 1 there selects the fixed rates
// below; another value, or no entry at all, leaves the rate to anim_speed().
std::int32_t variable_speed(const world::World& world, std::size_t slot) {
  if (slot >= world.chars.slots.size()) return 0;
  const Character& c = world.chars.slots[slot];
  if (const auto* record = world.data->map(world.map.name)) {
    for (const auto& e : record->anim_speeds) {
      if (e.character != "air_skrell" || e.entry != c.anim.status) continue;
      if (e.speed != 1) break;
      const bool held = c.control_state == 1;
      switch (c.anim.status) {
        case 30: return held ? 30 << 12 : 72 << 12;
        case 31: return held ? 20 << 12 : 18 << 12;
        case 34: return held ? 60 << 12 : 40 << 12;
        case 38: return held ? 30 << 12 : 24 << 12;
        case 47: return held ? 15 << 12 : 30 << 12;
        case 48: return held ? 30 << 12 : 72 << 12;
        case 49: return held ? 30 << 12 : 40 << 12;
        default: return 10 << 12;
      }
    }
  }
  return anim_speed(world, slot);
}

// The rate is in keyframes times 4096 per 4096 of delta time, and a negative one plays backward.
// Control state 1 changes the rate for statuses 35 and 39.
std::int32_t anim_speed(const world::World& world, std::size_t slot) {
  if (slot >= world.chars.slots.size()) return 0;
  auto& w = const_cast<world::World&>(world);  // the ground cache only
  const Character& c = world.chars.slots[slot];
  const bool held = c.control_state == 1;
  const std::uint8_t s = c.anim.status;
  switch (s) {
    case 19: case 21: case 23: case 33: {
      const std::int32_t dy = maths::sub(ground_height(w, c.position[0], c.position[2]), c.position[1]);
      if (dy <= 0) return 20 << 12;
      const std::int32_t key = s == 19 ? 171 : s == 21 ? 189 : s == 23 ? 215 : 333;
      // Spreads the keyframes still to play over the height still to fall, so that the key is
      // reached together with the floor. With 10 keyframes and 8192 of height to go, left is
      // 20480, and a fall speed of 4096 then gives 20480, or 5 keyframes.
      const std::int32_t left = maths::mul(maths::sub(key << 12, c.anim.time), 4096) / dy;
      const std::int32_t v = maths::q12_32(c.fall_speed, left);
      return std::clamp(v, 1228, 0x1E000);
    }
    case 27: case 29: case 47: case 51: {
      const std::int64_t a = 40 * std::int64_t{c.move_speed};
      const std::int64_t t = 180 * std::int64_t{c.extras.get<Fields>() ? c.extras.get<Fields>()->turn_speed[1] : 0};
      if (a == 0 && t == 0) return 0;
      // The stronger of moving and turning sets both pace and sign. A move speed of 1000 alone
      // gives 40000, which is raised to 81920, so only a complete standstill returns 0, and step()
      // relies on that.
      const std::int64_t v = std::llabs(a) > std::llabs(t) ? a : t;
      if (std::llabs(v) < (20 << 12)) return v < 0 ? -(20 << 12) : 20 << 12;
      return s32(v);
    }
    case 35:
      if (held) {
        // Rising, which is a negative fall speed, quickens the animation, as does a move speed
        // away from 16384. At exactly that move speed, a fall speed of -4096 gives 81920 + 6144 =
        // 88064.
        return s32((20 << 12) - (std::int64_t{c.fall_speed} * 3) / 2 +
                   (std::llabs(std::int64_t{c.move_speed} - (4 << 12)) * 3) / 2);
      }
      return 40 << 12;
    case 39: return held ? s32((20 << 12) - 2 * std::int64_t{c.fall_speed}) : 24 << 12;
    // Freezes status 53 on keyframe 96 once health has run out.
    case 53: return c.anim.keyframe == 96 && c.health < 1 ? 0 : 5 << 12;
    default: return 10 << 12;
  }
}

// Advances the status by its playback mode: 1 loops, 0 runs once and then takes the link status,
// and other values blend between two keyframes. While locked the step is 0 and a pose is written
// only if the visible bit is set.
void play(world::World& world, std::size_t slot, std::int32_t dt) {
  Character& c = slot_of(world, slot);
  const StatusRow* r = row_of(world, c.anim.status);
  if (!r) return;
  const StatusRow row = *r;
  const bool unlocked = c.anim.unlocked == 1;
  std::int32_t speed = row.duration;
  if (row.variable & 1) speed = unlocked ? variable_speed(world, slot) : 0;
  const std::int32_t step = unlocked ? q12(speed, dt) : 0;
  auto* model = models::model_of(world.chars.models, c.kind);
  if (!model) return;
  anim::playback::PoseSource source;
  source.anim = model->anim;
  const bool shows = unlocked || (c.anim.visible & 1);
  const auto pose = [&](std::int32_t n, std::int32_t m, std::int32_t f) {
    if (source.anim) anim::playback::set_pose(source, model->bones, n, m, f);
  };
  auto& a = c.anim;
  const std::int32_t first = row.start_keyframe, last = row.end_keyframe;
  if (row.playback == 1) {
    const std::int64_t lo = std::int64_t{first} << 12, span = (std::int64_t{last} - first + 1) << 12;
    std::int64_t t = std::int64_t{a.time} + step;
    if (span > 0) {
      // The added span folds the negative remainders of backward play. With keys 10 to 13, a time
      // 100 before key 10 becomes 57244, which is key 13 on its way to key 10.
      t = lo + (((t - lo) % span) + span) % span;
    }
    const std::int32_t k = static_cast<std::int32_t>(t >> 12);
    if (shows) pose(k, k == last ? first : k + 1, static_cast<std::int32_t>(t & 0xFFF));
    a.time = static_cast<std::int32_t>(t);
    a.keyframe = s16(k);
    a.alpha = 0;
  } else if (row.playback == 0) {
    if (!unlocked) {
      if (a.visible & 1) pose(a.time >> 12, (a.time >> 12) + 1, a.time & 0xFFF);
      a.keyframe = s16(a.time >> 12);
      a.alpha = 0;
    } else if (step == 0) {
      // A zero rate repeats the pose and skips the end tests below; otherwise an animation
      // standing on its first keyframe would jump to the link status.
      pose(a.time >> 12, (a.time >> 12) + 1, a.time & 0xFFF);
      a.keyframe = s16(a.time >> 12);
      a.alpha = 0;
    } else {
      const std::int64_t t = std::int64_t{a.time} + step;
      if (t >= (std::int64_t{last} << 12)) {
        pose(last, last + 1, 0);
        a.time = last << 12;
        a.keyframe = s16(last);
        a.alpha = 0;
        a.status = row.link_status;
      } else {
        const std::int64_t m = std::max(t, std::int64_t{first} << 12);
        pose(static_cast<std::int32_t>(m >> 12), static_cast<std::int32_t>(m >> 12) + 1,
             static_cast<std::int32_t>(m & 0xFFF));
        a.time = static_cast<std::int32_t>(m);
        a.keyframe = s16(m >> 12);
        a.alpha = 0;
        // Backward play is over at the first keyframe, just as forward play is at the last.
        if (t <= (std::int64_t{first} << 12)) a.status = row.link_status;
      }
    }
  } else {
    // A start of -1 blends from the keyframe the character already has. That is why a.keyframe is
    // left alone until the blend reaches 4096: changing it earlier would shift the starting pose
    // halfway.
    const std::int32_t from = first == -1 ? a.keyframe : first;
    const std::int32_t blend = maths::add(a.alpha, step);
    a.time = (blend > 2047 ? last : from) << 12;
    if (blend >= 4096) {
      a.keyframe = s16(last);
      if (shows) pose(last, last, 0);
      a.alpha = 0;
      a.status = row.link_status;
    } else {
      if (shows) pose(from, last, std::max(blend, 0));
      a.alpha = s16(blend);
    }
  }
}

void place_model(world::World& world, const records::maps::AirSkrellTables& tables, std::size_t slot) {
  Character& c = slot_of(world, slot);
  const Fields& f = fields(world, slot);
  maths::Matrix r{};
  maths::rotation(r, sines(world), {c.rotation[0], c.rotation[1], c.rotation[2]}, 2);
  // Variant 3 takes precedence over the 0x1000 flag. Scaling by column acts along the model's own
  // axes, before the rotation.
  const std::array<std::int32_t, 3>* scale = f.variant == 3             ? &tables.large_scale
                                             : (f.flags & 0x1000) != 0 ? &tables.small_scale
                                                                       : nullptr;
  if (scale) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r[i][j] = q12(r[i][j], (*scale)[j]);
  }
  std::int32_t ox = 0, oz = 0;
  // The model stands 696 behind the character's position along its heading, except while the top
  // shared flag is up, which held() raises.
  if (!(static_cast<std::uint32_t>(shared(world).flags) & 0x80000000u)) {
    ox = (detail::sin(world, c.rotation[1]) * -696) >> 12;
    oz = (detail::cos(world, c.rotation[1]) * -696) >> 12;
  }
  auto* model = models::model_of(world.chars.models, c.kind);
  if (!model) return;
  if (model->bones.list.empty()) model->bones.list.emplace_back();
  auto& root = model->bones.list[0];
  root.rotation = r;
  root.translation = {maths::add(c.position[0], ox) >> 4, c.position[1] >> 4, maths::add(c.position[2], oz) >> 4};
  root.fresh = 0;
}

// Every point is taken to hang on the bone of the first one, so callers must pass runs that share
// a bone. The list grows when needed and is not shortened here, so its size may exceed the points
// just written. Multiplying by 16 undoes the shift by 4 in place_model().
void place_points(world::World& world, std::size_t slot, std::span<const records::maps::BonePoint> points,
                  std::size_t first) {
  if (points.empty()) return;
  auto* model = models::model_of(world.chars.models, slot_of(world, slot).kind);
  const std::int32_t bone = points[0].bone;
  if (!model || bone < 0 || static_cast<std::size_t>(bone) >= model->bones.list.size()) return;
  model->bones.refresh(static_cast<std::size_t>(bone));
  const auto& b = model->bones.list[static_cast<std::size_t>(bone)];
  auto& list = world.chars.air_skrell_points;
  if (list.size() < first + points.size()) list.resize(first + points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::array<std::int64_t, 3> p{points[i].x, points[i].y, points[i].z};
    for (int r = 0; r < 3; ++r) {
      const std::int64_t v = ((b.world_rotation[r][0] * p[0] + b.world_rotation[r][1] * p[1] +
                               b.world_rotation[r][2] * p[2]) >> 12) + b.world_translation[r];
      list[first + i][r] = s32(v * 16);
    }
  }
}

// Held or hurt characters get shape kind 0 from posture row 0. The others get kind 3, measured
// from the posed bones, so the pose has to be in place first.
void fit_shape(world::World& world, const records::maps::AirSkrellTables& tables, std::size_t slot) {
  const auto posture = [&](std::size_t row) {
    return row < tables.resting_shapes.size() ? tables.resting_shapes[row] : records::maps::PostureShape{};
  };
  if (held_or_hurt(world, slot)) {
    Character& c = slot_of(world, slot);
    const auto p = posture(0);
    auto& v = c.shape.values;
    v[1] = p.bottom;
    v[4] = p.radius;
    v[0] = v[2] = v[3] = v[5] = 0;
    c.shape.kind = 0;
  } else {
    const std::uint32_t flags = fields(world, slot).flags;
    // 99 lies past the posture rows and selects an empty one. If several flags are set, the lowest
    // bit wins.
    std::size_t row = 99;
    if (flags & (1u << 17)) row = 4;
    else if (flags & (1u << 18)) row = 1;
    else if (flags & (1u << 19)) row = 2;
    else if (flags & (1u << 20)) row = 3;
    std::size_t count = 0;
    if (tables.bone_points.size() >= 5) {
      const auto& set = tables.bone_points[4].points;
      // Cuts the set into runs of one bone, as place_points() requires; passing i as the start
      // keeps the points in table order.
      for (std::size_t i = 0; i < set.size();) {
        std::size_t j = i + 1;
        while (j < set.size() && set[j].bone == set[i].bone) ++j;
        place_points(world, slot, std::span(set).subspan(i, j - i), i);
        i = j;
      }
      count = std::min(set.size(), world.chars.air_skrell_points.size());
    }
    Character& c = slot_of(world, slot);
    std::uint32_t a = 0;
    std::int32_t b = std::numeric_limits<std::int32_t>::min(), lo = std::numeric_limits<std::int32_t>::max();
    for (std::size_t i = 0; i < count; ++i) {
      const auto& p = world.chars.air_skrell_points[i];
      a = std::max(a, square_sum(std::int64_t{p[0]} - c.position[0], std::int64_t{p[2]} - c.position[2]));
      const std::int32_t dy = maths::sub(p[1], c.position[1]);
      b = std::max(b, dy);
      lo = std::min(lo, dy);
    }
    const std::int32_t middle = s32((std::int64_t{b} + lo) / 2);
    auto& v = c.shape.values;
    v[3] = s16(middle);
    // Pushes each end outward by a quarter of its distance from the middle. Points from -600 to
    // 1000 have their middle at 200 and give -800 and 1200.
    v[2] = s16(std::int64_t{b} + ((std::int64_t{b} - middle) >> 2));
    v[0] = s16(std::int64_t{lo} + ((std::int64_t{lo} - middle) >> 2));
    v[5] = s16(q12_root(a) >> 1);
    c.shape.kind = 3;
    const auto p = row < 5 ? posture(row) : records::maps::PostureShape{};
    v[1] = p.bottom;
    v[4] = p.radius;
  }
  Character& c = slot_of(world, slot);
  const Fields& f = fields(world, slot);
  auto& v = c.shape.values;
  if (f.variant == 3) {
    // Multiplying before dividing keeps the remainder in play: 801 becomes 901, where dividing
    // first would give 900.
    v[1] = s16(std::int32_t{v[1]} * 9 / 8);
    v[5] = s16(std::int32_t{v[5]} * 9 / 8);
  }
  if (f.flags & 0x1000) {
    v[1] = s16(std::int32_t{v[1]} * 7 / 8);
    v[5] = s16(std::int32_t{v[5]} * 7 / 8);
  }
  v[6] = v[7] = v[8] = v[9] = 0;
}

void step(world::World& world, const records::maps::AirSkrellTables& tables, std::size_t slot) {
  place_model(world, tables, slot);
  {
    Character& c = slot_of(world, slot);
    const std::uint8_t s = c.anim.status;
    // Any movement or turning takes statuses 27, 29 and 47 to 50, and a standstill takes 51 to 46.
    // This has to precede play(), which picks its row by status.
    if ((s == 27 || s == 29 || s == 47) && anim_speed(world, slot) != 0) c.anim.status = 50;
    else if (s == 51 && anim_speed(world, slot) == 0) c.anim.status = 46;
  }
  play(world, slot, world.clock.delta_time);
  Character& c = slot_of(world, slot);
  // turn_by() multiplies into the rotation already there. A locked, invisible character gets no
  // new pose from play(), so turning its bones here would add up from call to call.
  if (c.anim.unlocked != 1) return;
  auto* model = models::model_of(world.chars.models, c.kind);
  if (!model) return;
  auto& bones = model->bones.list;
  const std::int32_t h = fields(world, slot).head_turn;
  // The head turn is shared out over four bones: 1000 puts 299 on bone 10, 500 on bone 9 and 199
  // on bones 1 and 2, with bone 2 turned the opposite way. Shorter skeletons skip the bones they
  // lack.
  if (bones.size() > 10) {
    maths::Matrix r{};
    maths::rotation(r, sines(world), {0, (h * 1228) >> 12, 0}, 0);
    turn_by(bones[10], r);
  }
  if (bones.size() > 9) turn_by(bones[9], diagonal_turn(world, h / 2, false));
  const std::int32_t fifth = (h * 819) >> 12;
  if (bones.size() > 1) turn_by(bones[1], diagonal_turn(world, fifth, false));
  if (bones.size() > 2) turn_by(bones[2], diagonal_turn(world, fifth, true));
}

}  // namespace game::chars::air_skrell::body
