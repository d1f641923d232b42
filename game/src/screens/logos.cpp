/*
 * Puts a logo on the canvas, spreads the wait for the file queue over several steps, and turns the
 * options into settings text and back. Both option directions walk the record with Options::visit,
 * which hands each field to a visitor: FromKeys overwrites fields from text, ToKeys collects text
 * from fields, and both build their keys the same way, so what one writes the other finds. The
 * touch pad's bit travels apart from the control masks, under its own key: it is put into the
 * masks after the walk when reading and cleared from a copy before the walk when writing.
 */
#include "game/src/screens/logos.hpp"

#include <charconv>
#include <limits>
#include <type_traits>

#include <fmt/format.h>

#include "game/src/files.hpp"
#include "game/src/input.hpp"
#include "game/src/options.hpp"
#include "game/src/settings.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"
#include "engine/core/src/setting_values.hpp"

namespace game::screens::logos {

void draw_logo(world::World& world, StepIo& io, bool shown, std::uint32_t texture) {
  using engine::draw2d::Draw;
  using engine::draw2d::Kind;
  const auto cx = static_cast<std::int32_t>(io.canvas.width / 2);
  const auto cy = static_cast<std::int32_t>(io.canvas.height / 2);
  Draw white;
  white.kind = Kind::Rectangle;
  white.colour = {255, 255, 255};
  white.rect = {cx - 320, cy - 240, 640, 480};
  io.canvas.draws.push_back(white);
  if (!shown) return;
  // Any state other than BrylLogo gets the TORVAN placement. On a 320 by 240 canvas the centre is
  // (160, 120), so BRYL starts at x = -48, y = 40 and runs past both sides.
  const Placement at = world.game_state == GameState::BrylLogo ? BRYL : TORVAN;
  Draw logo;
  logo.kind = Kind::Picture;
  logo.texture = texture;
  logo.rect = {cx + at.x, cy + at.y, at.width, at.height};
  // A texture not in the table keeps the default source box, and its draw is pushed all the same.
  if (const auto found = io.textures.pictures.find(texture); found != io.textures.pictures.end())
    logo.source = {0, 0, static_cast<std::int32_t>(found->second.width),
                   static_cast<std::int32_t>(found->second.height)};
  io.canvas.draws.push_back(logo);
}

// load_wait carries the progress between calls: 0 starts, 1 and 2 ask the queue, 3 reports the end
// and goes back to 0 for the next wait. With an empty queue the calls go 0 to 1, 1 to 3, then
// true.
bool wait_for_files(world::World& world, StepIo& io) {
  switch (world.load_wait) {
    case 0:
      // The pad's pattern starts only when this call is the one that sets the waiting flag.
      if (!world.files.waiting) {
        world.files.waiting = 1;
        input::start_pattern_at(world, 0, 128);
        input::update_vibration(world);
      }
      world.load_wait = 1;
      return false;
    case 1:
    case 2:
      world.load_wait = files::wait_until_empty(world.files, io.loads, io.textures) ? 3 : 2;
      return false;
    default:
      world.load_wait = 0;
      return true;
  }
}

std::uint32_t read_picture(world::World& world, StepIo& io, std::uint32_t n) {
  return world.files.request_picture(io.loads, world.data->record_name(n));
}

namespace {

// Decimal digits with at most one leading "+" (or "-" for a signed type).
template <typename T>
bool parse_integer(std::string_view text, void* at) {
  // from_chars takes no leading plus, so it is removed here. The second sign check is needed
  // because "+-5" would otherwise read as -5 for a signed type.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) return false;
  } else if (!text.empty() && text.front() == '-' && !std::is_signed_v<T>) {
    return false;
  }
  if (text.empty()) return false;
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used and the value must fit: "12x" and, for an 8-bit unsigned field,
  // "300" both leave the field untouched.
  if (error != std::errc{} || end != text.data() + text.size()) return false;
  *static_cast<T*>(at) = value;
  return true;
}

}  // namespace

// Elements arrive afterwards as leaves under the list's own name, which is how leaf tells them
// from plain fields. The count is left alone, so settings cannot change a list's length.
void FromKeys::list(std::string_view name, std::size_t&) {
  list_ = std::string(name);
  index_ = 0;
}

void FromKeys::leaf(std::string_view name, engine::named::LeafRef value) {
  std::string key;
  if (list_ && *list_ == name) {
    // The index moves on even when the key is absent, so a missing "game.controls.3" does not
    // shift element 4.
    key = fmt::format("game.{}.{}", name, index_++);
  } else {
    key = fmt::format("game.{}", name);
  }
  const auto raw = settings_.get(key);
  if (!raw) return;
  const std::string_view text = engine::setting_values::trim(*raw);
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
      // Only these two exact words count; other text leaves the field as it was.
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

void ToKeys::list(std::string_view name, std::size_t&) {
  list_ = std::string(name);
  index_ = 0;
}

void ToKeys::leaf(std::string_view name, engine::named::LeafRef v) {
  const std::string key =
      list_ && *list_ == name ? fmt::format("game.{}.{}", name, index_++) : fmt::format("game.{}", name);
  using engine::named::Type;
  std::string text;
  switch (v.type) {
    case Type::I8: text = fmt::format("{}", *static_cast<std::int8_t*>(v.at)); break;
    case Type::I16: text = fmt::format("{}", *static_cast<std::int16_t*>(v.at)); break;
    case Type::I32: text = fmt::format("{}", *static_cast<std::int32_t*>(v.at)); break;
    case Type::I64: text = fmt::format("{}", *static_cast<std::int64_t*>(v.at)); break;
    case Type::U8: text = fmt::format("{}", *static_cast<std::uint8_t*>(v.at)); break;
    case Type::U16: text = fmt::format("{}", *static_cast<std::uint16_t*>(v.at)); break;
    case Type::U32: text = fmt::format("{}", *static_cast<std::uint32_t*>(v.at)); break;
    case Type::U64: text = fmt::format("{}", *static_cast<std::uint64_t*>(v.at)); break;
    case Type::F32: text = fmt::format("{}", *static_cast<float*>(v.at)); break;  // shortest that reads back
    case Type::Bool: text = *static_cast<bool*>(v.at) ? "true" : "false"; break;
    case Type::Text: text = *static_cast<std::string*>(v.at); break;
    // A byte field yields no pair, matching FromKeys, which ignores that type.
    case Type::Bytes: return;
  }
  pairs.emplace_back(key, std::move(text));
}

void read_option_keys(Options& options, const engine::settings::Settings& settings) {
  if (settings.under("game.").empty()) return;
  FromKeys keys(settings);
  options.visit(keys);
  // This has to follow the walk, which may replace whole control masks and with them the touch
  // pad's bit. A missing key is passed on as nullopt, distinct from an empty text.
  const auto touch = settings.get("game.touch_pad");
  settings::set_touch_pad(options.controls, settings::touch_pad_mask(touch ? std::optional<std::string_view>(*touch)
                                                                           : std::nullopt));
  // Set after the walk, so it wins over anything the walk read.
  options.mono = false;
  // The options' own range: a higher level would wrap to a quieter one in
  // the sound side's seven bits.
  options.music_volume = std::min<std::uint8_t>(options.music_volume, 128);
  options.effects_volume = std::min<std::uint8_t>(options.effects_volume, 128);
}

std::string touch_pad_names(const Options& options) {
  std::string names;
  // The words come in action order, whatever order the settings text had.
  for (std::size_t i = 0; i < ACTIONS; ++i) {
    if (!(options.controls[i] & TOUCH_PAD)) continue;
    if (!names.empty()) names += '+';
    names += ACTION_WORDS[i];
  }
  return names.empty() ? "none" : names;
}

Pairs option_pairs(const Options& options) {
  // The bit is cleared in a copy; the caller's options stay whole and still supply the names
  // below.
  Options plain = options;
  for (auto& mask : plain.controls) mask &= ~TOUCH_PAD;
  ToKeys keys;
  plain.visit(keys);
  keys.pairs.emplace_back("game.touch_pad", touch_pad_names(options));
  return std::move(keys.pairs);
}

}  // namespace game::screens::logos
