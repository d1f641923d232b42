#include "game/src/screens/title.hpp"

#include <fmt/format.h>

namespace game::screens::title {

namespace {

constexpr std::size_t ROW = 21;

std::uint8_t spread(std::uint32_t sum) { return sum < 8 ? 0 : static_cast<std::uint8_t>(sum / 4 - 1); }

}  // namespace

// Not built yet: the title's own step.
void update(world::World&, StepIo&) {}
void load_title_image(world::World&, StepIo&) {}
void draw_preparing(world::World&, StepIo&, std::uint32_t, std::uint32_t) {}

void spread_fog(Title& t, std::span<const std::int16_t> wave) {
  if (t.fog.size() != FOG_CELLS) t.fog.assign(FOG_CELLS, 0);
  const auto next = [&] { return t.fog_generator = t.fog_generator * 1664525u + 1013904223u; };
  const std::uint32_t g1 = next();
  t.fog_phase = static_cast<std::int32_t>(static_cast<std::uint32_t>(t.fog_phase) + ((g1 >> 17) & 7) + 4);
  const auto index = static_cast<std::uint32_t>(t.fog_phase) & 0xFFF;
  std::uint8_t level = 134;
  if (index < wave.size()) level = static_cast<std::uint8_t>(((std::int32_t{wave[index]} * 5) >> 11) - 122);
  std::fill(t.fog.begin() + FOG_SOURCE, t.fog.end(), level);
  for (int i = 0; i < 25; ++i) {
    const std::uint32_t g = next();
    t.fog[FOG_SOURCE + (g >> 17) % ROW] = i < 16 ? 255 : 0;
  }
  t.fog[0] = spread(std::uint32_t{t.fog[ROW]} + t.fog[0] + t.fog[1]);
  for (std::size_t i = 1; i < FOG_SOURCE; ++i)
    t.fog[i] = spread(std::uint32_t{t.fog[i + ROW]} + t.fog[i - 1] + t.fog[i] + t.fog[i + 1]);
}

void draw_fog(const Title& t, std::span<const std::array<std::uint8_t, 3>> palette, engine::draw2d::Canvas& canvas) {
  using engine::draw2d::Draw;
  const auto colour = [&](std::size_t r, std::size_t c) -> engine::scene::Rgb {
    const std::size_t cell = r * ROW + c;
    if (cell >= t.fog.size()) return {0, 0, 0};
    const std::uint8_t v = t.fog[cell];
    if (v >= palette.size()) return {0, 0, 0};
    return {palette[v][0], palette[v][1], palette[v][2]};
  };
  const auto cx = static_cast<float>(canvas.width / 2);
  const auto cy = static_cast<float>(canvas.height / 2);
  std::vector<Draw> quads;
  quads.reserve(220);
  for (std::size_t r = 10; r <= 20; ++r) {
    for (std::size_t c = 0; c < 20; ++c) {
      Draw d;
      d.kind = engine::draw2d::Kind::Shaded;
      d.quad = true;
      d.blend = engine::draw2d::Blend::Add;
      const float x = cx - 160 + 16.0f * static_cast<float>(c);
      const float y = cy + 24.0f * static_cast<float>(r) - 232;
      d.corners = {{{x, y}, {x + 16, y}, {x, y + 24}, {x + 16, y + 24}}};
      const bool top_black = r == 10;
      d.colours = {top_black ? engine::scene::Rgb{0, 0, 0} : colour(r - 1, c),
                   top_black ? engine::scene::Rgb{0, 0, 0} : colour(r - 1, c + 1), colour(r, c), colour(r, c + 1)};
      quads.push_back(d);
    }
  }
  canvas.draws.insert(canvas.draws.end(), quads.rbegin(), quads.rend());
}

std::optional<std::string> version_line(const Title& t) {
  static constexpr const char* WAYS[] = {"Carried_compilation", "Mixed_compilation", "Compiled_on_Linux"};
  std::string line;
  if (t.version) line = fmt::format("Version_{}.{}", t.version->first, t.version->second);
  if (t.programs_way < 3) {
    if (!line.empty()) line += "__|__";
    line += WAYS[t.programs_way];
  }
  if (line.empty()) return std::nullopt;
  return line;
}

}  // namespace game::screens::title
