#pragma once
// The frame-rate setting: the most pictures a second the player allows, or
// the screen's own rate ("native").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine::window {

// The settings key of the frame rate.
inline constexpr std::string_view FRAME_RATE_KEY = "frame_rate";

struct FrameRate {
  // The rates the player can choose, after "native", in the order of the choice.
  static constexpr std::uint32_t CHOICES[4] = {240, 120, 60, 30};

  // None: native, the screen's own rate.
  std::optional<std::uint32_t> rate;

  // The settings text: "native" for none, else the rate in decimal.
  std::string key() const;

  // The choice one step from (chosen, rate) in `direction` (+1 or −1) among
  // native, 240, 120, 60, 30, wrapping round; a rate not among them, or
  // `chosen` false, counts as native. Answers the new (chosen, rate); native
  // is (false, 0).
  struct Choice {
    bool chosen = false;
    std::uint32_t rate = 0;
    bool operator==(const Choice&) const = default;
  };
  static Choice stepped(bool chosen, std::uint32_t rate, int direction);

  // The setting's value read: absent gives native; the trimmed text
  // "native" gives native; the key text of 240, 120, 60 or 30 gives that
  // rate; any other value prints
  // "[settings] frame_rate={}: native, 240, 120, 60 or 30: native kept"
  // and gives native.
  static FrameRate from_setting(std::optional<std::string_view> value);

  bool operator==(const FrameRate&) const = default;
};

}  // namespace engine::window
