/*
 * Reads little-endian numbers and small fixed structures out of a named byte slice. Every number
 * goes through `Bytes::get`, the one place where bounds are tested, and the signed readers
 * reinterpret what the unsigned ones return. `anim_entry`, `road_area` and `camera_road` build on
 * these readers and stop at the first failure, so a caller gets a whole structure or an error,
 * never a part of one.
 */
#include "convert/src/tables3d.hpp"

#include <algorithm>

namespace convert::tables3d {

engine::Result<std::span<const std::uint8_t>> Bytes::get(std::size_t offset, std::size_t length) const {
  // Subtracting after the first test avoids the overflow that `offset + length` could have. In a
  // 10-byte slice, offset 8 with length 3 fails because 3 > 2, while offset 10 with length 0
  // passes.
  if (offset > bytes_.size() || length > bytes_.size() - offset) {
    return engine::fail("{} is too short for a table at byte {}", name_, offset);
  }
  return bytes_.subspan(offset, length);
}

engine::Result<std::uint8_t> Bytes::u8(std::size_t offset) const {
  auto at = get(offset, 1);
  if (!at) return std::move(at).take_error();
  return (*at)[0];
}

engine::Result<std::int8_t> Bytes::i8(std::size_t offset) const {
  auto value = u8(offset);
  if (!value) return std::move(value).take_error();
  return static_cast<std::int8_t>(*value);
}

engine::Result<std::uint16_t> Bytes::u16(std::size_t offset) const {
  auto at = get(offset, 2);
  if (!at) return std::move(at).take_error();
  return static_cast<std::uint16_t>((*at)[0] | (*at)[1] << 8);
}

engine::Result<std::int16_t> Bytes::i16(std::size_t offset) const {
  auto value = u16(offset);
  if (!value) return std::move(value).take_error();
  return static_cast<std::int16_t>(*value);
}

engine::Result<std::uint32_t> Bytes::u32(std::size_t offset) const {
  auto at = get(offset, 4);
  if (!at) return std::move(at).take_error();
  const auto& b = *at;
  // Each byte is widened to 32 unsigned bits before its shift; as a plain int, a top byte of 128
  // or more would shift into the sign bit.
  return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
}

engine::Result<std::int32_t> Bytes::i32(std::size_t offset) const {
  auto value = u32(offset);
  if (!value) return std::move(value).take_error();
  return static_cast<std::int32_t>(*value);
}

// The message gives the start of the run, not the position of the first non-zero byte. A run of
// length 0 passes if its offset lies within the slice.
engine::Status Bytes::zero(std::size_t offset, std::size_t length, std::string_view run) const {
  auto at = get(offset, length);
  if (!at) return std::move(at).take_error();
  if (std::any_of(at->begin(), at->end(), [](std::uint8_t b) { return b != 0; })) {
    return engine::fail("{}: {} at byte {} is not zero", name_, run, offset);
  }
  return {};
}

engine::Result<game::records::maps::CharacterAnim> anim_entry(const Bytes& bytes, std::size_t e, std::uint8_t playback) {
  // A non-zero padding byte refuses the entry, which catches a table offset that does not land on
  // real entries.
  if (auto padding = bytes.zero(e + 7, 1, "an anim entry's padding"); !padding) return std::move(padding).take_error();
  game::records::maps::CharacterAnim anim;
  anim.playback = playback;
  auto status = bytes.u8(e + 4);
  if (!status) return std::move(status).take_error();
  auto variable = bytes.u8(e + 5);
  if (!variable) return std::move(variable).take_error();
  auto link = bytes.u8(e + 6);
  if (!link) return std::move(link).take_error();
  anim.status = *status;
  anim.variable = *variable != 0;
  anim.link_status = *link;
  // A variable entry's word at e + 8 is left unread and `duration` keeps its default, so whatever
  // the file holds there is not carried into the record.
  if (!anim.variable) {
    auto duration = bytes.i32(e + 8);
    if (!duration) return std::move(duration).take_error();
    anim.duration = *duration;
  }
  auto start = bytes.i16(e + 12);
  if (!start) return std::move(start).take_error();
  auto end = bytes.i16(e + 14);
  if (!end) return std::move(end).take_error();
  anim.start_keyframe = *start;
  anim.end_keyframe = *end;
  return anim;
}

engine::Result<game::records::maps::RoadArea> road_area(const Bytes& bytes, std::size_t o) {
  std::int16_t values[4];
  for (std::size_t i = 0; i < 4; ++i) {
    auto value = bytes.i16(o + 2 * i);
    if (!value) return std::move(value).take_error();
    values[i] = *value;
  }
  return game::records::maps::RoadArea{.min_x = values[0], .max_x = values[1], .min_z = values[2], .max_z = values[3]};
}

engine::Result<game::records::maps::CameraRoad> camera_road(const Bytes& bytes, std::size_t a) {
  auto switch_area = road_area(bytes, a);
  if (!switch_area) return std::move(switch_area).take_error();
  // An area is four 2-byte numbers, so the second one starts 8 bytes after the first.
  auto area = road_area(bytes, a + 8);
  if (!area) return std::move(area).take_error();
  auto b = bytes.u32(a + 16);
  if (!b) return std::move(b).take_error();
  auto c = bytes.u32(a + 20);
  if (!c) return std::move(c).take_error();
  // Shifts the word down and keeps the low 8 bits; the masks below then cut out the narrower
  // fields. If the word `b` is 0x6B00, size is 3 (bits 8-9), kind is 2 (bits 10-12) and
  // height_mode is 3 (bits 13-15).
  auto byte = [](std::uint32_t word, int shift) { return static_cast<std::uint8_t>(word >> shift); };
  game::records::maps::CameraRoad road;
  road.switch_area = *switch_area;
  road.area = *area;
  road.flags = byte(*b, 0);
  road.size = byte(*b, 8) & 3;
  road.kind = byte(*b, 10) & 7;
  road.height_mode = byte(*b, 13) & 7;
  // The heights and angles are signed bytes, so a stored 0xF0 becomes -16.
  road.max_y = static_cast<std::int8_t>(byte(*b, 16));
  road.min_y = static_cast<std::int8_t>(byte(*b, 24));
  road.look_height = static_cast<std::int8_t>(byte(*c, 0));
  road.lens_flare = byte(*c, 8) & 15;
  // Bits 12-15 as a signed 4-bit number: 8 to 15 stand for -8 to -1.
  const int mode = byte(*c, 12) & 15;
  road.mode = static_cast<std::int8_t>(mode >= 8 ? mode - 16 : mode);
  road.angle_x = static_cast<std::int8_t>(byte(*c, 16));
  road.angle_y = static_cast<std::int8_t>(byte(*c, 24));
  return road;
}

}  // namespace convert::tables3d
