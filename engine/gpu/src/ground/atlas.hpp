#pragma once
// The atlas's bookkeeping, kept on the host: shelves per layer, who owns
// what, which layer is taken back when it is full, and the allocator of
// record ranges in the places table.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/gpu/src/ground/still.hpp"

namespace gpu::ground {

// Who a chart in the atlas belongs to.
struct Owner {
  // The offline bakes: never let go.
  struct Bake {
    friend bool operator==(const Bake&, const Bake&) = default;
  };
  struct Room {
    std::string name;
    friend bool operator==(const Room&, const Room&) = default;
  };
  struct Placement {
    still::Key key;
    friend bool operator==(const Placement&, const Placement&) = default;
  };
  // A room face recharted because still objects shade it.
  struct Face {
    std::shared_ptr<const std::string> room;
    std::uint32_t face = 0;
    friend bool operator==(const Face& a, const Face& b) {
      return a.face == b.face && (a.room == b.room || (a.room && b.room && *a.room == *b.room));
    }
  };
  std::variant<Bake, Room, Placement, Face> is;
  friend bool operator==(const Owner&, const Owner&) = default;
};

namespace atlas {

inline constexpr std::uint32_t SIDE = 2048;

// One layer's shelves: (top row, height, first free column) each, and the
// first row below the lowest.
struct Shelves {
  std::vector<std::array<std::uint32_t, 3>> shelves;
  std::uint32_t top = 0;
  // A place (x, y) for a w x h chart on this layer, taken; none when full.
  std::optional<std::array<std::uint32_t, 2>> place(std::uint32_t w, std::uint32_t h);
};

// Where a chart went, and what the card must do about it.
struct Placed {
  std::array<std::uint32_t, 3> at{};  // x, y, layer
  std::optional<std::uint32_t> grown_from;  // the layer count before growing, when it grew
  bool took_back = false;             // a layer that had owners was taken back
  std::vector<Owner> let_go;          // the owners of the layer taken back, in order
};

struct Atlas {
  std::vector<Shelves> shelves;            // per layer
  std::vector<std::vector<Owner>> owners;  // per layer, each once
  std::vector<std::uint64_t> last_used;    // per layer: the latest frame it was placed in or asked for
  std::uint32_t layers = 0;
  std::uint32_t most_layers = 0;

  static Atlas of(std::uint32_t layers, std::uint32_t most_layers);
  // Places a w x h chart for `owner` in frame `frame`: on the first layer
  // with room, else on new layers, else on the least recently used layer
  // taken back whole. None when too big or when every layer is in use this frame.
  std::optional<Placed> place(std::uint32_t w, std::uint32_t h, const Owner& owner, std::uint64_t frame);
  // Marks a layer as used in `frame`.
  void used(std::uint32_t layer, std::uint64_t frame);
  // Empties every layer; the layer count stays.
  void empty();
};

// Removes every owner equal to `owner` from every layer's list.
void forget(std::vector<std::vector<Owner>>& owners, const Owner& owner);

// Ranges of records in the places table: free runs (start, length) sorted
// by start and merged, and the first record never handed out.
struct Blocks {
  std::vector<std::array<std::uint32_t, 2>> free;
  std::uint32_t end = 0;
  // The start of a range of n records: the first free run long enough, else the end.
  std::uint32_t take(std::uint32_t n);
  void give(std::uint32_t start, std::uint32_t n);
};

}  // namespace atlas
}  // namespace gpu::ground
