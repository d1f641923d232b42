#pragma once
// The still objects' grounding bake: every model the places put into the
// maps traced at its place, with the room faces it darkens, into one cache
// file per placement.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/src/grounding.hpp"
#include "engine/core/src/result.hpp"

namespace quellmoor_vantorel::grounding {

// A still object as the places' code puts it: its mesh, the chunk-name
// prefix of its map, the place that put it, and its turn in 4096ths and
// place in 256ths of a metre.
struct Placement {
  std::string mesh;
  std::string prefix;
  std::string place;
  std::array<std::int32_t, 9> turn{4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
  std::array<std::int32_t, 3> move{};
};

struct Listing {
  std::vector<Placement> placements;
  std::uint64_t unheld_models = 0;   // models no library holds
  std::uint64_t stopped_places = 0;  // places whose code stopped on some ways
};

// Lists the still objects of the data folder.
using Lister = std::function<engine::Result<Listing>(const std::filesystem::path& data)>;

// The still objects' listing from the places' code; a failure while the
// place table holds no place, so no bake of an empty listing is stamped.
engine::Result<Listing> listed(const std::filesystem::path& data);

// The bake over the placements `list` gives, on the card `make` opens.
engine::Status objects_listed(const std::filesystem::path& data, bool only_roof, const Told& progress,
                              const Lister& list, const MakeBaker& make = {});

}  // namespace quellmoor_vantorel::grounding
