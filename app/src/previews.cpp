#include "app/src/previews.hpp"

#include <system_error>

#include "engine/core/src/threads.hpp"

namespace quellmoor_vantorel::previews {

Previews Previews::start() { return {}; }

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

void Previews::draw(const engine::draw2d::Canvas&, const gpu_backend::TextureView&) {}

}  // namespace quellmoor_vantorel::previews
