#pragma once
// The GPU watch of a headless run: for every picture, which drawn records
// cover how many pixels, how many of them change when the picture is drawn
// again shaken, how many are lit and whether they touch the picture's edge.
// The watch owns its file, the tally program's parts and the numbering of
// records; the headless drawing draws the three pictures and writes the lines.

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/src/result.hpp"
#include "engine/gpu/src/renderer.hpp"
#include "engine/gpu/src/tally.hpp"

namespace quellmoor_vantorel::watch {

using gpu::renderer::Named;

struct NamedHash {
  std::size_t operator()(const Named& n) const;
};

struct Watch {
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file;
  std::unique_ptr<char[]> buffer;  // the file's 8 KiB buffer
  std::optional<std::filesystem::path> pictures;
  gpu::tally::Tally tally;
  std::unordered_map<Named, std::uint32_t, NamedHash> numbers;
  // What the drawing keeps from picture to picture: the last list of named
  // numbers, the pictured numbers with their counts, the pictures written.
  std::vector<std::uint32_t> last_named;
  std::map<std::uint32_t, std::uint64_t> pictured;
  std::uint32_t pictures_written = 0;
  // A failure the run ends with.
  std::optional<std::string> failure;

  // The watch file (created or emptied), the folder of its pictures when
  // asked (made with the folders above it), and the drawing's renderer,
  // given its shaken and names drawing.
  static engine::Result<Watch> make(const std::filesystem::path& file,
                                    const std::optional<std::filesystem::path>& pictures,
                                    gpu::renderer::Renderer& renderer);
  // The record's number; a new record is numbered next and its "N" line
  // added to `text`.
  std::uint32_t number(const gpu::resources::Resources& resources, Named named, std::string& text);
  std::uint32_t number(const gpu::resources::Ids& meshes, const gpu::resources::Ids& pictures, Named named,
                       std::string& text);
  // Runs the tally over its pictures with the edge lines (x0, y0, x1, y1)
  // into counts of at least `slots` record slots (four words each), and
  // reads them back; empty when they did not come back.
  std::vector<std::uint32_t> count(const gpu::device::Gpu& gpu, const gpu::tally::Sized& sized,
                                   const std::array<std::uint32_t, 4>& edge, std::uint32_t slots);
  // Appends the text to the file; a failure becomes the watch's.
  void write(std::string_view text);
  // Writes out what the file's buffer still holds.
  engine::Status end();
};

// The name of a mesh or picture number in a store's list, or "-".
std::string name_of(const gpu::resources::Ids& ids, std::optional<std::uint32_t> number);

}  // namespace quellmoor_vantorel::watch
