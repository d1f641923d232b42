#pragma once
// The pictures beside the game's own, once a refresh: the companion tool's
// note over the picture, the performance readout's strip drawn by its own
// thread beside it, and the second renderer the Options' place previews
// draw with.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "app/src/play.hpp"
#include "app/src/previews.hpp"
#include "app/src/readout.hpp"
#include "app/src/window/draw.hpp"
#include "app/src/x_note.hpp"
#include "engine/core/src/result.hpp"
#include "engine/gpu/src/renderer/frame.hpp"
#include "engine/platform/src/asks.hpp"
#include "engine/platform/src/runner.hpp"

namespace quellmoor_vantorel::window {

using previews::Previews;

// Lays the note over the picture when it changed.
void note_overlay(InForce& held, x_note::NoteDraw& note, const play::TwoD& two_d, std::uint32_t width,
                  std::uint32_t height);

// The note as the renderer lays it over the picture.
std::optional<gpu::renderer::NoteIn> note_in(const std::optional<NoteOverlay>& note);

// Where play's picture lies in the window: x, y, width, height.
std::array<std::uint32_t, 4> play_place(const engine::picture::Picture& picture, std::uint32_t width,
                                        std::uint32_t height, std::uint32_t usable);

// The window's side of the readout, with where the game's picture lies.
struct Readout : readout::Readout {
  // The placement and what it was worked out for.
  std::optional<std::tuple<engine::picture::Picture, std::pair<std::uint32_t, std::uint32_t>,
                           std::optional<platform::asks::Picture>>>
      placed_for;
  std::pair<std::uint32_t, std::uint32_t> columns{};
};

// One refresh of the readout; writes its no-room flag for the game.
void readout_shown(InForce& held, Readout& r, play::TwoD& two_d, std::pair<std::uint32_t, std::uint32_t> size,
                   std::uint32_t usable, const std::optional<platform::asks::Picture>& facts, float scale,
                   platform::runner::Instant at);

// Starts the previews' renderer while the Options show and none is here or
// coming, from the window's renderer (none: nothing to make it on).
void previews_renderer(Previews& previews, bool in_options, const gpu::renderer::Renderer* window,
                       gpu_backend::TextureFormat format, const engine::looks::Looks& looks, bool hdr);

}  // namespace quellmoor_vantorel::window
