#include "convert/src/tables3d.hpp"

#include <algorithm>

namespace convert::tables3d {

engine::Result<std::span<const std::uint8_t>> Bytes::get(std::size_t offset, std::size_t length) const {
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
  return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
}

engine::Result<std::int32_t> Bytes::i32(std::size_t offset) const {
  auto value = u32(offset);
  if (!value) return std::move(value).take_error();
  return static_cast<std::int32_t>(*value);
}

engine::Status Bytes::zero(std::size_t offset, std::size_t length, std::string_view run) const {
  auto at = get(offset, length);
  if (!at) return std::move(at).take_error();
  if (std::any_of(at->begin(), at->end(), [](std::uint8_t b) { return b != 0; })) {
    return engine::fail("{}: {} at byte {} is not zero", name_, run, offset);
  }
  return {};
}

}  // namespace convert::tables3d
