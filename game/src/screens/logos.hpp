#pragma once
// The logos' drawing and their wait for files, and the options' two forms:
// read from the settings file's "game." keys at boot, written back as pairs.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/src/named.hpp"
#include "engine/core/src/settings.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; struct Options; }

namespace game::screens::logos {

// Where a logo lies: its offset from the canvas centre and its size.
struct Placement {
  std::int32_t x = 0, y = 0;
  std::int32_t width = 0, height = 0;
};
inline constexpr Placement TORVAN = {-192, -192, 384, 384};
inline constexpr Placement BRYL = {-208, -80, 416, 160};

// Draws a logo: white over the whole screen, then, when shown, its picture
// at the placement of the logo state under way.
void draw_logo(world::World& world, StepIo& io, bool shown, std::uint32_t texture);
// True once, at the end of a wait of at least three calls: the first starts
// the wait (and the pad's start pattern), the next ones ask the file queue.
bool wait_for_files(world::World& world, StepIo& io);
// Asks the file queue for the picture of disc file `n`; answers its ticket.
std::uint32_t read_picture(world::World& world, StepIo& io, std::uint32_t n);

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Reads the options from the settings at boot: every "game." key that parses
// for its field, the touch pad's actions, two-channel sound, and the music
// and effects levels at most 128. Without any "game." key nothing changes.
void read_option_keys(Options& options, const engine::settings::Settings& settings);
// The options as settings pairs, in the order of the record's walk, the
// touch pad's bit left out of the masks, then "game.touch_pad".
Pairs option_pairs(const Options& options);
// The "game.touch_pad" text: the actions whose mask has the touch pad's bit,
// joined with "+", or "none".
std::string touch_pad_names(const Options& options);

// Fills a record from the settings' "game." keys ("game.controls.3" for a
// list's element): a key present whose trimmed text parses for the field's
// type replaces the field; anything else leaves it as it was, unreported.
class FromKeys : public engine::named::Visitor {
 public:
  explicit FromKeys(const engine::settings::Settings& settings) : settings_(settings) {}
  void leaf(std::string_view name, engine::named::LeafRef value) override;
  void list(std::string_view name, std::size_t& count) override;

 private:
  const engine::settings::Settings& settings_;
  std::optional<std::string> list_;
  std::size_t index_ = 0;
};

// Turns a record into (key, value text) pairs under the keys FromKeys reads.
class ToKeys : public engine::named::Visitor {
 public:
  void leaf(std::string_view name, engine::named::LeafRef value) override;
  void list(std::string_view name, std::size_t& count) override;
  Pairs pairs;

 private:
  std::optional<std::string> list_;
  std::size_t index_ = 0;
};

}  // namespace game::screens::logos
