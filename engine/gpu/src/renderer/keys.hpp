#pragma once
// The keys that name pipeline variants and whole pipeline sets: the key of a
// pipeline inside a set (`Kind`), the in-order sets (`Ordered`), the keys one
// frame needs (`SetKeys`), the key of a set a settings mix needs
// (`Prepared`), and the run's up-front mode, which says how much of each key
// is fitted ahead.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/src/log.hpp"
#include "engine/gpu/src/gpu_backend.hpp"
#include "engine/gpu/src/looks.hpp"
#include "engine/gpu/src/picture.hpp"

namespace gpu::renderer {

using gpu::looks::Ways;
using gpu::picture::OutputPaths;
using gpu::picture::Paths;
using gpu_backend::TextureFormat;

// The up-front mode of a value of UP_FRONT: "off" 0, "simple" 1, anything
// else (or nothing) 2, the full mode.
std::uint8_t fit_mode_of(const char* value);
// The run's up-front mode, read once from UP_FRONT; the first reading
// prints "[up-front] mode {}".
std::uint8_t fit_mode();

// The in-order sets: the console's drawing order, a scene set (plain or
// with a looks byte, lit or not), and the area marks.
struct Order {
  bool operator==(const Order&) const = default;
};
struct OrderedScene {
  bool lit = false;
  std::uint8_t looks = 0;
  bool operator==(const OrderedScene&) const = default;
};
struct OrderedMarks {
  std::optional<bool> target;
  bool operator==(const OrderedMarks&) const = default;
};
using Ordered = std::variant<Order, OrderedScene, OrderedMarks>;

// The key of one pipeline inside a set.
struct Kind {
  std::uint32_t shade = 0;   // 0 opaque, 1 add, 2 subtract, 3 average, 4 add a quarter, 5 hold, 6 hold white
  std::uint8_t stencil = 0;  // 0 none, 1 writes the reference, 2 only where it differs
  bool cuts = true;          // the draw may cut texels out
  bool mesh = false;         // vs_mesh, else vs_scene
  bool marked = false;       // an opaque draw writing the mark target
  bool no_layer = false;     // an opaque draw that is no light layer

  auto operator<=>(const Kind&) const = default;
};

struct KindHash {
  std::size_t operator()(const Kind& k) const noexcept {
    std::uint64_t h = k.shade;
    h = h * 0x100000001b3ull ^ k.stencil;
    h = h * 0x100000001b3ull ^ (static_cast<unsigned>(k.cuts) | static_cast<unsigned>(k.mesh) << 1 |
                                static_cast<unsigned>(k.marked) << 2 | static_cast<unsigned>(k.no_layer) << 3);
    return static_cast<std::size_t>(h);
  }
};

// The pipeline of `kind` in a set (a map from Kind); a set made without
// pipelines for draws that are no light layer answers with the plain one.
// Every set holds every plain kind its builder makes, so a missing plain
// kind is a programming fault and stops the program.
template <typename Set>
const typename Set::mapped_type& pipeline_of(const Set& set, const Kind& kind) {
  if (auto found = set.find(kind); found != set.end()) return found->second;
  Kind plain = kind;
  plain.no_layer = false;
  if (auto found = set.find(plain); found != set.end()) return found->second;
  engine::log::line("gpu", "a pipeline set without the kind of shade {}, stencil {}: a fault of its builder",
                    kind.shade, kind.stencil);
  std::abort();
}

// A scene ask of a frame: the scene cache's key, and the looks cache's too
// when the looks byte is not 0.
struct SceneAsk {
  Paths paths;
  bool hdr = false;
  bool marks = false;
  std::uint8_t looks = 0;
  Ways ways;
  bool operator==(const SceneAsk&) const = default;
};

// The variants one frame, or one up-front step, needs: one list per cache.
struct SetKeys {
  std::vector<std::pair<std::uint8_t, bool>> looks;  // looks byte, hdr
  std::vector<SceneAsk> scene;
  std::vector<std::pair<Paths, std::optional<bool>>> area_marks;
  std::vector<Ordered> ordered;
  std::vector<OutputPaths> outputs;  // unmasked: each pass masks
  TextureFormat format = TextureFormat::bgra8unorm;
  bool hdr_on = false;
  bool operator==(const SetKeys&) const = default;

  // One list per entry, in the order looks, scene, area_marks, ordered,
  // outputs: each holds that entry alone, with this format and hdr_on.
  std::vector<SetKeys> singles() const;
};

// The key of one whole pipeline set a settings mix needs.
struct Prepared {
  Paths paths;
  OutputPaths output;
  bool lit = false;     // the HDR drawing is in use
  bool hdr_on = false;  // HDR on
  std::vector<std::pair<std::uint8_t, Ways>> looks;  // one per distinct look of the areas of play
  TextureFormat format = TextureFormat::bgra8unorm;
  bool area = false;        // the effects' area is drawn
  bool dots = false;        // the effects' dots are drawn
  bool stencil = false;     // the depth format has stencil
  bool jitter_2d = false;
  bool game_light = false;  // the area's profile look has the game's light past white
  bool operator==(const Prepared&) const = default;
};

// The printed forms, one line each, naming every field in order.
std::string to_string(const Ordered& ordered);
std::string to_string(const SetKeys& keys);
std::string to_string(const Prepared& prepared);

}  // namespace gpu::renderer
