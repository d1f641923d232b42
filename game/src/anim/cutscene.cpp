/*
 * Samples a scene track at a given time by blending two neighbouring keyframes. Both public
 * functions take the same path: keys_at asks between for two indexes and a fraction, between
 * corrects them for shot ends and holds, and value, angle and placed turn the pair into a result.
 * Nothing is kept between calls.
 */
#include "game/src/anim/cutscene.hpp"

#include <algorithm>
#include <optional>
#include <span>

#include "game/src/maths.hpp"

namespace game::anim::cutscene {

using records::anims::Cutscene;
using records::anims::Hold;

namespace {

// The two keyframe indexes and the fraction (up to 8191 at a shot's end).
struct Between {
  std::size_t from = 0, to = 0;
  std::int32_t fraction = 0;
};

// Maps a frame to a keyframe, given holds sorted by start. Each hold already passed takes its
// length off n, so later starts are compared with the reduced number. With a hold from 10 to 15 on
// keyframe 10, frame 12 gives 10 and frame 20 gives 15.
std::int32_t through_holds(std::span<const Hold> holds, std::int32_t n) {
  for (const auto& h : holds) {
    if (h.start > n) break;
    if (n <= h.end) return h.keyframe;
    n -= h.end - h.start;
  }
  return n;
}

Between between(const Cutscene& track, std::span<const Hold> holds, std::size_t count, std::int32_t time) {
  const std::int32_t i = time >> 12;
  std::int32_t a = time & 0xFFF;
  std::int32_t d = i;
  std::int32_t target = i + 1;
  for (const auto& shot : track.segments) {
    if (std::int32_t{shot.start} + shot.frames != i + 1) continue;
    // A shot's last frame goes on with its last two keyframes rather than
    // blending into the next shot.
    target = i;
    if (shot.frames >= 2) {
      d = i - 1;
      // For a shot of frames 0 to 29, time 29.5 gives keyframes 28 and 29 with fraction 6144,
      // which is one and a half steps on from 28.
      a += 4096;
    } else {
      // A one-frame shot has no earlier keyframe of its own, so it stands still on its single one.
      a = 0;
    }
    break;
  }
  const auto last = static_cast<std::int32_t>(count) - 1;
  // Clamping needs at least one keyframe; keys_at turns empty tracks away before this.
  const auto index = [&](std::int32_t n) { return static_cast<std::size_t>(std::clamp(through_holds(holds, n), 0, last)); };
  return {index(d), index(target), a};
}

std::int32_t value(std::int32_t from, std::int32_t to, std::int32_t a) {
  return maths::wrap16(from + (((to - from) * a) >> 12));
}

std::int16_t angle(std::int32_t from, std::int32_t to, std::int32_t a) {
  // Wrapping the difference makes the blend take the short way round: from 4000 to 100 is +196,
  // not -3900.
  const std::int32_t d = maths::wrap_angle(to - from);
  return static_cast<std::int16_t>(maths::wrap_angle(from + ((a * d) >> 12)));
}

std::int32_t placed(std::int32_t origin, std::int32_t v) { return maths::mul(maths::add(origin, v), 16); }

// The two keyframes a time falls between; nothing for a track without keyframes.
template <typename Key>
struct KeyPair {
  const Key* from = nullptr;
  const Key* to = nullptr;
  std::int32_t fraction = 0;
};

template <typename Key>
std::optional<KeyPair<Key>> keys_at(const Cutscene& track, std::span<const Hold> holds, const std::vector<Key>& keys,
                                    std::int32_t time) {
  if (keys.empty()) return std::nullopt;
  const Between b = between(track, holds, keys.size(), time);
  return KeyPair<Key>{&keys[b.from], &keys[b.to], b.fraction};
}

}  // namespace

CameraAt camera_at(const Cutscene& track, std::int32_t time) {
  CameraAt at;
  const auto p = keys_at(track, track.holds, track.camera.keyframes, time);
  for (int j = 0; j < 3; ++j) {
    if (!p) {
      at.position[j] = at.look_at[j] = placed(track.origin[j], 0);
      continue;
    }
    at.position[j] = placed(track.origin[j], value(p->from->position[j], p->to->position[j], p->fraction));
    at.look_at[j] = placed(track.origin[j], value(p->from->look_at[j], p->to->look_at[j], p->fraction));
  }
  if (p) {
    at.projection = value(p->from->projection, p->to->projection, p->fraction);
    at.angle = angle(p->from->unused_angle, p->to->unused_angle, p->fraction);
  }
  return at;
}

CharacterAt character_at(const Cutscene& track, const records::anims::CharacterTrack& character, std::int32_t time) {
  CharacterAt at;
  // The shot ends come from the shared track but the holds from the character, so one character
  // can pause while others go on.
  const auto p = keys_at(track, character.holds, character.keyframes, time);
  for (int j = 0; j < 3; ++j) {
    if (!p) {
      at.position[j] = placed(track.origin[j], 0);
      continue;
    }
    at.position[j] = placed(track.origin[j], value(p->from->position[j], p->to->position[j], p->fraction));
    at.rotation[j] = angle(p->from->rotation[j], p->to->rotation[j], p->fraction);
  }
  return at;
}

}  // namespace game::anim::cutscene
