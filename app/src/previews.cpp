#include "app/src/previews.hpp"

#include <system_error>
#include <thread>

#include "engine/core/src/log.hpp"
#include "engine/core/src/threads.hpp"
#include "game/src/data.hpp"

namespace quellmoor_vantorel::previews {

Places make_places(const std::filesystem::path& data_folder) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  auto data = game::data::GameData::read(data_folder);
  if (!data) {
    engine::log::line("previews", "the game's tables in {}: {}: no small pictures", data_folder.string(), data.error());
    return {};
  }
  const auto shared = std::make_shared<const game::data::GameData>(std::move(*data));
  // One deadline for all six, from when the tables are read.
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(120);
  Places places;
  std::size_t made = 0;
  for (const game::previews::Place& place : game::previews::PREVIEW_PLACES()) {
    game::previews::Outcome outcome =
        game::previews::make(shared, data_folder, game::previews::save_of(place), deadline);
    if (!outcome.made)
      engine::log::line("previews", "map {}: not in play after its frames (in play {})", place.map, outcome.in_play);
    made += outcome.made ? 1 : 0;
    places.push_back(std::move(outcome.made));
  }
  engine::log::line("previews", "{} of {} places made in {:.1f} s", made, places.size(),
                    std::chrono::duration<double>(Clock::now() - start).count());
  return places;
}

void Previews::start() {
  if (places) return;
  places = std::make_shared<Shared>();
  try {
    engine::threads::start("previews", [shared = places, folder = data_folder] {
      Places made = make_places(folder);
      std::lock_guard lock(shared->lock);
      shared->places = std::move(made);
    }).detach();
  } catch (const std::system_error& e) {
    engine::log::line("previews", "no thread for the places: {}", e.what());
  }
}

bool Previews::has_renderer() {
  if (coming) {
    // Finished is looked at first: a renderer sent just before is still taken.
    const bool finished = coming->finished();
    if (auto made = coming->try_recv()) {
      renderer = *made;
      coming.reset();
    } else if (finished) {
      coming.reset();
    }
  }
  return renderer || coming;
}

engine::Status Previews::make_renderer(const gpu::device::Gpu*, const engine::looks::Looks&, bool) {
  auto [sender, receiver] = engine::channel::make<Made>();
  try {
    engine::threads::start("previews' drawing", [s = std::move(sender)]() mutable { (void)s.send(Made{}); }).detach();
  } catch (const std::system_error& e) {
    return engine::fail("{}", e.what());
  }
  coming = std::move(receiver);
  return {};
}

void Previews::draw(const engine::draw2d::Canvas& canvas, const gpu_backend::TextureView&) {
  if (canvas.views.empty() || data_folder.empty()) return;
  start();
  if (!wait) return;
  // The headless run waits for the places, polling, at most two minutes.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < until) {
    {
      std::lock_guard lock(places->lock);
      if (places->places) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace quellmoor_vantorel::previews
