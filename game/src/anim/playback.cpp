/*
 * Poses bones from keyframe byte streams and moves an animation state along its status row.
 * init_bones supplies the parents and starting transforms, which set_pose leaves alone where a
 * bone has no stream data. play works out how far this step goes, then plays the row once, loops
 * it or blends between two keyframes, posing through set_pose and storing time, keyframe and alpha
 * for the next call. Posing clears `fresh` on what it touches, so world fields are remade later by
 * Bones::refresh.
 */
#include "game/src/anim/playback.hpp"

#include <algorithm>

namespace game::anim::playback {

using records::anims::Anim;
using records::anims::Keyframe;

void init_bones(const Anim& anim, bones::Bones& bones) {
  // At least one bone, so that the root exists even when the record counts none.
  bones.grow(std::max<std::size_t>(anim.bone_count, 1));
  auto& root = bones.list[0];
  root.parent.reset();
  root.rotation = bones::IDENTITY;
  root.translation = {0, 0, 0};
  root.fresh = 0;
  const unsigned scale = anim.scale_log2 % 32;
  // A record describing fewer bones than it counts leaves the rest as they were.
  const std::size_t described = std::min<std::size_t>(anim.bone_count, anim.bones.size());
  for (std::size_t i = 1; i < described; ++i) {
    const auto& d = anim.bones[i];
    auto& bone = bones.list[i];
    const auto parent = static_cast<std::uint8_t>(d.parent);
    if (parent & 0x80)
      bone.parent.reset();
    else
      bone.parent = parent;
    if (static_cast<std::uint8_t>(d.translation) & 0x80)
      for (int j = 0; j < 3; ++j) bone.translation[j] = maths::shl(d.initial_translation[j], scale);
    // set_pose writes a rotation only when this byte is below 128, so the identity stays in place
    // for the others.
    if (static_cast<std::uint8_t>(d.rotation) & 0x80) bone.rotation = bones::IDENTITY;
  }
}

namespace {

// Keyframe number k from the record or the first extra record holding it.
const Keyframe* keyframe_of(const PoseSource& source, std::int32_t k) {
  if (k < 0) return nullptr;
  const auto n = static_cast<std::size_t>(k);
  if (n < source.anim->keyframes.size()) return &source.anim->keyframes[n];
  for (const auto& extra : source.extra) {
    if (!extra) continue;
    // Keyframe numbers run on across records: number 70 in an extra record whose first is 64 is
    // its entry 6.
    if (extra->first <= n && n < extra->first + extra->keyframes.size()) return &extra->keyframes[n - extra->first];
  }
  return nullptr;
}

// Byte p of a keyframe's stream (translations then rotations); 0 outside it.
std::int32_t stream_byte(const Keyframe& k, std::size_t p) {
  if (p < k.translations.size()) return static_cast<std::int8_t>(k.translations[p]);
  p -= k.translations.size();
  return p < k.rotations.size() ? static_cast<std::int8_t>(k.rotations[p]) : 0;
}

}  // namespace

void set_pose(const PoseSource& source, bones::Bones& bones, std::int32_t n, std::int32_t m,
              std::int32_t fraction) {
  if (n < 0 || !source.anim) return;
  const Keyframe* from = keyframe_of(source, n);
  // Without a first keyframe the old pose stays untouched; a missing second one below just holds
  // the first.
  if (!from) return;
  const Keyframe* to = m < 0 ? from : keyframe_of(source, m);
  if (!to) to = from;
  const Anim& anim = *source.anim;
  const auto mask = static_cast<std::uint32_t>(
      source.mode == 1 ? ~source.excluded : (source.flags & 1) ? source.active : static_cast<std::int32_t>(anim.active_bones));
  bones.grow(anim.bone_count);
  // A part-body pose copies bone 11 to bone 1, so the list must reach bone 11.
  if (source.mode != 0) bones.grow(12);
  const unsigned s = anim.scale_log2 % 32;
  // Scale and fraction are undone in one shift. With s = 2, bytes 10 and 14 and fraction 2048, the
  // result is 40 + (4 * 2048 >> 10) = 48, which is 12 scaled by 4.
  const unsigned back = (12u - s) % 32u;
  const std::size_t described = std::min<std::size_t>(anim.bone_count, anim.bones.size());
  for (std::size_t i = 1; i < described; ++i) {
    // The mask has 32 bits and repeats, so bone 33 shares bit 1 with bone 1.
    if (!((mask >> (i % 32)) & 1u)) continue;
    auto& bone = bones.list[i];
    bone.fresh = 0;
    const auto& d = anim.bones[i];
    const std::int32_t t = d.translation;
    const std::uint32_t r = static_cast<std::uint8_t>(d.rotation);
    if (t >= 0) {
      for (std::size_t j = 0; j < 3; ++j) {
        const std::size_t p = 3 * static_cast<std::size_t>(t) + j;
        const std::int32_t a = stream_byte(*from, p);
        const std::int32_t b = stream_byte(*to, p);
        bone.translation[j] = maths::add(maths::shl(a, s), maths::mul(b - a, fraction) >> back);
      }
      if (t == 0) bone.translation[1] = maths::sub(bone.translation[1], anim.root_y_offset);
    }
    if (r < 128) {
      // Rotations follow the translations, nine bytes each. This base serves both keyframes, which
      // relies on their translation parts being equally long.
      const std::size_t base = from->translations.size() + 9 * r;
      for (std::size_t e = 0; e < 9; ++e) {
        const std::int32_t a = stream_byte(*from, base + e);
        const std::int32_t b = stream_byte(*to, base + e);
        // A byte counts 32 Q12 units, so -128 is -1.0 and 127 is 4064. Bytes 0 and 64 at fraction
        // 2048 give 1024, half of 2048.
        bone.rotation[e / 3][e % 3] = maths::add(maths::mul(b - a, maths::shl(fraction, 9)), maths::shl(a, 21)) >> 16;
      }
    }
  }
  // Done after the loop so that bone 1 gets bone 11's new translation, even if the mask leaves
  // bone 1 out.
  if (source.mode != 0) {
    bones.list[1].translation = bones.list[11].translation;
    bones.list[1].fresh = 0;
  }
}

namespace {

void play_once(AnimState& s, const StatusRow& row, const PoseSource& source, bones::Bones& bones,
               std::int32_t a) {
  const std::int32_t k = s.time >> 12;
  if (s.unlocked != 1) {
    s.keyframe = static_cast<std::int16_t>(k);
    s.alpha = 0;
    if (s.visible & 1) set_pose(source, bones, k, k + 1, s.time & 0xFFF);
    return;
  }
  // Without this exit, a state resting on its start keyframe would meet the t <= start test below
  // and take the link status without having moved.
  if (a == 0) {
    set_pose(source, bones, k, k + 1, s.time & 0xFFF);
    s.keyframe = static_cast<std::int16_t>(k);
    s.alpha = 0;
    return;
  }
  const std::int32_t t = maths::add(s.time, a);
  const std::int32_t end = std::int32_t{row.end_keyframe} * 4096;
  const std::int32_t start = std::int32_t{row.start_keyframe} * 4096;
  if (t >= end) {
    set_pose(source, bones, row.end_keyframe, row.end_keyframe + 1, 0);
    s.time = end;
    s.keyframe = row.end_keyframe;
    s.alpha = 0;
    s.status = row.link_status;
    return;
  }
  // Only backward play, or a time set before the row's range, gets below the start; the pose stops
  // there.
  const std::int32_t c = std::max(t, start);
  set_pose(source, bones, c >> 12, (c >> 12) + 1, c & 0xFFF);
  s.time = c;
  s.keyframe = static_cast<std::int16_t>(c >> 12);
  s.alpha = 0;
  if (t <= start) s.status = row.link_status;
}

}  // namespace

void play(AnimState& s, const StatusRow& row, const PoseSource& source, bones::Bones& bones,
          std::int32_t step, void* context, SpeedCallback speed) {
  const std::int32_t v = row.variable == 1 ? (speed ? speed(context) : 0) : row.duration;
  // Half a keyframe per unit (2048) over a step of 4096 advances 2048. The 64-bit product keeps
  // large steps from overflowing.
  std::int32_t a = static_cast<std::int32_t>((std::int64_t{v} * step) >> 12);
  if (s.unlocked != 1) a = 0;
  const bool shown = (s.unlocked & 1) || (s.visible & 1);
  // A loop whose end lies before its start never closes its wrap: it plays once.
  if (row.playback == ONCE || (row.playback == LOOP && row.end_keyframe < row.start_keyframe)) {
    play_once(s, row, source, bones, a);
    return;
  }
  if (row.playback == LOOP) {
    const std::int64_t lo = std::int64_t{row.start_keyframe} * 4096;
    // The span includes the stretch from the last keyframe back to the first. For keyframes 4 to 7
    // it is four keyframes, so time 8.25 wraps to 4.25. The test above keeps it positive.
    const std::int64_t span = (std::int64_t{row.end_keyframe} - row.start_keyframe + 1) * 4096;
    std::int64_t t = std::int64_t{maths::add(s.time, a)} - lo;
    t = ((t % span) + span) % span + lo;  // the same as adding or taking spans until inside
    const auto time = static_cast<std::int32_t>(t);
    const std::int32_t k = time >> 12;
    if (shown) set_pose(source, bones, k, k == row.end_keyframe ? row.start_keyframe : k + 1, time & 0xFFF);
    s.time = time;
    s.keyframe = static_cast<std::int16_t>(k);
    s.alpha = 0;
    return;
  }
  // The current keyframe isn't changed until the blend finishes, so the source stays the same
  // throughout.
  std::int32_t from = static_cast<std::uint16_t>(row.start_keyframe) == 0xFFFF ? s.keyframe : row.start_keyframe;
  const std::int32_t to = row.end_keyframe;
  // Once and loop rows leave alpha at 0, so a blend after them starts from its beginning.
  const std::int32_t w = maths::add(a, s.alpha);
  // Past halfway the time jumps to the target, so a row that takes over early goes on from the
  // nearer keyframe.
  s.time = maths::shl(w > 2047 ? to : from, 12);
  std::int32_t fraction = w;
  if (w >= 4096) {
    s.keyframe = static_cast<std::int16_t>(to);
    from = to;
    fraction = 0;
  }
  if (shown) set_pose(source, bones, from, to, fraction);
  s.alpha = static_cast<std::int16_t>(fraction);
  if (w >= 4096) s.status = row.link_status;
}

}  // namespace game::anim::playback
