/*
 * Each refresh, the note and the readout strip are worked out anew and compared with the copies in
 * the shared InForce; a difference raises its changed flag, which is never lowered here. The
 * readout also keeps the columns worked out for the last picture, size and facts, so an unchanged
 * window costs only a comparison. The previews' renderer borrows the window renderer's device,
 * folder and flames, so it can only start once that one exists.
 */
#include "app/src/window/beside.hpp"

#include <algorithm>

#include "engine/core/src/log.hpp"
#include "engine/gpu/src/picture.hpp"

namespace quellmoor_vantorel::window {

void note_overlay(InForce& held, x_note::NoteDraw& note, const play::TwoD& two_d, std::uint32_t width,
                  std::uint32_t height) {
  std::optional<NoteOverlay> now;
  // Filled only while empty: once the note has a record, a later note picture in two_d does not
  // replace it.
  if (note.record.empty()) note.record = two_d.note_picture;
  if (auto made = note.overlay(two_d.note_source, two_d.shown_values.overlay, width, height)) {
    now = NoteOverlay{std::move(made->first), made->second};
  }
  // A note that goes away counts as a change too. Pixels compare by pointer, so a new buffer with
  // equal bytes still marks a change.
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
  // The 4:3 box is limited by the usable width first, then by the height: usable 1000 and height
  // 600 give 600 rows, hence 800 columns. The products are taken in 64 bits so that a large width
  // cannot wrap.
  const std::uint32_t box_h = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{usable} * 3 / 4, height));
  const std::uint32_t box_w = static_cast<std::uint32_t>(std::min<std::uint64_t>(usable, std::uint64_t{box_h} * 4 / 3));
  const engine::picture::Area box{(usable - box_w) / 2, (height - box_h) / 2, box_w, box_h};
  const engine::picture::Placing placing = picture.placing(usable, height, box, 320, 224);
  std::array<std::uint32_t, 4> place = placing.placed
                                           ? std::array{placing.x, placing.y, placing.width, placing.height}
                                           : std::array{box.x, box.y, box.width, box.height};
  // The box was centred in the usable width; this moves it into the whole window, by 100 for
  // usable 800 in 1000. The min keeps the unsigned subtraction from wrapping.
  place[0] += (width - std::min(usable, width)) / 2;
  return place;
}

void readout_shown(InForce& held, Readout& r, play::TwoD& two_d, std::pair<std::uint32_t, std::uint32_t> size,
                   std::uint32_t usable, const std::optional<platform::asks::Picture>& facts, float scale,
                   platform::runner::Instant at) {
  const play::ForDrawing& values = two_d.shown_values;
  if (values.readout != 0) {
    const auto& [width, height] = size;
    const auto key = std::tuple{values.picture, size, facts};
    if (r.placed_for != key) {
      std::optional<gpu::picture::Narrowing> narrowing;
      if (facts) narrowing = gpu::picture::Narrowing{facts->width, facts->height, facts->picture_width};
      r.columns = gpu::picture::columns(values.picture, width, height, narrowing);
      r.placed_for = key;
      // Worked out for the log line alone; the strip is placed from the columns.
      const auto place = play_place(values.picture, width, height, usable);
      engine::log::line("readout",
                        "the window's {}x{} pixels (its own width {}): play's picture {}x{} at {},{}; every screen's on "
                        "columns {}..{}",
                        width, height, usable, place[2], place[3], place[0], place[1], r.columns.first, r.columns.second);
    }
  }
  const readout::Strip* strip = r.shown(values.readout, values.readout_left, size, r.columns, scale, at);
  std::optional<StripShown> slot;
  // A strip whose picture is not there yet leaves the slot empty, which takes down one shown
  // before.
  if (strip && strip->picture) slot = StripShown{strip->number, strip->place, strip->made};
  if (slot != held.readout) held.changed = true;
  held.readout = slot;
  two_d.from_drawing.readout_no_room = r.shared && r.no_room;
}

void previews_renderer(Previews& previews, bool in_options, const gpu::renderer::Renderer* window,
                       gpu_backend::TextureFormat format, const engine::looks::Looks& looks, bool hdr) {
  if (!in_options || !window || previews.has_renderer()) return;
  // A failed start is only logged, and play goes on.
  if (engine::Status started =
          previews.make_renderer(window->gpu, window->resources.folder, format, looks, hdr, window->flames);
      !started) {
    engine::log::line("previews", "no thread for their drawing ({}): made at their first picture", started.error());
  }
}

}  // namespace quellmoor_vantorel::window
