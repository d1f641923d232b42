// The watch's drawing of one picture: the frame drawn as names, shaken and
// plain, the tally counted on the card, and the watch file's lines.
#include <algorithm>
#include <bit>
#include <cstring>
#include <map>

#include <fmt/format.h>

#include "app/src/headless/offline.hpp"
#include "engine/gpu/src/renderer/frame.hpp"

namespace quellmoor_vantorel::headless {

namespace {

using namespace gpu_backend;

// The four counts of one record slot, as the tally program adds them.
struct Slot {
  std::uint64_t pixels = 0, differing = 0, lit = 0, edge = 0;
};

}  // namespace

// The names the renderer drew (into its scene picture) copied into the
// tally's names picture at the place the scene takes in the target; nothing
// is named where the scene does not lie 1:1 in the target.
void Offline::names_into_tally(const gpu::tally::Sized& sized) {
  const auto& device = renderer.gpu.device;
  std::vector<std::byte> zeros(std::size_t{sized.width} * sized.height * 8);
  renderer.gpu.queue.write_texture({sized.names, 0, {0, 0, 0}, TextureAspect::all}, zeros,
                                   {0, 8 * sized.width, sized.height}, {sized.width, sized.height, 1});
  if (!renderer.targets) return;
  const gpu::renderer::Targets& t = *renderer.targets;
  const gpu::renderer::Geometry g = gpu::renderer::geometry_of(renderer, two_d_->shown, target_.width,
                                                               target_.height, 2);
  std::uint32_t x = 0, y = 0;
  if (t.width == sized.width && t.height == sized.height) {
  } else if (!g.own_pixels && t.width == g.placing.target_width && t.height == g.placing.target_height &&
             g.placing.x + t.width <= sized.width && g.placing.y + t.height <= sized.height) {
    x = g.placing.x;
    y = g.placing.y;
  } else {
    return;
  }
  CommandEncoder encoder = device.create_command_encoder("tally names");
  encoder.copy_texture_to_texture({t.scene, 0, {0, 0, 0}, TextureAspect::all},
                                  {sized.names, 0, {x, y, 0}, TextureAspect::all}, {t.width, t.height, 1});
  renderer.gpu.queue.submit({encoder.finish()});
}

void Offline::watched(const platform::runner::DrawArgs& args, std::uint64_t game_frame) {
  watch::Watch& w = *watch;
  const auto& device = renderer.gpu.device;
  const auto& queue = renderer.gpu.queue;
  const engine::draw2d::Canvas& canvas = two_d_->shown;
  const gpu::renderer::DrawingTarget target{target_.view, target_.format, target_.width, target_.height};
  // 1-3. The names, what was named and left out; then shaken and plain.
  renderer.scratch.keeps_things = true;
  gpu::renderer::draw_frames_checked(renderer, args.frames, canvas, target, 2, args.blend);
  const std::vector<gpu::renderer::Named> things = renderer.scratch.things;
  const std::vector<std::pair<gpu::renderer::Named, gpu::renderer::LeftOut>> left = renderer.scratch.left_out;
  if (things.empty() && left.empty()) {
    gpu::renderer::draw_frames_checked(renderer, args.frames, canvas, target, 0, args.blend);
    return;
  }
  const gpu::tally::Sized& sized = w.tally.sized(device, target_.width, target_.height, target_.format);
  names_into_tally(sized);
  gpu::renderer::draw_frames_checked(renderer, args.frames, canvas, target, 1, args.blend);
  gpu::tally::copy(device, queue, target_.texture, sized.shaken);
  gpu::renderer::draw_frames_checked(renderer, args.frames, canvas, target, 0, args.blend);
  gpu::tally::copy(device, queue, target_.texture, sized.plain);

  // 4. The centred 4:3 picture area's edge lines.
  const std::uint32_t width = target_.width, height = target_.height;
  const auto h = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{width} * 3 / 4, height));
  const auto aw = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{h} * 4 / 3, width));
  const std::uint32_t x0 = (width - aw) / 2, y0 = (height - h) / 2;
  const std::array<std::uint32_t, 4> edge{x0, y0, x0 + aw - 1, y0 + h - 1};

  // 5. The counts: four words a record slot, slot 0 for nothing drawn.
  const std::uint32_t slots =
      std::max<std::uint32_t>(1024, std::bit_ceil(static_cast<std::uint32_t>(things.size()) + 1));
  const std::vector<std::uint32_t> counts = w.count(renderer.gpu, sized, edge, slots);
  const auto slot = [&counts](std::size_t s) {
    if (4 * s + 3 >= counts.size()) return Slot{};
    return Slot{counts[4 * s], counts[4 * s + 1], counts[4 * s + 2], counts[4 * s + 3]};
  };

  // 6. Each slot with pixels, under its record's number.
  std::string text;
  const std::uint64_t drawn = tallies.pictures_drawn;
  std::map<std::uint32_t, Slot> entries;
  std::uint64_t all_differing = 0;
  for (std::size_t s = 0; s < counts.size() / 4; ++s) {
    const Slot c = slot(s);
    all_differing += c.differing;
    if (s == 0 || c.pixels == 0 || s - 1 >= things.size()) continue;
    Slot& e = entries[w.number(renderer.resources, things[s - 1], text)];
    e.pixels += c.pixels;
    e.differing += c.differing;
    e.lit += c.lit;
    e.edge |= c.edge;
  }
  // 7. The named things drawn, effects aside, as they come and go.
  std::vector<std::uint32_t> named;
  for (const gpu::renderer::Named& n : things)
    if (n.kind != gpu::renderer::Named::effect) named.push_back(w.number(renderer.resources, n, text));
  std::sort(named.begin(), named.end());
  named.erase(std::unique(named.begin(), named.end()), named.end());
  if (named != w.last_named) {
    text += fmt::format("A {}", drawn);
    for (std::uint32_t n : named)
      if (!std::binary_search(w.last_named.begin(), w.last_named.end(), n)) text += fmt::format(" +{}", n);
    for (std::uint32_t n : w.last_named)
      if (!std::binary_search(named.begin(), named.end(), n)) text += fmt::format(" -{}", n);
    text += '\n';
    w.last_named = std::move(named);
  }
  // 8. The picture line: the newest frame's step and its camera's place,
  // the view the blend moves unless the frame cut.
  const engine::scene::Frame& newest = args.frames.current;
  std::uint64_t numbered_pixels = 0;
  for (const auto& [n, e] : entries) numbered_pixels += e.pixels;
  text += fmt::format("P {} {} {} {:.3f} {} {:.3f} {:.3f} {:.3f} {} {}", drawn, game_frame, newest.step, args.blend,
                      newest.no_blend, newest.camera.place[0], newest.camera.place[1], newest.camera.place[2],
                      numbered_pixels, all_differing);
  if (const Slot none = slot(0); none.differing > 0)
    text += fmt::format(" 0:{}:{}:{}:0", none.pixels, none.differing, none.lit);
  for (const auto& [n, e] : entries) text += fmt::format(" {}:{}:{}:{}:{}", n, e.pixels, e.differing, e.lit, e.edge);
  text += '\n';
  // 9. What was left out, and why.
  for (const auto& [thing, why] : left)
    text += fmt::format("L {} {} {}\n", drawn, w.number(renderer.resources, thing, text),
                        gpu::renderer::left_out_word(why));
  // 10.
  w.write(text);
  // 11. The picture of the thing that changed most when shaken.
  if (!w.pictures || w.pictures_written >= 40) return;
  const std::uint64_t least = std::uint64_t{width} * height / 28800;
  std::optional<std::pair<std::uint32_t, std::uint64_t>> most;
  for (const auto& [n, e] : entries)
    if (e.differing > least && (!most || e.differing > most->second)) most = std::pair{n, e.differing};
  if (!most) return;
  if (const auto before = w.pictured.find(most->first);
      before != w.pictured.end() && 2 * before->second >= most->second)
    return;
  w.pictured[most->first] = most->second;
  const gpu::device::ReadBack plain = gpu::device::read_texture(renderer.gpu, sized.plain, target_.format, width, height);
  const gpu::device::ReadBack shaken =
      gpu::device::read_texture(renderer.gpu, sized.shaken, target_.format, width, height);
  const auto bytes_of = [this](const std::vector<std::uint8_t>& raw) {
    return target_.format == TextureFormat::rgba16float ? halves_to_bytes(raw) : raw;
  };
  const std::vector<std::uint8_t> plain_bytes = bytes_of(plain.bytes);
  std::vector<std::uint8_t> marked = plain_bytes;
  if (shaken.came_back && shaken.bytes.size() == plain.bytes.size()) {
    const std::size_t texel = target_.format == TextureFormat::rgba16float ? 8 : 4;
    for (std::size_t p = 0; p * 4 < marked.size(); ++p) {
      // Red, green and blue compared; alpha is not the picture's colour.
      const std::size_t channels = texel / 4 * 3;
      if (std::memcmp(&plain.bytes[p * texel], &shaken.bytes[p * texel], channels) != 0) {
        marked[p * 4] = 255;
        marked[p * 4 + 1] = 0;
        marked[p * 4 + 2] = 255;
        marked[p * 4 + 3] = 255;
      }
    }
  }
  for (const auto& [how, picture] : {std::pair{"plain", &plain_bytes}, std::pair{"marked", static_cast<const std::vector<std::uint8_t>*>(&marked)}}) {
    const std::filesystem::path path =
        *w.pictures / fmt::format("frame-{:06}-thing-{}-{}.png", game_frame, most->first, how);
    if (engine::Status s = write_png(path, width, height, *picture); !s && !w.failure) w.failure = s.error();
  }
  w.pictures_written += 1;
}

}  // namespace quellmoor_vantorel::headless
