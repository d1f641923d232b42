// Feeds arbitrary settings text to every reader of the display settings:
// none may fail, and the keys written for the picture, HDR and Black Level
// values must read back as the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/src/black_level.hpp"
#include "engine/core/src/hdr.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/looks.hpp"
#include "engine/core/src/picture.hpp"
#include "engine/core/src/settings.hpp"
#include "engine/gpu/src/flames.hpp"

namespace {

engine::settings::Settings settings_of(const std::vector<std::pair<std::string, std::string>>& pairs) {
  engine::settings::Settings s;
  for (const auto& [key, value] : pairs) s.set(key, value);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  engine::log::Capture quiet;
  engine::settings::Settings settings;
  for (auto& [key, value] : engine::settings::parse(text, "fuzz.txt")) settings.set(key, value);

  const auto picture = engine::picture::Picture::from_settings(settings);
  const auto hdr = engine::hdr::Hdr::from_settings(settings);
  const auto black_level = engine::black_level::BlackLevel::from_settings(settings);
  const auto looks = engine::looks::Looks::from_settings(settings);
  const auto profiles = engine::hdr::Looks::from_settings(settings);
  (void)gpu::flames::Flames::from_settings(settings);

  // What the readers give is used the way play uses it.
  (void)looks.in_game(picture.lighting, picture.light_way,
                      picture.grounding ? std::optional(picture.ground_way) : std::nullopt);
  for (const auto& [code, pairs] : looks.places) (void)looks.at(code);
  for (const auto& [name, pairs] : profiles.dark.areas) (void)profiles.dark.at(name);
  (void)picture.placing(1920, 1080, engine::picture::area_of(1920, 1080), 320, 224);

  if (engine::picture::Picture::from_settings(settings_of(picture.keys())) != picture) std::abort();
  if (engine::hdr::Hdr::from_settings(settings_of(hdr.keys())) != hdr) std::abort();
  if (engine::black_level::BlackLevel::from_settings(settings_of(black_level.keys())) != black_level) std::abort();
  return 0;
}
