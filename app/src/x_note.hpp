#pragma once
// The companion tool's note laid over the picture: a button icon with the
// word "Skip" inside a ring that fills while the button is held, or with
// "Continue". Where the badge sits and how big it is come from the note
// file, followed while the game runs (looked at once a second at most).

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/src/live.hpp"
#include "app/src/x_note_art.hpp"

namespace quellmoor_vantorel::x_note {

// Where the badge sits (shares of the free width and height) and its size
// in quarter steps.
struct Settings {
  float across = 1.0f;
  float down = 1.0f;
  std::uint8_t size = 4;
  bool operator==(const Settings&) const = default;
};

// The note file's text read over the defaults: "#" lines are comments,
// lines without "=" or whose value is no finite number are skipped, later
// lines win.
Settings read_settings(std::string_view text);

// The request word's parts.
inline constexpr std::uint32_t CONTINUE = 0, SKIP = 1, NO_BADGE = 2;

struct NoteDraw {
  using Clock = std::chrono::steady_clock;
  using Result = std::optional<std::pair<std::shared_ptr<const std::vector<std::uint8_t>>, std::array<std::uint32_t, 4>>>;

  // The records folder and the record of the buttons' picture, given by the owner.
  std::filesystem::path data;
  std::string record;
  // The word's font files, tried in order, and the family asked of the system after them.
  std::vector<std::filesystem::path> fonts{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
  std::string font_family = "DejaVu Sans";
  std::function<Clock::time_point()> now = [] { return Clock::now(); };

  // The badge for the request word over a drawable `width` × `height`:
  // premultiplied RGBA pixels and their place (x, y, width, height); the
  // same shared pixels while nothing changes.
  Result overlay(const std::filesystem::path& source, std::uint32_t word, std::uint32_t width, std::uint32_t height);

  Settings settings;

 private:
  struct BaseKey {
    std::uint32_t skip, icon, z;
    bool operator==(const BaseKey&) const = default;
  };
  struct ResultKey {
    std::uint32_t word, width, height;
    Settings settings;
    bool operator==(const ResultKey&) const = default;
  };
  void follow(const std::filesystem::path& source);
  bool load_art();

  std::optional<Clock::time_point> looked_at_;
  std::optional<std::optional<live::Stamp>> stamp_;  // none: never looked at
  enum class ArtState : std::uint8_t { not_loaded, loaded, failed } art_state_ = ArtState::not_loaded;
  x_note_art::Art art_;
  std::optional<BaseKey> base_key_;
  std::vector<float> base_;
  std::uint32_t base_width_ = 0, base_height_ = 0;
  std::optional<ResultKey> result_key_;
  Result result_;
};

}  // namespace quellmoor_vantorel::x_note
