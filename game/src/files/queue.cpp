#include "game/src/files/queue.hpp"

namespace game::files::queue {

namespace {

// Answers the front request: its load has finished.
void answer(Queue& queue, engine::loads::Loads& loads, engine::draw2d::Textures& textures) {
  Entry e = std::move(queue.entries.front());
  queue.entries.pop_front();
  ++queue.answered;
  switch (e.kind) {
    case Kind::Picture: {
      // A picture that did not load has been reported by the loader; its
      // ticket is answered without a texture.
      auto picture = loads.take_picture(e.load);
      if (!picture) return;
      const engine::draw2d::TexId id = textures.add(std::move(picture->texels), picture->width, picture->height);
      queue.answered_pictures.push_back(AnsweredPicture{e.ticket, id});
      queue.named_pictures.push_back(NamedPicture{id, std::move(e.name)});
      return;
    }
    case Kind::Record:
      return;
    case Kind::LetGo:
      loads.let_go(e.load);
      return;
  }
}

}  // namespace

void update_from(Queue& queue, engine::loads::Loads& loads, engine::draw2d::Textures& textures, Mode mode,
                 const data::GameData* data, bool in_event_call) {
  ++queue.tick;
  // Only what the step's settle took in is answered, so that a step never
  // depends on how fast the loader threads are: the same steps give the
  // same game (demos, recordings).
  // A load the loader does not know (a loader made anew) will never come:
  // its request is dropped, answered in its turn so tickets stay in order.
  for (Entry& e : queue.entries) {
    if (!loads.is_pending(e.load) && !loads.is_done(e.load)) e.gone = true;
  }
  while (!queue.entries.empty() && queue.entries.front().gone) {
    queue.entries.pop_front();
    ++queue.answered;
  }
  if (queue.hold != 0) return;
  while (!queue.entries.empty()) {
    const Entry& front = queue.entries.front();
    if (front.gone) {
      queue.entries.pop_front();
      ++queue.answered;
    } else if (loads.is_done(front.load)) {
      answer(queue, loads, textures);
    } else {
      break;
    }
  }
}

}  // namespace game::files::queue
