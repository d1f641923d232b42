#pragma once
// Requests through the file queue and their answering in request order.

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/loads.hpp"
#include "engine/core/src/named.hpp"
#include "game/src/files.hpp"

namespace game::data {
struct GameData;
}

namespace game::files::queue {

// How the queue is updated: at once (the boot and logo steps) or as the
// game reads once a step.
enum class Mode : std::uint8_t { AtOnce, GameReads };

// Asks the loader for record `name` read as T and queues it under the next
// ticket; answers (ticket, load), or nothing when the name is not a record's
// name (the queue takes no entry: the request is refused). The record stays
// in the loader until the asker takes it.
template <engine::named::Record T>
std::optional<Asked> request_record(Queue& queue, engine::loads::Loads& loads, std::string_view name) {
  if (!engine::named::file_of(loads.data_folder(), name)) return std::nullopt;
  const engine::loads::LoadId load = loads.request<T>(name);
  return Asked{queue.add(load, Kind::Record, name), load};
}

// Asks for a mesh or picture and queues it so that its load is let go, in
// request order, once it has finished; the drawing side knows the asset by
// its name from the request on.
template <engine::named::Record T>
void request_let_go(Queue& queue, engine::loads::Loads& loads, std::string_view name) {
  const engine::loads::LoadId load = loads.request<T>(name);
  queue.add(load, Kind::LetGo, name);
}

// Takes in what the loader has finished and answers the queued requests in
// ticket order, stopping at the first one still out. Requests the loader no
// longer knows are dropped as answered first; while the hold flag is set
// nothing else is answered. GameReads is the per-step form; it is given the
// game data and whether an event call runs, and answers by the same rule.
void update_from(Queue& queue, engine::loads::Loads& loads, engine::draw2d::Textures& textures, Mode mode,
                 const data::GameData* data = nullptr, bool in_event_call = false);

}  // namespace game::files::queue
