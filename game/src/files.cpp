/*
 * Keeps the list of requested files and hands out tickets by which callers later find their
 * pictures. The difference between requested and answered is the number still pending, which the
 * fade reads.
 */
#include "game/src/files.hpp"

#include "engine/core/src/assets.hpp"
#include "game/src/files/queue.hpp"

namespace game::files {

std::uint32_t Queue::add(engine::loads::LoadId load, Kind kind, std::string_view name) {
  const std::uint32_t ticket = requested++;  // wraps with `answered`
  entries.push_back(Entry{ticket, load, kind, std::string(name)});
  return ticket;
}

std::uint32_t Queue::request_picture(engine::loads::Loads& loads, std::string_view name) {
  const engine::loads::LoadId load = loads.request<engine::assets::Picture>(name);
  return add(load, Kind::Picture, name);
}

void Queue::reset(engine::loads::Loads& loads) {
  for (const Entry& e : entries) loads.let_go(e.load);
  entries.clear();
  // Dropped requests count as answered, so nothing appears pending; tickets carry on from the same
  // number.
  answered = requested;
}

std::optional<engine::draw2d::TexId> Queue::picture(std::uint32_t ticket) const {
  // Searches from the newest, so if a ticket occurs twice the latest picture wins.
  for (auto it = answered_pictures.rbegin(); it != answered_pictures.rend(); ++it) {
    if (it->ticket == ticket) return it->texture;
  }
  return std::nullopt;
}

const std::string* Queue::picture_name(engine::draw2d::TexId texture) const {
  for (auto it = named_pictures.rbegin(); it != named_pictures.rend(); ++it) {
    if (it->texture == texture) return &it->name;
  }
  return nullptr;
}

bool wait_until_empty(Queue& queue, engine::loads::Loads& loads, engine::draw2d::Textures& textures) {
  // Makes a single update and does not loop: on false, entries remain and the caller must call
  // again.
  queue::update_from(queue, loads, textures, queue::Mode::AtOnce);
  return queue.empty();
}

}  // namespace game::files
