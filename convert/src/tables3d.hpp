#pragma once
// Little-endian readers of the game's tables inside its program files. Every
// read is tested against the slice's end; failures name the slice.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/src/result.hpp"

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

}  // namespace convert::tables3d
