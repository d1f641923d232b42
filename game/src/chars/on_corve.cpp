#include "game/src/chars/on_corve.hpp"

#include <fmt/format.h>

#include "engine/core/src/log.hpp"
#include "engine/core/src/setting_values.hpp"
#include "engine/core/src/settings.hpp"

namespace game::chars::on_corve {

namespace {

constexpr std::string_view BLANKS = " \t\r\n\v\f";
constexpr std::string_view PREFIX = "on_corve.";

std::string_view trim(std::string_view t) {
  const auto first = t.find_first_not_of(BLANKS);
  if (first == std::string_view::npos) return {};
  return t.substr(first, t.find_last_not_of(BLANKS) - first + 1);
}

std::string lower(std::string_view t) {
  std::string out(t);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::vector<std::string_view> pieces_of(std::string_view value) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = value.find('|', start);
    if (bar == std::string_view::npos) {
      out.push_back(value.substr(start));
      return out;
    }
    out.push_back(value.substr(start, bar - start));
    start = bar + 1;
  }
}

// The options after design and placement; a later one overrides.
void read_option(design::Pick& pick, std::string_view option) {
  if (option.starts_with("colour")) {
    pick.colour = design::parse_hex(option.substr(6));
  } else if (option.starts_with("case")) {
    pick.case_colour = design::parse_hex(option.substr(4));
  } else if (option.starts_with("outside")) {
    pick.outside = true;
  } else {
    while (!option.empty() && option.back() == '%') option.remove_suffix(1);
    if (auto n = engine::setting_values::unsigned_16(trim(option))) {
      pick.size = std::clamp<std::uint16_t>(*n, 50, 150);
    }
  }
}

// The design of a pick read and checked, or the error after "{key}: ".
std::variant<design::Design, std::string> read_design(const design::DesignFiles& files) {
  design::Design d;
  d.name = files.name;
  d.item = design::parse_item(files.item_text);
  auto vertices = design::parse_obj(files.mesh_text);
  if (auto* e = std::get_if<std::string>(&vertices)) return fmt::format("{}/mesh.obj: {}", files.name, *e);
  d.vertices = std::move(std::get<0>(vertices));
  auto placements = design::parse_placements(files.placements_text);
  if (auto* e = std::get_if<std::string>(&placements)) return fmt::format("{}/placements.txt: {}", files.name, *e);
  d.placements = std::move(std::get<0>(placements));
  if (d.placements.empty()) return fmt::format("{}/placements.txt: no placement", files.name);
  if (files.pixels.empty() || files.pixels.size() != std::uint64_t{files.width} * files.height)
    return fmt::format("{}/picture.png: no picture", files.name);
  d.pixels = files.pixels;
  d.width = files.width;
  d.height = files.height;
  return d;
}

}  // namespace

std::vector<Worn> picked(const engine::settings::Settings& settings, const std::vector<design::DesignFiles>& designs,
                         std::uint32_t generation) {
  std::vector<Worn> out;
  for (const auto& [key, value] : settings.under(PREFIX)) {
    const std::string word = lower(std::string_view(key).substr(std::min(key.size(), PREFIX.size())));
    std::uint8_t item = 0;
    if (word == "flashlight") {
      item = FLASHLIGHT;
    } else if (word == "radio") {
      item = RADIO;
    } else {
      engine::log::line("on corve", "{}: no such item (flashlight, radio)", key);
      continue;
    }
    const auto pieces = pieces_of(value);
    if (pieces.size() < 2 || trim(pieces[0]).empty()) {
      engine::log::line("on corve", "{}={}: not a pick", key, value);
      continue;
    }
    design::Pick pick;
    pick.design = std::string(trim(pieces[0]));
    pick.placement = std::string(trim(pieces[1]));
    for (std::size_t i = 2; i < pieces.size(); ++i) read_option(pick, trim(pieces[i]));
    const auto files = std::find_if(designs.begin(), designs.end(),
                                    [&](const design::DesignFiles& f) { return f.name == pick.design; });
    if (files == designs.end()) {
      engine::log::line("on corve", "{}: no design {} in the app's on-corve folder", key, pick.design);
      continue;
    }
    auto read = read_design(*files);
    if (auto* e = std::get_if<std::string>(&read)) {
      engine::log::line("on corve", "{}: {}", key, *e);
      continue;
    }
    design::Design& d = std::get<0>(read);
    if (lower(d.item) != word) {
      engine::log::line("on corve", "{}: {} is a design of the {}", key, d.name, d.item);
      continue;
    }
    const auto placement = std::find_if(d.placements.begin(), d.placements.end(),
                                        [&](const design::Placement& p) { return p.name == pick.placement; });
    if (placement == d.placements.end()) {
      engine::log::line("on corve", "{}: {} has no placement {}", key, d.name, pick.placement);
      continue;
    }
    const auto index = static_cast<std::size_t>(placement - d.placements.begin());
    out.push_back(Worn{std::move(d), std::move(pick), std::nullopt, index, generation, item});
  }
  return out;
}

std::string generation_part(std::uint32_t generation) {
  return generation == 0 ? std::string() : fmt::format("-r{}", generation);
}

std::string colour_text(design::Rgb colour) {
  return colour.present() ? fmt::format("{:02x}{:02x}{:02x}", colour.r(), colour.g(), colour.b()) : "own";
}

std::string name_part(std::string_view design) {
  std::string out;
  for (std::size_t i = 0; i < design.size(); ++i) {
    const auto c = static_cast<unsigned char>(design[i]);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    // A design named "case" would share the case pictures' names.
    if (plain && !(i == 0 && design == "case")) {
      out += static_cast<char>(c);
    } else {
      out += fmt::format("%{:02x}", c);
    }
  }
  return out;
}

std::string tag(const Worn& worn) {
  return fmt::format("{}-{}-{}-{}-{}-{}{}", name_part(worn.design.name), worn.placement, worn.pick.size,
                     worn.pick.outside ? "out" : "in", colour_text(worn.pick.colour),
                     colour_text(worn.pick.case_colour), generation_part(worn.generation));
}

void reload(OnCorve& on_corve, std::vector<design::DesignFiles> designs) {
  on_corve.designs = std::move(designs);
  ++on_corve.generation;
  on_corve.worn.reset();
  on_corve.item_view = Undecided{};
  on_corve.lying_base.reset();
  for (Lying& l : on_corve.lying) l.replacement = Undecided{};
  engine::log::line("on corve", "the designs saved again: {} read, worn from his next draw", on_corve.designs.size());
}

}  // namespace game::chars::on_corve
