/*
 * Draws the window's pictures: WindowDraw::draw runs the steps of one picture, and RendererDrawer
 * carries them out on the renderer, the again-picture and the screen. The game's settings are
 * first gathered in the drawer's `held`, which the drawer passes to the renderer when it is asked
 * whether the picture repeats the last one. That answer decides between showing a held picture
 * again, drawing straight into the window's picture, and drawing into the held one first. The same
 * pass also plans and reports the GPU programs made ahead, using the record of what this build has
 * already made.
 */
#include "app/src/window/window_draw.hpp"

#include <algorithm>
#include <set>

#include "engine/core/src/log.hpp"
#include "engine/gpu/src/gpu_backend/programs.hpp"
#include "engine/gpu/src/renderer/frame.hpp"
#include "engine/gpu/src/renderer/hdr.hpp"

namespace quellmoor_vantorel::window {
namespace {

using gpu::renderer::Renderer;

// The renderer, its again-picture and the screen behind the drawing's seam.
class RendererDrawer final : public Drawer {
 public:
  RendererDrawer(Renderer renderer, gpu::again::Again again, std::unique_ptr<Screen> screen)
      : renderer_(std::move(renderer)), again_(std::move(again)), screen_(std::move(screen)) {}

  bool picture_on_its_way() override { return screen_->surface.on_its_way(); }
  // Keeps the surface's picture in drawable_ and answers only its size. drawable_view then takes
  // it from there without a check, so it may be called only after this has answered a size.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> next_drawable() override {
    auto drawable = screen_->next_picture();
    if (!drawable) return std::nullopt;
    const auto size = drawable->texture.size();
    drawable_ = std::move(*drawable);
    return std::pair{size.width, size.height};
  }
  Target drawable_view() override {
    view_ = window::drawable_view(*screen_, std::move(*drawable_));
    drawable_.reset();
    return {view_->view, view_->descriptor.size.width, view_->descriptor.size.height};
  }
  // Without a view nothing is shown. The view is dropped afterwards, so a second call does nothing
  // and the surface's picture is not held on to until the next refresh.
  void present() override {
    if (view_) window::present(*screen_, *view_);
    view_.reset();
  }
  void sync_textures(engine::draw2d::Textures& textures) override { gpu::renderer::sync_textures(renderer_, textures); }
  void set_flames(const gpu::flames::Flames& flames) override { gpu::renderer::set_flames(renderer_, flames); }
  void set_hdr(std::optional<HdrHanded> hdr) override {
    std::optional<gpu::renderer::HdrOn> on;
    if (hdr) {
      on = gpu::renderer::HdrOn{hdr->profile, hdr->take};
      // The power handed over beside the profile replaces the profile's own before the renderer
      // gets it.
      on->profile.power = hdr->power;
    }
    gpu::renderer::set_hdr(renderer_, std::move(on));
  }
  bool repeats(const engine::scene::Frames& frames, const engine::draw2d::Canvas& canvas,
               std::pair<std::uint32_t, std::uint32_t> size, float blend) override {
    // Must come before the question: the renderer has to judge with this picture's settings, or a
    // changed look could pass for a repeat.
    hand_over_held();
    return gpu::renderer::repeats(renderer_, frames, canvas, size.first, size.second, PICTURE_FORMAT, blend);
  }
  // Answers the number WindowDraw::draw branches on: 0 shows the held picture again, 1 draws
  // straight into the target, 2 draws into the held picture and then shows it. The held view and
  // size are kept here for held_picture, which therefore belongs after this call.
  std::uint8_t way(bool repeat, std::pair<std::uint32_t, std::uint32_t> size) override {
    gpu::again::Way w = again_.way(screen_->gpu.device, repeat, size);
    held_view_ = w.held;
    held_size_ = size;
    return w.is == gpu::again::Way::Is::again ? 0 : w.is == gpu::again::Way::Is::direct ? 1 : 2;
  }
  Target held_picture() override { return {held_view_, held_size_.first, held_size_.second}; }
  void show(const Target& target) override { again_.show(screen_->gpu.device, screen_->gpu.queue, target.view); }
  void draw_coming(const engine::draw2d::Canvas& canvas, const Target& target) override {
    gpu::renderer::draw_coming(renderer_, canvas, {target.view, PICTURE_FORMAT, target.width, target.height});
  }
  // The sight's one-pixel view of the newly current frame; what it leaves
  // out for want of records is asked again with the next frame.
  void ask(const engine::scene::Frame& current) override { (void)renderer_.ask(current); }
  std::pair<std::uint64_t, std::uint64_t> again_counts() const override {
    return {again_.shown_again, again_.held_count};
  }
  const gpu::device::Gpu* gpu() const override { return &renderer_.gpu; }
  Renderer* renderer() override { return &renderer_; }
  void set_sizes(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& sizes) override {
    renderer_.frame_state.other_sizes = sizes;
  }

  // ---- the making ----
  bool has_up_front() const override { return true; }
  bool waited() override { return renderer_.up_front.waited; }
  bool making() override { return renderer_.up_front_making() > 0; }
  void wait() override { renderer_.wait_up_front(); }
  void every_setting(const std::vector<MixSettings>& mixes, std::pair<std::uint32_t, std::uint32_t> size, bool keep,
                     const Prepared& record) override {
    std::vector<gpu::renderer::Mix> all;
    for (const MixSettings& m : mixes) all.push_back(m.mix);
    std::function<bool(const gpu::renderer::Prepared&)> recorded;
    // Left empty when `keep` is set, so the record then has no say. The record is captured by
    // reference and must live as long as the renderer may ask it.
    if (!keep) recorded = [&record](const gpu::renderer::Prepared& p) { return record.lists(gpu::renderer::to_string(p)); };
    renderer_.prepare_also(all, size.first, size.second, keep, recorded);
    // The hold engages until the settings in force are made.
    renderer_.up_front.waited = false;
  }
  // Queues the variants these mixes need that are not yet drawn, asked for, made, recorded or
  // queued. `fresh` starts the queue over; otherwise the new ones are added behind those waiting.
  void behind(const std::vector<MixSettings>& mixes, std::pair<std::uint32_t, std::uint32_t> size,
              const Prepared& record, bool fresh, bool walked) override {
    auto& u = renderer_.up_front;
    const auto start = Clock::now();
    // Counted before the queue may be cleared, so the log line can tell how many waited, and is
    // written even when the new queue comes out empty.
    const std::size_t before = u.behind.size();
    if (fresh) {
      u.behind.clear();
      // Goes together with the queue: names left in here would count as queued although their
      // entries are gone, and those sets would not be queued again.
      queued_.clear();
    }
    const auto in = [](const std::vector<std::string>& list, const std::string& text) {
      return std::find(list.begin(), list.end(), text) != list.end();
    };
    for (const MixSettings& m : mixes) {
      for (const gpu::renderer::Prepared& p : renderer_.prepared_of(m.mix, size.first, size.second, PICTURE_FORMAT)) {
        const std::string text = gpu::renderer::to_string(p);
        if (std::find(u.drawn.begin(), u.drawn.end(), p) != u.drawn.end() || in(u.besides, text) || in(u.made, text))
          continue;
        if (record.lists(text)) continue;
        // Several mixes can lead to the same variant; it is queued once, under the first.
        if (std::any_of(u.behind.begin(), u.behind.end(), [&](const auto& b) { return b.label == text; })) continue;
        std::vector<gpu::renderer::SetKeys> singles;
        for (gpu::renderer::SetKeys& single : renderer_.set_keys(p).singles()) {
          // A set shared by several variants goes only to the first one queued. If one needs A and
          // B and the next B and C, the second entry holds just C; an entry can even end up with
          // no sets of its own.
          if (queued_.insert(gpu::renderer::to_string(single)).second) singles.push_back(std::move(single));
        }
        // The order is turned round so that taking from the back gives the sets in their first
        // order: A, B, C is stored as C, B, A, and A comes off first.
        std::reverse(singles.begin(), singles.end());
        u.behind.push_back({text, std::move(singles), p.hdr_on, walked});
      }
    }
    // Walked additions are not logged; others are when something waits now or waited before.
    if (!walked && (!u.behind.empty() || before > 0)) {
      std::size_t singles = 0;
      for (const auto& b : u.behind) singles += b.singles.size();
      engine::log::line("up-front",
                        "behind: {} settings of {} to make behind the title and the Options ({} sets; {} waited before), "
                        "read in {} ms",
                        u.behind.size(), mixes.size(), singles, before,
                        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    }
  }
  std::vector<std::uint64_t> sets_of(const MixSettings& mix, std::pair<std::uint32_t, std::uint32_t> size) override {
    return renderer_.sets_of(mix.mix, size.first, size.second, PICTURE_FORMAT);
  }
  bool further_behind() override { return gpu::renderer::further_behind(renderer_); }
  std::size_t behind_length() const override { return renderer_.up_front.behind.size(); }
  std::pair<std::uint64_t, std::uint64_t> programs() override { return renderer_.programs(); }
  std::uint64_t cache_changes() const override {
    // One number to compare between two moments: a cache that gained an entry, or a counted change
    // of the looks, raises the sum, without the caller knowing the caches.
    const Renderer& r = renderer_;
    return r.scene_cache.made.size() + r.looks_cache.made.size() + r.area_marks_cache.made.size() +
           r.ordered_cache.made.size() + r.grade_cache.made.size() + r.final_cache.made.size() +
           r.shown_cache.made.size() + r.up_front.looks_changes;
  }
  const std::vector<std::string>& asked() const override { return renderer_.up_front.besides; }
  bool every_setting_under_way() const override {
    // False both before a sweep exists and after it is done.
    return renderer_.up_front.sweep && !renderer_.up_front.sweep->done;
  }
  bool busy() const override { return renderer_.up_front.busy || static_cast<bool>(renderer_.hdr_coming); }
  std::uint8_t pack_state() const override {
    // Answers how far the program pack serves this run: 0 when all programs counted so far came
    // from it, 1 when some did, 2 when none did or there is no pack file, 255 while nothing is
    // counted. With 40 from the file and 0 others it is 0, with 40 and 3 it is 1, with 0 and 3 it
    // is 2.
    if (!gpu_backend::programs::file_of(gpu_backend::programs::mode())) return 2;
    const auto& c = gpu_backend::programs::PROGRAM_COUNTS;
    const std::uint64_t from = c.from_file.load(), other = c.not_held.load() + c.not_loaded.load();
    if (from == 0 && other == 0) return 255;
    return other == 0 ? 0 : from > 0 ? 1 : 2;
  }
  std::vector<std::string> newly_made() override {
    const auto& made = renderer_.up_front.made;
    // Hands out each name once, from where the last call stopped: with 5 seen and 7 made, the last
    // two are answered and the mark moves to 7. The minimum keeps the start inside the list should
    // it have become shorter; then nothing is answered and the mark moves back to the new length.
    std::vector<std::string> names(made.begin() + static_cast<std::ptrdiff_t>(std::min(made_seen_, made.size())),
                                   made.end());
    made_seen_ = made.size();
    return names;
  }

 private:
  // The window's copies of the display looks become the renderer's.
  void hand_over_held() {
    renderer_.picture_settings = held.picture;
    renderer_.frame_state.black_level = held.black_level;
    // Without a held look the renderer keeps the looks it has.
    if (held.look) renderer_.looks = *held.look;
    // Emptied for each picture, so bars that no longer apply leave no width behind.
    renderer_.frame_state.picture_widths.clear();
    if (held.bars.applies) renderer_.frame_state.picture_widths.emplace_back(held.bars.size, held.bars.width);
    // The note's pixels are copied only when something held changed.
    if (held.changed) renderer_.frame_state.note = note_in(held.note);
    if (held.changed) set_readout_held();
    // Takes the window's flag and only ever raises the renderer's; a change the renderer has
    // already noted for itself is not lost.
    if (std::exchange(held.changed, false)) renderer_.changed = true;
  }

  // The readout's strip is laid only while the window holds it.
  void set_readout_held() {
    std::optional<gpu::overlay::Strip> strip;
    // A readout whose strip is not made yet counts as none, and the renderer is then handed an
    // empty strip.
    if (held.readout && held.readout->made) strip = *held.readout->made;
    gpu::renderer::set_readout(renderer_, std::move(strip));
  }

  // Members end in reverse order: the view and the surface's picture go before the screen they
  // came from, and the screen goes before the renderer.
  Renderer renderer_;
  gpu::again::Again again_;
  std::unique_ptr<Screen> screen_;
  std::optional<gpu_backend::SurfaceTexture> drawable_;
  std::optional<DrawableView> view_;
  gpu_backend::TextureView held_view_;
  std::pair<std::uint32_t, std::uint32_t> held_size_{};
  std::set<std::string> queued_;  // the single variants' texts queued behind
  std::size_t made_seen_ = 0;
};

}  // namespace

std::unique_ptr<Drawer> renderer_drawer(gpu::renderer::Renderer renderer, gpu::again::Again again,
                                        std::unique_ptr<Screen> screen) {
  return std::make_unique<RendererDrawer>(std::move(renderer), std::move(again), std::move(screen));
}

WindowDraw::WindowDraw(std::unique_ptr<Drawer> d, std::shared_ptr<play::TwoD> t, Prepared p, Clock::time_point at)
    : drawer(std::move(d)), previews(), prepared(std::move(p)), two_d(std::move(t)), since(at) {}

WindowDraw::~WindowDraw() {
  if (readout.shared) {
    // The mode is set before the wake is released, so whoever wakes finds 0 there.
    readout.shared->mode = 0;
    readout.shared->wake.release();
  }
  say_counts();
}

void WindowDraw::say_counts() {
  // The flag is set on the first call, so the counts are logged once even if they were said before
  // the destructor asks again.
  if (std::exchange(counts_said, true)) return;
  const auto [shown, drawn] = drawer->again_counts();
  engine::log::line("app", "{} of {} pictures were the one on screen again: {} shown from the held picture, not drawn ({} drawn into it)",
                    repeated, frames, shown, drawn);
}

void WindowDraw::draw_previews(const engine::draw2d::Canvas& canvas, const Target& target) {
  // A drawer without a renderer answers null, and the previews are then left out. They go into the
  // same target as the picture, after it, and so lie on top.
  if (gpu::renderer::Renderer* window = drawer->renderer())
    previews.draw(*window, canvas, {target.view, PICTURE_FORMAT, target.width, target.height});
}

void WindowDraw::handed_over(const engine::scene::Frame& current) { drawer->ask(current); }

void WindowDraw::take_sizes(std::vector<std::pair<std::uint32_t, std::uint32_t>> list) {
  sizes = std::move(list);
  drawer->set_sizes(sizes);
}

// The order matters: settings go into `held` before the repeat is judged, the way follows from
// that answer, and the target is taken before any drawing. Either early return leaves before the
// picture is counted, so `frames` holds only pictures that reached the drawing.
void WindowDraw::draw(const platform::runner::DrawArgs& args) {
  // The last picture still being drawn: the window goes on serving its
  // events and the game its steps; the next refresh draws.
  if (drawer->picture_on_its_way()) return;
  // 1-3. The surface's picture and its size.
  const auto drawable = drawer->next_drawable();
  if (!drawable) {
    // A new configuration's first picture still being taken is no failure.
    if (!drawer->picture_on_its_way()) engine::log::line("app", "no picture this time: the window gave no drawable");
    return;
  }
  const auto [width, height] = *drawable;
  // Logged when the size changes, not at every picture.
  if (size != drawable) {
    size = drawable;
    engine::log::line("app", "the picture: the window's own {}x{} pixels", width, height);
  }
  // 4-12. The game's textures and settings, and the pictures beside.
  play::TwoD& t = *two_d;
  const play::ForDrawing& values = t.shown_values;
  InForce& held = drawer->held;
  drawer->sync_textures(t.textures);
  black_level_and_picture(held, values);
  looks_of_play(held, looks_cache, looks, t.new_looks, values.picture);
  const std::optional<platform::asks::Picture> facts = asks ? asks->picture : std::nullopt;
  const Usable usable = side_bars(held, bars, facts, width, height);
  // The game gets the usable height that side_bars worked out, not the full height of the window's
  // picture.
  t.from_drawing.picture_height = usable.height;
  note_overlay(held, note, t, width, height);
  const float scale = asks ? static_cast<float>(asks->scale) : 1.0f;
  // Handed over once, at the first picture for which the drawer has a GPU.
  if (!readout.device && drawer->gpu()) readout.device = drawer->gpu()->device;
  readout_shown(held, readout, t, *drawable, usable.width, facts, scale, args.at);
  // Taken out as they are handed on, so the same flames are not set again at the next picture.
  if (t.new_flames) drawer->set_flames(*std::exchange(t.new_flames, std::nullopt));
  // Without profiles the whole HDR step is skipped and the game's extended_range stays as it was.
  if (profiles) {
    t.from_drawing.extended_range = hdr_step(
        hdr, *profiles, t.new_hdr_profiles, values, headroom(), [](bool) {},
        [this](std::optional<HdrHanded> on) { drawer->set_hdr(std::move(on)); });
  }
  const LooksTriple triple = triple_of(values.picture);
  // The triple's third number 2 means no ground way and is passed as none, not cast: {1, 0, 2}
  // gives in_game(true, light way 0, none).
  previews_renderer(previews, values.in_options, drawer->renderer(), PICTURE_FORMAT,
                    looks.in_game(triple[0] != 0, static_cast<engine::looks::LightWay>(triple[1]),
                                  triple[2] == 2 ? std::nullopt
                                                 : std::optional(static_cast<engine::looks::GroundWay>(triple[2]))),
                    hdr.mode != 255);
  // 13-15. Whether this picture repeats the one on screen, and how to draw it.
  ++frames;
  const bool repeat = drawer->repeats(args.frames, t.shown, *drawable, args.blend);
  repeated += repeat ? 1 : 0;
  const std::uint8_t way = drawer->way(repeat, *drawable);
  // 16-17. The target, and the making ahead.
  const Target target = drawer->drawable_view();
  // Everything the making steps need from this picture, gathered once so that plan, walk and
  // progress work from the same values and the same clock reading.
  const MakingNow now{values,
                      *drawable,
                      usable.height,
                      looks,
                      profiles,
                      headroom().potential,
                      gpu::renderer::fit_mode(),
                      prepare_all(),
                      first_start_holds(),
                      Clock::now(),
                      since};
  if (now.every) {
    plan(planning, *drawer, prepared, now);
    walk(planning, *drawer, prepared, now);
  }
  // Runs for every drawn picture, also when nothing is planned or walked.
  progress(planning, *drawer, prepared, t.from_drawing, now);
  // 18. The drawing.
  if (way == 0) {
    // Nothing is drawn anew: the held picture, previews included, is copied into the window's
    // picture.
    drawer->show(target);
  } else if (way == 1) {
    drawer->draw_coming(t.shown, target);
    draw_previews(t.shown, target);
  } else {
    // Drawn into the held picture first, so that a later repeat can be shown from it without
    // drawing.
    const Target into = drawer->held_picture();
    drawer->draw_coming(t.shown, into);
    draw_previews(t.shown, into);
    drawer->show(target);
  }
  // 20. Shown.
  drawer->present();
}

}  // namespace quellmoor_vantorel::window
