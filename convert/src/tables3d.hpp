#pragma once
// Little-endian readers of the game's tables inside its program files. Every
// read is tested against the slice's end; failures name the slice.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "convert/src/disc.hpp"
#include "engine/core/src/result.hpp"
#include "game/src/records/maps.hpp"
#include "game/src/records/tables3d.hpp"

namespace convert::tables3d {

// A named byte slice, such as "1ST/BODYPROG.BIN".
class Bytes {
 public:
  Bytes(std::string name, std::span<const std::uint8_t> bytes) : name_(std::move(name)), bytes_(bytes) {}

  const std::string& name() const { return name_; }
  std::size_t size() const { return bytes_.size(); }

  engine::Result<std::uint8_t> u8(std::size_t offset) const;
  engine::Result<std::int8_t> i8(std::size_t offset) const;
  engine::Result<std::uint16_t> u16(std::size_t offset) const;
  engine::Result<std::int16_t> i16(std::size_t offset) const;
  engine::Result<std::uint32_t> u32(std::size_t offset) const;
  engine::Result<std::int32_t> i32(std::size_t offset) const;
  // `length` bytes from `offset`.
  engine::Result<std::span<const std::uint8_t>> get(std::size_t offset, std::size_t length) const;
  // Checks that `length` bytes from `offset` are zero; `run` names them.
  engine::Status zero(std::size_t offset, std::size_t length, std::string_view run) const;

 private:
  std::string name_;
  std::span<const std::uint8_t> bytes_;
};

// The 16-byte animation entry at `e`, with its playback byte given: status,
// variable and link status at e + 4 to e + 6, a zero padding byte at e + 7,
// the duration (i32, 0 for a variable entry) at e + 8 and the first and last
// keyframes (i16) at e + 12 and e + 14. The word at e is not read.
engine::Result<game::records::maps::CharacterAnim> anim_entry(const Bytes& bytes, std::size_t e, std::uint8_t playback);

// Four i16 from `o`: min_x, max_x, min_z, max_z.
engine::Result<game::records::maps::RoadArea> road_area(const Bytes& bytes, std::size_t o);

// The 24-byte camera road at `a`: two areas, then two words of bit fields.
engine::Result<game::records::maps::CameraRoad> camera_road(const Bytes& bytes, std::size_t a);

// The 3D tables record read from the program file that holds the game's
// tables (the release's facts say which, and where each table lies), or its
// message.
engine::Result<game::records::tables3d::Tables3d> tables3d(const Disc& disc);
// The same from the file's bytes.
engine::Result<game::records::tables3d::Tables3d> read(const Bytes& bytes, const facts::Release& release);

// The 3D tables step: writes "tables/tables3d".
engine::Status convert(const Disc& disc, const std::filesystem::path& folder);

}  // namespace convert::tables3d
