#include "app/src/on_corve.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "app/src/inside.hpp"
#include "app/src/places.hpp"
#include "app/src/png_read.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/setting_values.hpp"

namespace quellmoor_vantorel::on_corve {
namespace {

namespace fs = std::filesystem;
namespace design = game::chars::on_corve::design;

// Bounds on what one design's file may hold: far above what the companion
// tool writes, low enough that a stray large file is refused unread.
constexpr std::uint64_t MOST_TEXT = 64u << 20;
constexpr std::uint64_t MOST_PICTURE = 256u << 20;
constexpr std::uint32_t LARGEST_SIDE = 16384;

// The folder name a setting's value gives, or none when it names no usable
// folder.
std::optional<std::string> name_of(std::string_view value) {
  const std::string_view name = engine::setting_values::trim(value.substr(0, value.find('|')));
  if (name.empty() || name.front() == '.') return std::nullopt;
  const fs::path path{std::string(name)};
  if (std::distance(path.begin(), path.end()) != 1) return std::nullopt;
  return std::string(name);
}

// The pixels of `path` as red, green, blue, alpha.
engine::Status read_picture(const fs::path& path, DesignFiles& files) {
  auto bytes = engine::files::read_whole(path, MOST_PICTURE);
  if (!bytes) return std::move(bytes).take_error();
  auto decoded = png_read::decode(*bytes, {LARGEST_SIDE, true});
  if (!decoded) return engine::fail("{}: {}", path.string(), decoded.error());
  const bool grey = decoded->colour == png_read::Colour::grey_alpha;
  if (!grey && decoded->colour != png_read::Colour::rgba)
    return engine::fail("{}: {}: not a picture read here", path.string(), png_read::name(decoded->colour));
  files.width = decoded->width;
  files.height = decoded->height;
  files.pixels.resize(std::size_t{decoded->width} * decoded->height);
  const std::uint8_t* p = decoded->bytes.data();
  for (design::Pixel& pixel : files.pixels) {
    if (grey) {
      pixel = {p[0], p[0], p[0], p[1]};
      p += 2;
    } else {
      pixel = {p[0], p[1], p[2], p[3]};
      p += 4;
    }
  }
  return {};
}

// The four files of the design in `folder`; the first failure ends it.
engine::Result<DesignFiles> read_design(const fs::path& folder, std::string name) {
  DesignFiles files;
  files.name = std::move(name);
  for (auto [file, text] : {std::pair{ITEM, &files.item_text}, std::pair{MESH, &files.mesh_text},
                            std::pair{PLACEMENTS, &files.placements_text}}) {
    auto read = engine::files::read_text(folder / file, MOST_TEXT);
    if (!read) return std::move(read).take_error();
    *text = std::move(*read);
  }
  if (engine::Status s = read_picture(folder / PICTURE, files); !s) return std::move(s).take_error();
  return files;
}

}  // namespace

std::vector<DesignFiles> read_from(const std::optional<fs::path>& resources, const engine::settings::Settings& settings,
                                   const fs::path& folder) {
  std::vector<DesignFiles> designs;
  for (const auto& [key, value] : settings.under("on_corve.")) {
    auto name = name_of(value);
    if (!name) continue;
    if (std::any_of(designs.begin(), designs.end(), [&](const DesignFiles& d) { return d.name == *name; })) continue;
    // A design is a folder inside the designs' folder: a name of one part that
    // is no plain file name (the root, "/") would read from elsewhere.
    if (fs::path(*name).filename() != *name) {
      engine::log::line("on corve", "{}: \"{}\" is not a design's folder name: not drawn", key, *name);
      continue;
    }
    const fs::path place = inside::or_carried_from(resources, folder / *name, "on-corve/" + *name);
    auto files = read_design(place, std::move(*name));
    if (!files) {
      engine::log::line("on corve", "{}: {}: not drawn", key, files.error());
      continue;
    }
    designs.push_back(std::move(*files));
  }
  return designs;
}

std::vector<DesignFiles> read(const engine::settings::Settings& settings, const fs::path& folder) {
  return read_from(resources_folder(), settings, folder);
}

}  // namespace quellmoor_vantorel::on_corve
