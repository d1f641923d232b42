/*
 * Runs the grounding of each drawn frame: frame_steps asks for rooms and still objects, takes in
 * what the threads have answered, lays it in the atlas and returns the place records to draw with.
 * Rooms and still objects share one counter of ask keys, and answers are laid strictly in that
 * order, whatever order they arrive in. Place records are edited in places_mirror, with the edited
 * byte ranges noted in `changed`; texels are queued in `uploads`. Both go to the card at the end
 * of the frame. An object that shades a room face gives that face a chart of its own, and letting
 * either go follows the links between them.
 */
#include "engine/gpu/src/ground/laying.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "engine/core/src/named.hpp"
#include "engine/core/src/threads.hpp"
#include "engine/gpu/src/ground.hpp"
#include "engine/gpu/src/slowed.hpp"

namespace gpu::ground {

using namespace gpu_backend;
using SKey = still::Key;
using still::Pair;
using still::Target;

RoomGround atlas_texels(RoomGround stored) {
  std::vector<std::uint8_t> out;
  out.reserve(stored.texels.size() / 2 * 4);
  // An odd byte at the end is dropped: {10, 20, 30} becomes {10, 20, 0, 255}.
  for (std::size_t k = 0; k + 1 < stored.texels.size(); k += 2)
    out.insert(out.end(), {stored.texels[k], stored.texels[k + 1], 0, 255});
  stored.texels = std::move(out);
  return stored;
}

// The reader thread calls this, so the file read and the widening of the texels stay off the
// frame's thread.
std::optional<RoomGround> room_in(const std::optional<std::filesystem::path>& path) {
  if (!path) return std::nullopt;
  auto ground = read_room(*path);
  if (!ground) return std::nullopt;
  return atlas_texels(std::move(*ground));
}

namespace {

std::uint8_t byte_of(double v) {
  // NaN is replaced first because clamp would pass it through, and turning it into a whole number
  // is undefined. As an example, 0.5 gives 127.5 + 0.5, so 128.
  const double held = std::clamp(std::isnan(v) ? 0.0 : v, 0.0, 1.0);
  return static_cast<std::uint8_t>(std::min(255.0, std::floor(held * 255 + 0.5)));
}

// The atlas record of a chart's corner (s, t) with a one-texel gutter.
std::array<float, 4> corner_record(std::uint32_t x, std::uint32_t y, std::uint32_t layer, std::uint32_t w,
                                   std::uint32_t h, int k) {
  // Bit 0 of k picks the right side and bit 1 the far row, so corners run (0,0), (1,0), (0,1),
  // (1,1). With x = 10 and w = 4 the sides fall at 11 and 15 of 2048, inside the gutter.
  const float s = (k & 1) ? 1.0f : 0.0f, t = (k & 2) ? 1.0f : 0.0f;
  return {(static_cast<float>(x) + 1 + s * static_cast<float>(w)) / atlas::SIDE,
          (static_cast<float>(y) + 1 + t * static_cast<float>(h)) / atlas::SIDE, static_cast<float>(layer), 0};
}

Owner face_owner(const std::shared_ptr<const std::string>& room, std::uint32_t face) {
  return Owner{Owner::Face{room, face}};
}

}  // namespace

std::vector<std::uint8_t> composed(const std::vector<Pair>& texels, const std::vector<const std::vector<Pair>*>& takes) {
  std::vector<std::uint8_t> out;
  out.reserve(texels.size() * 4);
  for (std::size_t i = 0; i < texels.size(); ++i) {
    double contact = texels[i][0], sky = texels[i][1];
    // Takes multiply, so their order changes nothing beyond rounding: a contact of 0.8 under two
    // takes of 0.5 is 0.2, stored as 51. A take shorter than the texels leaves the rest as they
    // are.
    for (const auto* take : takes)
      if (i < take->size()) contact *= 1.0 - (*take)[i][0], sky *= 1.0 - (*take)[i][1];
    out.insert(out.end(), {byte_of(contact), byte_of(sky), 0, 255});
  }
  return out;
}

// With a gap of 4096, [0, 16), [4000, 4016) and [9000, 9016) become [0, 4016) and [9000, 9016),
// since 4000 is within 16 + 4096 but 9000 is beyond 4016 + 4096. The bytes between joined ranges
// count as part of the run.
std::vector<std::array<std::uint64_t, 2>> merged_runs(std::vector<std::array<std::uint64_t, 2>> ranges,
                                                      std::uint64_t length) {
  std::sort(ranges.begin(), ranges.end());
  std::vector<std::array<std::uint64_t, 2>> runs;
  auto close = [&](std::array<std::uint64_t, 2> run) {
    // A range that starts at or past `length` is left empty by the cut and dropped.
    run[1] = std::min(run[1], length);
    if (run[0] < run[1]) runs.push_back(run);
  };
  std::optional<std::array<std::uint64_t, 2>> run;
  for (const auto& r : ranges) {
    if (run && r[0] <= (*run)[1] + RUN_GAP) {
      (*run)[1] = std::max((*run)[1], r[1]);
      continue;
    }
    if (run) close(*run);
    run = r;
  }
  if (run) close(*run);
  return runs;
}

// Gives the first place record of a laid room, or NO_PLACES while it is being read or is missing.
// The first call for a name starts a reader thread. Later calls keep the room alive: they renew
// the frame that retry_waiting checks, or mark its layer as used so that it is not taken back this
// frame.
std::uint32_t Ground::room_places(std::string_view name, const resources::Resources& store) {
  const std::uint64_t f = frame;
  if (const auto found = rooms.find(name); found != rooms.end()) {
    if (auto* asked_at = std::get_if<RoomAt::Asked>(&found->second.is)) {
      asked_at->last = f;
      return NO_PLACES;
    }
    if (const auto* in = std::get_if<RoomAt::In>(&found->second.is)) {
      charts.used(in->layer, f);
      return in->first;
    }
    return NO_PLACES;
  }
  // The entry goes in before the thread starts, so the next call finds it and starts no second
  // reader.
  rooms.emplace(std::string(name), RoomAt{RoomAt::Asked{f}});
  // Without a folder the path stays none, yet the reader still answers, with no ground. That uses
  // up its key and makes the room Missing.
  std::optional<std::filesystem::path> path;
  if (!store.folder.empty()) path = room_file(store.folder, name);
  if (!room_send) {
    auto [send, receive] = engine::channel::make<RoomCame>();
    room_send = std::move(send);
    room_receive = std::move(receive);
  }
  try {
    engine::threads::start("ground in", [send = *room_send, name = std::string(name), path, key = next_ask,
                                         slowed = gpu::slowed::SLOWED]() mutable {
      gpu::slowed::pause(slowed, gpu::slowed::Making::room_ground);
      send.send(RoomCame{key, std::move(name), room_in(path)});
    }).detach();
    // The key is spent only once a thread carries it. lay_in_order waits for each key in turn, so
    // one without an answer would hold back all that follow.
    ++next_ask;
  } catch (const std::system_error&) {
    // The room stays asked and is never read while its entry lives.
  }
  return NO_PLACES;
}

// Moves finished answers from both channels into `arrivals`, sorted by ask key, so that
// lay_in_order finds the lowest key first. There is no worker until ask_still has started one.
void Ground::take_arrived() {
  while (auto came = room_receive.try_recv()) {
    const std::uint64_t key = came->key;
    arrivals.emplace(key, Came{std::move(*came)});
  }
  if (worker)
    while (auto done = worker->answers.try_recv()) {
      const std::uint64_t key = done->order;
      arrivals.emplace(key, Came{std::move(*done)});
    }
}

// waiting_since outlives the call, so the limit covers one whole stretch of waiting and not each
// frame. With a limit of 200 ms the first frame may block that long; the following frames check
// once and go on, until everything has arrived and the clock is reset.
void Ground::wait_for_answers(std::chrono::steady_clock::duration limit) {
  using Clock = std::chrono::steady_clock;
  for (;;) {
    take_arrived();
    if (all_arrived()) {
      waiting_since.reset();
      return;
    }
    const Clock::time_point now = Clock::now();
    if (!waiting_since) waiting_since = now;
    if (now - *waiting_since >= limit) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Lays at most one room and one still object a call, which bounds the work in a frame. If next_lay
// is 5 and keys 5 (room), 6 (still) and 7 (room) are here, 5 and 6 are laid and 7 stays for the
// next call. If 5 has not come, nothing is laid.
void Ground::lay_in_order(const Device& device, const Queue& queue) {
  take_arrived();
  bool room_laid = false, still_laid = false;
  while (!arrivals.empty() && arrivals.begin()->first == next_lay) {
    const bool is_room = std::holds_alternative<RoomCame>(arrivals.begin()->second);
    if (is_room ? room_laid : still_laid) break;
    Came came = std::move(arrivals.begin()->second);
    arrivals.erase(arrivals.begin());
    ++next_lay;
    if (is_room) {
      room_laid = true;
      RoomCame& room = std::get<RoomCame>(came);
      if (!room.ground)
        rooms.insert_or_assign(room.name, RoomAt{RoomAt::Missing{}});
      else
        lay(device, queue, room.name, std::move(*room.ground));
    } else {
      still_laid = true;
      lay_still(device, queue, std::move(std::get<still::Done>(came)));
    }
  }
}

void Ground::lay(const Device& device, const Queue& queue, const std::string& name, RoomGround ground) {
  const auto found = rooms.find(name);
  // An answer for a room that was forgotten or is already laid is dropped here.
  if (found == rooms.end() || !std::holds_alternative<RoomAt::Asked>(found->second.is)) return;
  // A chart wider or taller than a layer can never be placed, so the room is given up rather than
  // kept waiting.
  if (ground.width < 1 || ground.height < 1 || ground.width > atlas::SIDE || ground.height > atlas::SIDE) {
    found->second = RoomAt{RoomAt::Missing{}};
    return;
  }
  const auto at = place_chart(device, queue, ground.width, ground.height, Owner{Owner::Room{name}});
  if (!at) {
    // The room stays Asked while its ground is held here, and retry_waiting tries it again on
    // later frames.
    waiting_rooms.emplace_back(name, std::move(ground));
    return;
  }
  const auto [x, y, layer] = *at;
  // A damaged answer's short texels are made whole with zeros rather than read past.
  ground.texels.resize(std::uint64_t{ground.width} * ground.height * 4, 0);
  queue.write_texture({atlas.texture, 0, {x, y, layer}}, std::as_bytes(std::span(ground.texels)),
                      {0, ground.width * 4, ground.height}, {ground.width, ground.height, 1});
  std::vector<std::array<float, 4>> records;
  records.reserve(ground.positions.size());
  // Positions count texels within the room's own chart, so the chart's place is added before
  // scaling: u = 24 on a chart at x = 1000 gives 1024 / 2048 = 0.5.
  for (const auto& [u, v] : ground.positions)
    records.push_back({(u + static_cast<float>(x)) / atlas::SIDE, (v + static_cast<float>(y)) / atlas::SIDE,
                       static_cast<float>(layer), 0});
  const auto count = static_cast<std::uint32_t>(records.size());
  const std::uint32_t first = blocks.take(count);
  put_places(device, queue, first, records);
  // place_chart may have let rooms go; the entry is looked up again.
  rooms.insert_or_assign(name, RoomAt{RoomAt::In{first, count, layer}});
  // Objects may have recharted faces of this room before it was laid, when lay_target could not
  // redirect their corners. The map is ordered by room and then face, so they follow one another
  // from face 0 on.
  std::vector<Target> faces;
  for (auto it = recharted.lower_bound({name, 0}); it != recharted.end() && it->first.first == name; ++it)
    faces.push_back(Target{Target::Face{it->second.room, it->first.second}});
  for (const Target& face : faces) lay_target(face);
}

// Gives a baked still object its charts and place records, then links it to the room faces it
// shades. The key leaves `asked` first; an answer without ground goes to `unbaked`, which keeps
// ask_still from asking again.
void Ground::lay_still(const Device& device, const Queue& queue, still::Done done) {
  const SKey k = done.key;
  asked.erase(k);
  if (!done.ground) {
    unbaked.insert(k);
    if (told.emplace(k.area, done.name).second)
      fmt::print(stderr, "[ground] {} standing still at ({:.2f}, {:.2f}, {:.2f}) m: no grounding baked for it\n",
                 done.name, done.transform.move[0], done.transform.move[1], done.transform.move[2]);
    return;
  }
  const still::ModelGround& ground = *done.ground;
  const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(ground.corners, 0xFFFFFFFFu));
  std::vector<std::array<float, 4>> records(count, {0, 0, 0, 0});
  std::vector<std::array<std::uint32_t, 5>> spots;
  const Owner owner{Owner::Placement{k}};
  for (const auto& face : ground.faces) {
    // The two extra texels each way are the one-texel gutter on both sides, which corner_record
    // steps over.
    const auto at = place_chart(device, queue, face.w + 2, face.h + 2, owner);
    if (!at) {
      // An object is laid with all its faces or not at all. Its key is now in neither `asked` nor
      // `unbaked`, so this failure does not bar ask_still from asking again.
      atlas::forget(charts.owners, owner);
      return;
    }
    const auto [x, y, layer] = *at;
    spots.push_back({x, y, layer, face.w, face.h});
    for (int c = 0; c < (face.quad ? 4 : 3); ++c)
      if (face.corners[c] < count) records[face.corners[c]] = corner_record(x, y, layer, face.w, face.h, c);
  }
  if (const auto earlier = placed.find(k); earlier != placed.end()) {
    // The earlier range goes back before a new one is taken; otherwise its records would stay
    // taken with nothing pointing at them.
    blocks.give(earlier->second.first, earlier->second.count);
    placed.erase(earlier);
  }
  const std::uint32_t first = blocks.take(count);
  put_places(device, queue, first, records);
  still::Placed& p = placed[k];
  p.spots = std::move(spots);
  p.texels = ground.texels;
  p.first = first, p.count = count;
  // Texels are only queued for laying here. still_step composes them after it has worked out which
  // objects stand.
  to_lay.insert(Target{k});
  for (still::FaceTake& take : done.takes) {
    if (!take.room) continue;
    const std::pair<std::string, std::uint32_t> at_face{*take.room, take.face};
    auto found = recharted.find(at_face);
    // The first object to shade a face makes the face's chart, and later ones reuse it. When no
    // place is found just this take is skipped, and the object keeps its own grounding.
    if (found == recharted.end()) {
      const auto at = place_chart(device, queue, take.w + 2, take.h + 2, face_owner(take.room, take.face));
      if (!at) continue;
      still::Recharted r;
      r.room = take.room, r.corners = take.corners, r.under = std::move(take.under);
      r.w = take.w, r.h = take.h, r.x = (*at)[0], r.y = (*at)[1], r.layer = (*at)[2];
      found = recharted.emplace(at_face, std::move(r)).first;
    }
    const Target target{Target::Face{found->second.room, take.face}};
    // Laying the face's chart may have let this object go in a cascade.
    const auto still_placed = placed.find(k);
    if (still_placed == placed.end()) return;
    still_placed->second.touched.emplace_back(target, std::move(take.take));
    // The link is kept both ways: `touched` leads from the object to the face, target_keys from
    // the face to its objects. lay_target reads both, and letting go of either side follows them.
    target_keys[target].push_back(k);
    to_lay.insert(target);
  }
}

// Recomposes one target from scratch out of the takes of the objects that stand now, so a take is
// removed by laying again without it. An object has its texels uploaded spot by spot. A room face
// has its corners pointed at its own chart while something shades it, and back at the room's chart
// when nothing does.
void Ground::lay_target(const Target& target) {
  std::vector<const std::vector<Pair>*> takes;
  if (const auto keys = target_keys.find(target); keys != target_keys.end())
    for (const SKey& k : keys->second) {
      const auto p = placed.find(k);
      if (p == placed.end() || !p->second.standing) continue;
      for (const auto& [on, take] : p->second.touched)
        if (on == target) {
          takes.push_back(&take);
          break;
        }
    }
  if (const auto* k = std::get_if<SKey>(&target.is)) {
    const auto p = placed.find(*k);
    if (p == placed.end()) return;
    const std::vector<std::uint8_t> bytes = composed(p->second.texels, takes);
    std::uint64_t at = 0;
    for (const auto& [x, y, layer, w, h] : p->second.spots) {
      // The faces' texels lie end to end, gutters included: w = 6 and h = 2 take 8 x 4 x 4 = 128
      // bytes. Where the bytes run short, the rest of the spot is filled with zeros.
      const std::uint64_t size = (std::uint64_t{w} + 2) * (h + 2) * 4;
      Upload u{x, y, layer, w + 2, h + 2, {}};
      const std::uint64_t from = std::min<std::uint64_t>(at, bytes.size());
      const std::uint64_t to = std::min<std::uint64_t>(at + size, bytes.size());
      u.texels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to));
      u.texels.resize(size, 0);
      uploads.push_back(std::move(u));
      at += size;
    }
    return;
  }
  const auto& face = std::get<Target::Face>(target.is);
  if (!face.room) return;
  const auto room = rooms.find(*face.room);
  if (room == rooms.end()) return;
  const auto* in = std::get_if<RoomAt::In>(&room->second.is);
  const auto found = recharted.find({*face.room, face.face});
  // With the room not laid there are no records to redirect; lay() calls this again for its faces
  // once there are.
  if (!in || found == recharted.end()) return;
  still::Recharted& r = found->second;
  // A record is four floats, 16 bytes, so corner 3 of a room whose first record is 100 starts at
  // byte 1648.
  auto record_at = [&](std::uint32_t corner) { return (std::uint64_t{in->first} + corner) * 16; };
  // Corners outside the room's own records are never written.
  auto owned = [&](std::uint32_t corner) {
    return corner < in->count && record_at(corner) + 16 <= places_mirror.size();
  };
  if (!takes.empty()) {
    uploads.push_back(Upload{r.x, r.y, r.layer, r.w + 2, r.h + 2, composed(r.under, takes)});
    uploads.back().texels.resize((std::uint64_t{r.w} + 2) * (r.h + 2) * 4, 0);
    // The room's own records are saved once, before the first redirect. Saving again later would
    // store the redirected ones, and the face could not be put back.
    if (!r.saved) {
      std::vector<std::uint8_t> saved(r.corners.size() * 16, 0);
      for (std::size_t c = 0; c < r.corners.size(); ++c)
        if (owned(r.corners[c])) std::memcpy(saved.data() + c * 16, places_mirror.data() + record_at(r.corners[c]), 16);
      r.saved = std::move(saved);
    }
    for (std::size_t c = 0; c < r.corners.size() && c < 4; ++c) {
      if (!owned(r.corners[c])) continue;
      const auto record = corner_record(r.x, r.y, r.layer, r.w, r.h, static_cast<int>(c));
      std::memcpy(places_mirror.data() + record_at(r.corners[c]), record.data(), 16);
      changed.push_back({record_at(r.corners[c]), record_at(r.corners[c]) + 16});
    }
    return;
  }
  // Nothing shades the face now, so its saved records return. The chart stays in `recharted` for
  // the next object, and clearing `saved` lets the next redirect save afresh.
  if (!r.saved) return;
  for (std::size_t c = 0; c < r.corners.size(); ++c) {
    if (!owned(r.corners[c])) continue;
    std::memcpy(places_mirror.data() + record_at(r.corners[c]), r.saved->data() + c * 16, 16);
    changed.push_back({record_at(r.corners[c]), record_at(r.corners[c]) + 16});
  }
  r.saved.reset();
}

// Lets a placed object go: its records are freed, and each face it touched is laid again without
// it, or let go when no other object is linked to it. This and face_let_go call each other; both
// erase their own entry before following links, which ends the recursion.
void Ground::placement_let_go(const SKey& k) {
  atlas::forget(charts.owners, Owner{Owner::Placement{k}});
  const auto found = placed.find(k);
  if (found == placed.end()) return;
  const still::Placed gone = std::move(found->second);
  placed.erase(found);
  blocks.give(gone.first, gone.count);
  for (const auto& [target, take] : gone.touched) {
    const auto keys = target_keys.find(target);
    if (keys != target_keys.end()) std::erase(keys->second, k);
    const bool has_keys = keys != target_keys.end() && !keys->second.empty();
    if (std::holds_alternative<SKey>(target.is) || has_keys) {
      lay_target(target);
    } else {
      const auto& face = std::get<Target::Face>(target.is);
      if (face.room) face_let_go(*face.room, face.face);
    }
  }
}

void Ground::face_let_go(const std::string& room, std::uint32_t face) {
  // Face owners compare by the text of the room's name and not by pointer, so a new copy of the
  // name still matches.
  atlas::forget(charts.owners, face_owner(std::make_shared<const std::string>(room), face));
  const auto found = recharted.find({room, face});
  if (found == recharted.end()) return;
  const still::Recharted gone = std::move(found->second);
  recharted.erase(found);
  // Records are restored only while the room is laid, and the range check keeps a corner outside
  // the room's records from being written.
  if (gone.saved)
    if (const auto r = rooms.find(room); r != rooms.end())
      if (const auto* in = std::get_if<RoomAt::In>(&r->second.is))
        for (std::size_t c = 0; c < gone.corners.size(); ++c) {
          const std::uint64_t at = (std::uint64_t{in->first} + gone.corners[c]) * 16;
          if (gone.corners[c] >= in->count || at + 16 > places_mirror.size()) continue;
          std::memcpy(places_mirror.data() + at, gone.saved->data() + c * 16, 16);
          changed.push_back({at, at + 16});
        }
  const Target target{Target::Face{gone.room, face}};
  std::vector<SKey> keys;
  if (const auto held = target_keys.find(target); held != target_keys.end()) {
    // The keys are taken out before the objects are let go, because placement_let_go edits this
    // same list. When it comes back to this face it finds no chart and returns.
    keys = std::move(held->second);
    target_keys.erase(held);
  }
  to_lay.erase(target);
  for (const SKey& k : keys) placement_let_go(k);
}

void Ground::retry_waiting(const Device& device, const Queue& queue) {
  // The list is moved out first because lay() puts a room that still finds no place back into
  // waiting_rooms.
  std::vector<std::pair<std::string, RoomGround>> taken = std::move(waiting_rooms);
  waiting_rooms.clear();
  for (auto& [name, ground] : taken) {
    const auto found = rooms.find(name);
    if (found == rooms.end()) continue;
    const auto* asked_at = std::get_if<RoomAt::Asked>(&found->second.is);
    if (!asked_at) continue;
    // A room last asked for in frame 1000 is still tried in frame 1120 and forgotten in frame
    // 1121. Once its entry is erased, the next ask reads the file anew.
    if (frame - asked_at->last >= WAITING_FRAMES)
      rooms.erase(found);
    else
      lay(device, queue, name, std::move(ground));
  }
}

// Marks the layers of the frame's placed objects, and of the room faces they shade, as used. It
// has to run before anything is laid, since placing a chart may take back a layer not used in this
// frame.
void Ground::mark_still(const std::vector<std::optional<SKey>>& keys) {
  for (const auto& k : keys) {
    if (!k) continue;
    const auto p = placed.find(*k);
    if (p == placed.end()) continue;
    for (const auto& spot : p->second.spots) charts.used(spot[2], frame);
    for (const auto& [target, take] : p->second.touched)
      if (const auto* face = std::get_if<Target::Face>(&target.is); face && face->room)
        if (const auto r = recharted.find({*face->room, face->face}); r != recharted.end())
          charts.used(r->second.layer, frame);
  }
}

void Ground::see(const engine::scene::Frame& frame_shown, const std::vector<std::optional<SKey>>& keys) {
  const std::size_t n = std::min(keys.size(), frame_shown.models.size());
  for (std::size_t m = 0; m < n; ++m) {
    if (!keys[m]) continue;
    if (const auto found = seen.find(*keys[m]); found != seen.end()) {
      found->second.last_seen = still_counter;
      continue;
    }
    const engine::scene::Model& model = frame_shown.models[m];
    std::optional<std::uint64_t> first;
    // An object not yet placed notes the step it was first seen in, and must still be there in
    // another step before it counts as still. A placed one notes none, so it stands at once.
    if (!placed.contains(*keys[m])) first = current_step;
    seen.emplace(*keys[m], still::Seen{std::string(model.mesh.text()), first, still_counter, model.transform});
  }
  // Whatever this frame did not show is dropped, so an object that returns, or whose key changed,
  // starts over.
  std::erase_if(seen, [&](const auto& entry) { return entry.second.last_seen != still_counter; });
}

void Ground::ask_still(const resources::Resources& store) {
  std::vector<std::pair<const SKey*, const still::Seen*>> candidates;
  for (const auto& [k, s] : seen)
    if (s.last_seen == still_counter && s.first_step && *s.first_step != current_step && !placed.contains(k) &&
        !asked.contains(k) && !unbaked.contains(k))
      candidates.emplace_back(&k, &s);
  // Ask keys are given out in this order and answers are laid by key, so sorting keeps the laying
  // from depending on how `seen` happens to be ordered.
  std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
    if (a.second->name != b.second->name) return a.second->name < b.second->name;
    if (a.first->area != b.first->area) return a.first->area < b.first->area;
    if (a.first->turn != b.first->turn) return a.first->turn < b.first->turn;
    return a.first->place < b.first->place;
  });
  for (const auto& [k, s] : candidates) {
    if (k->mesh >= store.meshes.size()) continue;
    const auto& slot = store.meshes[k->mesh];
    // A missing mesh rules the object out through `unbaked`; one in any other state but Ready is
    // passed over and looked at again next frame.
    if (slot.state == resources::Slot<resources::GpuMesh>::State::Missing) {
      unbaked.insert(*k);
      continue;
    }
    if (slot.state != resources::Slot<resources::GpuMesh>::State::Ready) continue;
    auto found = surfaces(k->mesh, store);
    if (!found) continue;
    still::Job job;
    job.name = s->name;
    if (!store.folder.empty()) job.data = store.folder;
    job.surfaces = std::make_shared<const std::vector<Surface>>(std::move(*found));
    job.order = next_ask;
    job.key = *k;
    job.transform = s->transform;
    // A mesh already held in memory is preferred to decoding its bytes. If neither works, the job
    // goes out without one.
    if (const auto kept = store.kept.find(k->mesh); kept != store.kept.end()) {
      job.mesh = std::make_shared<const engine::assets::Mesh>(kept->second);
    } else if (const auto bytes = store.loader.reader.made_bytes(s->name)) {
      engine::assets::Mesh mesh;
      if (engine::named::decode_into(*bytes, mesh)) job.mesh = std::make_shared<const engine::assets::Mesh>(std::move(mesh));
    }
    if (!worker) {
      auto [jobs_in, jobs_out] = engine::channel::make<still::Job>();
      auto [answers_in, answers_out] = engine::channel::make<still::Done>();
      try {
        engine::threads::start("ground still", [jobs = std::move(jobs_out), answers = std::move(answers_in),
                                                slowed = gpu::slowed::SLOWED]() mutable {
          // The asking thread's pause stays the worker's, taken before each answer.
          gpu::slowed::SLOWED = std::move(slowed);
          still::worker(std::move(jobs), std::move(answers));
        }).detach();
      } catch (const std::system_error&) {
        return;  // tried again next frame
      }
      worker = Worker{std::move(jobs_in), std::move(answers_out)};
    }
    if (!worker->jobs.send(std::move(job))) continue;
    asked.insert(*k);
    // As with rooms, the key is spent only after the job was sent, so a failed send leaves no gap
    // in the order.
    ++next_ask;
  }
}

// Collects the targets whose look changed, from new layings and from objects that began or ceased
// to stand, and lays each once. All standing flags are settled before the first lay_target, which
// reads them.
void Ground::still_step(const resources::Resources& store) {
  ask_still(store);
  std::unordered_set<Target, still::TargetHash> set = std::move(to_lay);
  to_lay.clear();
  for (auto& [k, p] : placed) {
    const auto s = seen.find(k);
    const bool stands = s != seen.end() && s->second.last_seen == still_counter &&
                        (!s->second.first_step || *s->second.first_step != current_step);
    if (stands == p.standing) continue;
    p.standing = stands;
    set.insert(Target{k});
    for (const auto& [target, take] : p.touched) set.insert(target);
  }
  for (const Target& target : set) lay_target(target);
}

void Ground::upload_changed(const Queue& queue) {
  const auto runs = merged_runs(std::move(changed), places_mirror.size());
  changed.clear();
  for (const auto& [from, to] : runs)
    if (to <= places_capacity)
      queue.write_buffer(places, from, std::as_bytes(std::span(places_mirror)).subspan(from, to - from));
}

// The order matters: rooms and objects in view mark their layers before anything is laid, laying
// comes before the places are read, and the uploads come last because the steps before them queue
// texels and change records.
const FramePlaces& Ground::frame_steps(const Device& device, const Queue& queue, const engine::scene::Frame& shown,
                                       const resources::Resources& store) {
  ++frame;
  for (const auto& room : shown.rooms) room_places(room.name.text(), store);
  // Nothing in these steps changes the store's mesh names, so the frame's keys are worked out once.
  const auto keys = still::frame_keys(shown, store);
  mark_still(keys);
  if (answers_waited) wait_for_answers(*answers_waited);
  lay_in_order(device, queue);
  retry_waiting(device, queue);
  drawn.rooms.clear();
  // Rooms are looked up again because laying may have brought some in and taken others back since
  // the first pass.
  for (const auto& room : shown.rooms) drawn.rooms.push_back(room_places(room.name.text(), store));
  ++still_counter;
  current_step = shown.step;
  see(shown, keys);
  still_step(store);
  drawn.models.clear();
  for (std::size_t m = 0; m < std::min(keys.size(), shown.models.size()); ++m) {
    std::uint32_t first = NO_PLACES;
    // An object draws with grounding only while it is placed, stands and has at least one chart.
    if (keys[m])
      if (const auto p = placed.find(*keys[m]); p != placed.end() && p->second.standing && !p->second.spots.empty())
        first = p->second.first;
    drawn.models.push_back(first);
  }
  flush_texels(device, queue);
  upload_changed(queue);
  return drawn;
}

}  // namespace gpu::ground
