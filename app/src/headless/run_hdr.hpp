#pragma once
// The screen a headless run simulates with room above white: how much of
// that room the picture takes (s) and the power every glow strength of the
// look is raised to (g, the strengths being sized for a room of 16).

#include <optional>
#include <string>

#include "engine/core/src/black_level.hpp"
#include "engine/core/src/hdr.hpp"
#include "engine/gpu/src/renderer.hpp"

namespace quellmoor_vantorel::headless {

struct RunHdr {
  engine::hdr::Looks looks;  // dark and lit
  std::uint8_t mode = engine::hdr::OFF;  // OFF when the simulation is not in effect
  float s = 1.0f;
  float g = 1.0f;
  float now = 1.0f;
  float most = 16.0f;

  // In effect only with the HDR mode on and the black level on.
  static RunHdr make(const engine::hdr::Hdr& hdr, const engine::black_level::BlackLevel& black_level,
                     engine::hdr::Looks looks, float now, float most);
  // The HDR look for the renderer: the mode's profile with g, beside s; none
  // when not in effect.
  std::optional<gpu::renderer::HdrOn> look() const;
  // The game's HDR and black-level settings as they are now: the mode, s and
  // g worked out again; true when any of them changed.
  bool follow(const engine::hdr::Hdr& hdr, const engine::black_level::BlackLevel& black_level);
  // "dark at HDR PEAK {}", "lit at HDR PEAK {}" or "not in use".
  std::string said(std::uint16_t peak) const;
};

// The picture factor and strength power for a peak `peak`.
float picture_factor(float now, std::uint16_t peak);
float strength_power(float now, float most, std::uint16_t peak);

}  // namespace quellmoor_vantorel::headless
