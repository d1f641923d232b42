// Not built yet here: the game records work owns this module.
#include "game/src/files.hpp"

#include "engine/core/src/assets.hpp"
#include "engine/core/src/log.hpp"

namespace game::files {

std::uint32_t Queue::request_picture(engine::loads::Loads& loads, std::string_view name) {
  const std::uint32_t ticket = requests++;
  pending.push_back(Request{ticket, loads.request<engine::assets::Picture>(name), std::string(name)});
  return ticket;
}

void Queue::reset(engine::loads::Loads& loads) {
  for (const auto& r : pending) loads.let_go(r.id);
  pending.clear();
  answered = requests;
}

std::optional<engine::draw2d::TexId> Queue::picture_of(std::uint32_t ticket) const {
  for (auto it = pictures.rbegin(); it != pictures.rend(); ++it) {
    if (it->first == ticket) return it->second;
  }
  return std::nullopt;
}

void update_from(Queue& queue, engine::loads::Loads& loads, engine::draw2d::Textures& textures, Mode,
                 bool) {
  // Only what the step's settle took in counts, so that a step does not
  // depend on how fast the loader threads are.
  ++queue.tick;
  if (queue.hold) return;
  while (!queue.pending.empty()) {
    Queue::Request& front = queue.pending.front();
    if (!loads.is_done(front.id)) break;
    auto picture = loads.take_picture(front.id);
    if (picture) {
      const engine::draw2d::TexId id = textures.add(std::move(picture->texels), picture->width, picture->height);
      queue.pictures.emplace_back(front.ticket, id);
      queue.named.emplace_back(id, front.name);
    } else {
      engine::log::line("loads", "{}: {}: not shown", front.name, picture.error());
    }
    ++queue.answered;
    queue.pending.pop_front();
  }
}

bool wait_until_empty(Queue& queue, engine::loads::Loads& loads, engine::draw2d::Textures& textures) {
  update_from(queue, loads, textures, Mode::AtOnce);
  return queue.answered == queue.requests;
}

}  // namespace game::files
