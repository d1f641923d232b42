#pragma once
// Animations and cutscenes: the disc's ".ANM" files (skeletal animations,
// and the player's keyframe files, which have no header) and ".DMS" files
// (scripted scenes) read into the game's records, and the conversion step
// that writes them under "anims/", "corve_keyframes/" and "cutscenes/".

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/src/disc.hpp"
#include "engine/core/src/result.hpp"
#include "game/src/records/anims.hpp"

namespace convert::anims {

// A file's name and bytes; a read past the end fails with "{name}: ends
// before byte {n}", n the first byte the read needed beyond the end.
class Bytes {
 public:
  Bytes(std::string name, std::span<const std::uint8_t> bytes) : name_(std::move(name)), bytes_(bytes) {}

  const std::string& name() const { return name_; }
  std::size_t size() const { return bytes_.size(); }
  std::span<const std::uint8_t> all() const { return bytes_; }

  engine::Result<std::uint8_t> u8(std::uint64_t at) const;
  engine::Result<std::uint32_t> u32(std::uint64_t at) const;
  engine::Result<std::int16_t> i16(std::uint64_t at) const;
  // Three little-endian i16 one after the other.
  engine::Result<std::array<std::int16_t, 3>> i16s(std::uint64_t at) const;
  // `n` bytes from `at`.
  engine::Result<std::span<const std::uint8_t>> range(std::uint64_t at, std::uint64_t n) const;

  engine::Error ends_before(std::uint64_t byte) const;

 private:
  std::string name_;
  std::span<const std::uint8_t> bytes_;
};

// The bones a skeletal header has room for.
inline constexpr std::uint32_t MOST_BONES = 64;
// Where a skeletal animation's keyframes start.
inline constexpr std::uint16_t KEYFRAMES_AT = 404;

// Reads a skeletal animation.
engine::Result<game::records::anims::Anim> anim(const std::string& name, std::span<const std::uint8_t> bytes);

// The keyframes from `start` to the end of the file: 3t translation bytes
// then 9r rotation bytes each; trailing bytes are ignored. A keyframe size
// of 0 gives none.
std::vector<game::records::anims::Keyframe> keyframes(std::span<const std::uint8_t> bytes, std::uint64_t start,
                                                     std::uint32_t t, std::uint32_t r);

// True when the file has a skeletal header: at least 20 bytes, 404 at 0,
// a keyframe size 3t + 9r that is not 0 and equals the u16 at 4.
bool skeletal(std::span<const std::uint8_t> bytes);

// Reads a cutscene.
engine::Result<game::records::anims::Cutscene> cutscene(const std::string& name, std::span<const std::uint8_t> bytes);

// `count` keyframes of a track from `at`: 12 bytes each for a character
// (`CharacterKey`), 16 for the camera (`CameraKey`).
template <typename Key>
engine::Result<std::vector<Key>> track(const Bytes& bytes, std::int16_t count, std::uint64_t at);

// The word of "ANIM/HB_BASE.ANM" at byte 16: the first keyframe number of the
// weapon keyframe files.
engine::Result<std::uint16_t> base_first(std::span<const std::uint8_t> base);

// Conversion step 10. Two files that would write one record stop the step
// naming both.
engine::Status convert(const Disc& disc, const std::filesystem::path& folder);
engine::Status convert(const Disc& disc, const std::filesystem::path& folder, unsigned threads);

}  // namespace convert::anims
