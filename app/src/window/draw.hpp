#pragma once
// The display settings on their way from the game to the renderer, once a
// refresh: the black level and the picture, the looks
// of play, the side bars beside the 4:3 picture (and the height a 2D
// picture gets), the flames and the HDR state. Each is compared with the
// copy the renderer holds and handed over only when it differs; every
// difference but the flames' and HDR's marks the renderer's settings as
// changed.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/src/play.hpp"
#include "engine/core/src/black_level.hpp"
#include "engine/core/src/hdr.hpp"
#include "engine/core/src/looks.hpp"
#include "engine/core/src/picture.hpp"
#include "engine/gpu/src/overlay.hpp"
#include "engine/platform/src/asks.hpp"

namespace quellmoor_vantorel::window {

// The note laid over the picture: its shared pixels and its rectangle. The
// same pixels come back while the note is unchanged.
struct NoteOverlay {
  std::shared_ptr<const std::vector<std::uint8_t>> pixels;
  std::array<std::uint32_t, 4> rect{};
  bool operator==(const NoteOverlay&) const = default;
};

// The readout strip shown beside the picture, and where.
struct StripShown {
  std::uint64_t strip = 0;
  std::array<std::uint32_t, 4> place{};
  std::shared_ptr<const gpu::overlay::Strip> made;  // its pixels on the card, when made with a device
  bool operator==(const StripShown&) const = default;
};

// The side bars as the renderer draws them.
struct BarsInForce {
  bool applies = false;
  std::pair<std::uint32_t, std::uint32_t> size{};
  std::uint32_t width = 0;
  bool operator==(const BarsInForce&) const = default;
};

// The renderer's copies of the display looks, and the flag that tells it
// they changed.
struct InForce {
  engine::black_level::BlackLevel black_level;
  engine::picture::Picture picture;
  std::optional<engine::looks::Looks> look;
  BarsInForce bars;
  std::optional<NoteOverlay> note;
  std::optional<StripShown> readout;
  bool changed = false;
};

// Hands the black level and the picture over.
void black_level_and_picture(InForce& held, const play::ForDrawing& values);

// The last (lighting on, lighting way, grounding) the looks were made for;
// grounding 2 is off. None: forgotten, the next refresh hands the looks over.
using LooksTriple = std::array<std::uint8_t, 3>;
LooksTriple triple_of(const engine::picture::Picture& picture);
// Takes a new looks table, then hands the looks of play over when the
// triple changed (or was forgotten) and says so.
void looks_of_play(InForce& held, std::optional<LooksTriple>& cache, engine::looks::Looks& table,
                   std::optional<engine::looks::Looks>& new_table, const engine::picture::Picture& picture);

// The side bars' last two facts (newest first): they may lag a resize.
struct BarsSeen {
  std::optional<platform::asks::Picture> newest;
  std::optional<platform::asks::Picture> previous;
};
// The width a 4:3 picture may use and the height a 2D picture gets.
struct Usable {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
Usable side_bars(InForce& held, BarsSeen& seen, const std::optional<platform::asks::Picture>& facts,
                 std::uint32_t width, std::uint32_t height);

// ---- HDR ----

// The screen's room above white: now and at the most.
struct Headroom {
  float now = 1.0f;
  float potential = 1.0f;
};
// This platform's screens have no extended range.
Headroom headroom();

// The share of the picture above white: the headroom now spread by the peak.
float hdr_take(bool on, float now, std::uint16_t peak);
// The strengths' power for a room of m: (the room x, the power).
std::pair<float, float> hdr_power(float most, std::uint16_t peak);

// The HDR state handed to the renderer.
struct HdrHanded {
  engine::hdr::ProfileLook profile;
  float power = 1.0f;
  float take = 1.0f;
};

// What the window last handed over and last said.
struct HdrRecord {
  float take = 1.0f;
  std::uint8_t mode = 255;  // 255: off
  float power = 1.0f;
  std::optional<std::pair<std::uint16_t, float>> said;  // peak, headroom now
  bool profiles_changed = false;
};

// One refresh's HDR: the state from the mode, peak, black level and the
// screen's room; the layer's range turned on or off; the renderer given a
// new state when it differs. Answers whether the screen can show HDR.
bool hdr_step(HdrRecord& record, engine::hdr::Looks& profiles, std::optional<engine::hdr::Looks>& new_profiles,
              const play::ForDrawing& values, Headroom room, const std::function<void(bool)>& extended_range,
              const std::function<void(std::optional<HdrHanded>)>& set_hdr);

}  // namespace quellmoor_vantorel::window
