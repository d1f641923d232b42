#include "game/src/screens/logos.hpp"

#include <charconv>
#include <limits>
#include <type_traits>

#include <fmt/format.h>

#include "game/src/files.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::screens::logos {

// Not built yet: the logo's layout belongs to the screens work.
void draw_logo(world::World&, StepIo&, bool, std::uint32_t) {}

bool wait_for_files(world::World& world, StepIo& io) {
  return files::wait_until_empty(world.files, io.loads, io.textures);
}

namespace {

std::string_view trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Decimal digits with at most one leading "+" (or "-" for a signed type).
template <typename T>
bool parse_integer(std::string_view text, void* at) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) return false;
  } else if (!text.empty() && text.front() == '-' && !std::is_signed_v<T>) {
    return false;
  }
  if (text.empty()) return false;
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return false;
  *static_cast<T*>(at) = value;
  return true;
}

}  // namespace

void FromKeys::list(std::string_view name, std::size_t&) {
  list_ = std::string(name);
  index_ = 0;
}

void FromKeys::leaf(std::string_view name, engine::named::LeafRef value) {
  std::string key;
  if (list_ && *list_ == name) {
    key = fmt::format("game.{}.{}", name, index_++);
  } else {
    key = fmt::format("game.{}", name);
  }
  const auto raw = settings_.get(key);
  if (!raw) return;
  const std::string_view text = trim(*raw);
  using engine::named::Type;
  switch (value.type) {
    case Type::I8: parse_integer<std::int8_t>(text, value.at); break;
    case Type::I16: parse_integer<std::int16_t>(text, value.at); break;
    case Type::I32: parse_integer<std::int32_t>(text, value.at); break;
    case Type::I64: parse_integer<std::int64_t>(text, value.at); break;
    case Type::U8: parse_integer<std::uint8_t>(text, value.at); break;
    case Type::U16: parse_integer<std::uint16_t>(text, value.at); break;
    case Type::U32: parse_integer<std::uint32_t>(text, value.at); break;
    case Type::U64: parse_integer<std::uint64_t>(text, value.at); break;
    case Type::Bool:
      if (text == "true") *static_cast<bool*>(value.at) = true;
      if (text == "false") *static_cast<bool*>(value.at) = false;
      break;
    case Type::F32: {
      float f{};
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), f);
      if (error == std::errc{} && end == text.data() + text.size() && !text.empty()) *static_cast<float*>(value.at) = f;
      break;
    }
    case Type::Text: *static_cast<std::string*>(value.at) = std::string(text); break;
    case Type::Bytes: break;
  }
}

}  // namespace game::screens::logos
