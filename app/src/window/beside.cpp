#include "app/src/window/beside.hpp"

#include <algorithm>
#include <bit>
#include <system_error>

#include "engine/core/src/log.hpp"
#include "engine/core/src/threads.hpp"
#include "engine/gpu/src/picture.hpp"

namespace quellmoor_vantorel::window {

void note_overlay(InForce& held, x_note::NoteDraw& note, const play::TwoD& two_d, std::uint32_t width,
                  std::uint32_t height) {
  std::optional<NoteOverlay> now;
  if (note.record.empty()) note.record = two_d.note_picture;
  if (auto made = note.overlay(two_d.note_source, two_d.shown_values.overlay, width, height)) {
    now = NoteOverlay{std::move(made->first), made->second};
  }
  if (now != held.note) held.changed = true;
  held.note = std::move(now);
}

std::optional<gpu::renderer::NoteIn> note_in(const std::optional<NoteOverlay>& note) {
  if (!note || !note->pixels) return std::nullopt;
  const auto& [x, y, w, h] = note->rect;
  return gpu::renderer::NoteIn{*note->pixels, w, h,
                               {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)}};
}

std::array<std::uint32_t, 4> play_place(const engine::picture::Picture& picture, std::uint32_t width,
                                        std::uint32_t height, std::uint32_t usable) {
  const std::uint32_t box_h = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{usable} * 3 / 4, height));
  const std::uint32_t box_w = static_cast<std::uint32_t>(std::min<std::uint64_t>(usable, std::uint64_t{box_h} * 4 / 3));
  const engine::picture::Area box{(usable - box_w) / 2, (height - box_h) / 2, box_w, box_h};
  const engine::picture::Placing placing = picture.placing(usable, height, box, 320, 224);
  std::array<std::uint32_t, 4> place = placing.placed
                                           ? std::array{placing.x, placing.y, placing.width, placing.height}
                                           : std::array{box.x, box.y, box.width, box.height};
  place[0] += (width - std::min(usable, width)) / 2;
  return place;
}

StartReadout readout_thread() {
  return [](std::shared_ptr<readout::Shared> shared) -> engine::Status {
    try {
      engine::threads::start("readout", [shared] { readout::body(shared); }).detach();
    } catch (const std::system_error& e) {
      return engine::fail("{}", e.what());
    }
    return {};
  };
}

void readout_shown(InForce& held, Readout& r, play::TwoD& two_d, std::pair<std::uint32_t, std::uint32_t> size,
                   std::uint32_t usable, const std::optional<platform::asks::Picture>& facts, float scale,
                   platform::runner::Instant at) {
  const play::ForDrawing& values = two_d.shown_values;
  std::optional<StripShown> slot;
  if (values.readout == 0) {
    if (r.shared) {
      r.shared->mode = 0;
      r.shared->wake.release();
      r.shared.reset();
    }
    r.held.reset();
    r.sent.reset();
    r.no_room = false;
    if (held.readout) held.changed = true;
    held.readout.reset();
  } else {
    const auto& [width, height] = size;
    const auto key = std::tuple{values.picture, size, facts};
    if (r.placed_for != key) {
      std::optional<gpu::picture::Narrowing> narrowing;
      if (facts) narrowing = gpu::picture::Narrowing{facts->width, facts->height, facts->picture_width};
      r.columns = gpu::picture::columns(values.picture, width, height, narrowing);
      r.placed_for = key;
      const auto place = play_place(values.picture, width, height, usable);
      engine::log::line("readout",
                        "the window's {}x{} pixels (its own width {}): play's picture {}x{} at {},{}; every screen's on "
                        "columns {}..{}",
                        width, height, usable, place[2], place[3], place[0], place[1], r.columns.first, r.columns.second);
    }
    readout::Params params;
    params.mode = static_cast<std::uint8_t>((values.readout_left ? 16 : 0) + (values.readout == 1 ? 1 : 2));
    params.size = std::uint64_t{width} << 32 | height;
    params.scale = 1.0f;
    params.columns = std::uint64_t{r.columns.first} << 32 | r.columns.second;
    params.scale = std::max(scale, 1.0f);
    if (!r.shared) {
      r.shared = std::make_shared<readout::Shared>(params);
      r.shared->device = r.device;
      r.sent = params;
      if (engine::Status started = r.start(r.shared); !started) {
        engine::log::line("readout", "no thread ({}): no readout", started.error());
        r.shared->stopped = 1;
      } else {
        ++r.starts;
      }
    }
    if (!r.shared->stopped) {
      ++r.refreshes;
      const auto micros = static_cast<std::uint64_t>(at.count() / 1000);
      r.shared->heartbeat = micros << 24 | (r.refreshes & 0xFFFFFF);
      if (r.sent != params) {
        r.shared->mode = params.mode;
        r.shared->size = params.size;
        r.shared->scale = std::bit_cast<std::uint32_t>(params.scale);
        r.shared->columns = params.columns;
        r.sent = params;
        r.shared->wake.release();
      }
      // Only when the lock is free: a busy readout never delays a frame.
      if (std::unique_lock lock(r.shared->lock, std::try_to_lock); lock && r.shared->strip && !r.shared->taken &&
                                                                     r.shared->strip->params == params) {
        r.shared->taken = true;
        r.held = r.shared->strip;
        r.no_room = !r.held->picture;
      }
    }
    if (r.held && r.held->picture && r.held->params == params) slot = StripShown{r.held->number, r.held->place, r.held->made};
    if (slot != held.readout) held.changed = true;
    held.readout = slot;
  }
  two_d.from_drawing.readout_no_room = r.shared && r.no_room;
}

void previews_renderer(Previews& previews, bool in_options, const gpu::renderer::Renderer* window,
                       gpu_backend::TextureFormat format, const engine::looks::Looks& looks, bool hdr) {
  if (!in_options || !window || previews.has_renderer()) return;
  if (engine::Status started =
          previews.make_renderer(window->gpu, window->resources.folder, format, looks, hdr, window->flames);
      !started) {
    engine::log::line("previews", "no thread for their drawing ({}): made at their first picture", started.error());
  }
}

}  // namespace quellmoor_vantorel::window
