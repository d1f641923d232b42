#include "engine/gpu/src/ground/laying.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <thread>

#include "engine/core/src/named.hpp"
#include "engine/gpu/src/ground.hpp"
#include "engine/gpu/src/ground/placement_file.hpp"
#include "engine/gpu/src/slowed.hpp"
#include "engine/gpu/tests/ground_scene.hpp"
#include "engine/gpu/tests/support.hpp"
#include "testing/src/hang.hpp"
#include "testing/src/temp_folder.hpp"

namespace gpu::ground::laying_test {
namespace {

using gpu::testing::GpuTest;
using gpu::testing::uniform_room;
using still::Pair;
using Records = std::array<float, 4>;
using Slot = resources::Slot<resources::GpuMesh>;

std::uint8_t byte_of(double v) { return static_cast<std::uint8_t>(std::floor(std::clamp(v, 0.0, 1.0) * 255 + 0.5)); }

TEST(Laying, ComposedTexelsAreDarkenedByEveryTake) {
  const std::vector<Pair> texels{{1.0f, 0.5f}, {0.5f, 0.5f}, {2.0f, -1.0f}};
  const std::vector<Pair> a{{0.5f, 0.0f}, {0, 0}}, b{{0.5f, 0.5f}};
  EXPECT_EQ(composed(texels, {&a, &b}),
            (std::vector<std::uint8_t>{64, 64, 0, 255, 128, 128, 0, 255, 255, 0, 0, 255}));
  EXPECT_EQ(composed(texels, {}), (std::vector<std::uint8_t>{255, 128, 0, 255, 128, 128, 0, 255, 255, 0, 0, 255}));
}

TEST(Laying, StoredTexelsBecomeAtlasTexels) {
  RoomGround g;
  g.width = 2, g.height = 1;
  g.texels = {0x40, 0xC0, 1, 2};
  g.positions = {{0, 0}, {2, 1}};
  const RoomGround in = atlas_texels(g);
  EXPECT_EQ(in.texels, (std::vector<std::uint8_t>{0x40, 0xC0, 0, 255, 1, 2, 0, 255}));
  EXPECT_EQ(in.positions, g.positions);
  EXPECT_FALSE(room_in(std::nullopt));
  EXPECT_FALSE(room_in("/nonexistent/grounding/R.bin"));
}

TEST(Laying, ChangedRangesGoUpInMergedRuns) {
  // Within 4096 bytes of the run's end joins it; further starts a new run; cut at the mirror's end.
  EXPECT_EQ(merged_runs({{4200, 4216}, {0, 16}, {100, 116}, {9000, 9016}, {20000, 20016}}, 20008),
            (std::vector<std::array<std::uint64_t, 2>>{{0, 4216}, {9000, 9016}, {20000, 20008}}));
  EXPECT_EQ(merged_runs({{0, 16}, {4112, 4128}, {4113, 4129}}, 1 << 20),
            (std::vector<std::array<std::uint64_t, 2>>{{0, 4129}}));
  EXPECT_EQ(merged_runs({{0, 16}, {4113, 4129}}, 1 << 20),
            (std::vector<std::array<std::uint64_t, 2>>{{0, 16}, {4113, 4129}}));
  EXPECT_TRUE(merged_runs({}, 100).empty());
}


Records record_at(const Ground& g, std::uint64_t index) {
  Records r{};
  if ((index + 1) * 16 <= g.places_mirror.size()) std::memcpy(r.data(), g.places_mirror.data() + index * 16, 16);
  return r;
}

std::array<std::uint8_t, 4> texel_of(gpu::device::Gpu& gpu, const Ground& g, std::uint32_t layer,
                                     std::uint32_t x, std::uint32_t y) {
  const auto back = Ground::read_back(gpu.device, gpu.queue, gpu::device::Watch::of(gpu.device), g.atlas.texture, layer, x + 1, y + 1);
  if (!back) return {};
  const std::size_t at = (std::size_t{y} * (x + 1) + x) * 4;
  return {(*back)[at], (*back)[at + 1], (*back)[at + 2], (*back)[at + 3]};
}

// Takes what the readers and the worker have sent into the arrivals, without laying.
void gather(Ground& g) {
  while (auto c = g.room_receive.try_recv()) {
    const auto key = c->key;
    g.arrivals.emplace(key, Came{std::move(*c)});
  }
  if (g.worker)
    while (auto d = g.worker->answers.try_recv()) {
      const auto key = d->order;
      g.arrivals.emplace(key, Came{std::move(*d)});
    }
}

// A bound only against a hang.
bool within(const std::function<bool()>& done) { return ::testing::hang::eventually(done); }

bool is_asked(const Ground& g, const std::string& name) {
  const auto found = g.rooms.find(name);
  return found != g.rooms.end() && std::holds_alternative<RoomAt::Asked>(found->second.is);
}
std::optional<RoomAt::In> in_of(const Ground& g, const std::string& name) {
  const auto found = g.rooms.find(name);
  if (found == g.rooms.end()) return std::nullopt;
  if (const auto* in = std::get_if<RoomAt::In>(&found->second.is)) return *in;
  return std::nullopt;
}
bool is_missing(const Ground& g, const std::string& name) {
  const auto found = g.rooms.find(name);
  return found != g.rooms.end() && std::holds_alternative<RoomAt::Missing>(found->second.is);
}

class Laid : public GpuTest {
 protected:
  ::testing::temp_folder::Folder temp;
  resources::Resources store = resources::Resources::make(gpu().device, gpu().queue, temp.path(), 1);
  Ground g = Ground::make(gpu().device);

  void load(const std::vector<std::string>& names) {
    std::vector<resources::MeshId> ids;
    for (const auto& n : names) ids.push_back(store.mesh_id(n, true));
    within([&] {
      store.wait(std::chrono::milliseconds(20));
      for (const auto id : ids)
        if (store.meshes[id].state == Slot::State::Waiting) return false;
      return true;
    });
  }
};

TEST_F(Laid, RoomsAreReadOnTheirOwnThreadsAndLaidOneAFrameInAskOrder) {
  ASSERT_TRUE(write_room(room_file(temp.path(), "rooms/R1"), uniform_room(2, 1, 0x40, 0xC0, {{0, 0}, {2, 1}, {1, 0.5f}})));
  ASSERT_TRUE(write_room(room_file(temp.path(), "rooms/R2"), uniform_room(3, 3, 1, 2, {{0, 0}})));
  g.frame = 1;
  EXPECT_EQ(g.room_places("rooms/R1", store), NO_PLACES);
  EXPECT_EQ(g.next_ask, 1u);
  // Asked again before its answer is laid: no second reader.
  EXPECT_EQ(g.room_places("rooms/R1", store), NO_PLACES);
  EXPECT_EQ(g.next_ask, 1u);
  EXPECT_EQ(g.room_places("rooms/R2", store), NO_PLACES);
  EXPECT_EQ(g.room_places("rooms/R3", store), NO_PLACES);  // no file
  EXPECT_EQ(g.next_ask, 3u);
  ASSERT_TRUE(within([&] { gather(g); return g.arrivals.size() == 3; }));
  EXPECT_EQ(std::get<RoomCame>(g.arrivals.at(0)).name, "rooms/R1");
  EXPECT_EQ(std::get<RoomCame>(g.arrivals.at(2)).name, "rooms/R3");

  // One room a call.
  g.lay_in_order(gpu().device, gpu().queue);
  const auto r1 = in_of(g, "rooms/R1");
  ASSERT_TRUE(r1);
  EXPECT_TRUE(is_asked(g, "rooms/R2"));
  g.lay_in_order(gpu().device, gpu().queue);
  EXPECT_TRUE(in_of(g, "rooms/R2"));
  EXPECT_TRUE(is_asked(g, "rooms/R3"));
  g.lay_in_order(gpu().device, gpu().queue);
  EXPECT_TRUE(is_missing(g, "rooms/R3"));
  EXPECT_EQ(g.next_lay, 3u);

  // The stored (0x40, 0xC0) is laid as (0x40, 0xC0, 0, 255); each vertex gets its record.
  EXPECT_EQ(r1->count, 3u);
  const Records first = record_at(g, r1->first);
  const auto x = static_cast<std::uint32_t>(std::lround(first[0] * 2048)), y = static_cast<std::uint32_t>(std::lround(first[1] * 2048));
  EXPECT_EQ(first[2], static_cast<float>(r1->layer));
  EXPECT_EQ(record_at(g, r1->first + 1), (Records{(x + 2) / 2048.0f, (y + 1) / 2048.0f, first[2], 0}));
  EXPECT_EQ(texel_of(gpu(), g, r1->layer, x + 1, y), (std::array<std::uint8_t, 4>{0x40, 0xC0, 0, 255}));

  // A missing room stays missing; an ask of a room that is in marks its layer.
  g.frame = 50;
  EXPECT_EQ(g.room_places("rooms/R3", store), NO_PLACES);
  EXPECT_EQ(g.next_ask, 3u);
  EXPECT_EQ(g.room_places("rooms/R1", store), r1->first);
  EXPECT_EQ(g.charts.last_used[r1->layer], 50u);
}

TEST_F(Laid, AnAnswerNotYetComeHoldsBackTheLaterOnes) {
  g.next_lay = 5;
  g.rooms.insert_or_assign("A", RoomAt{RoomAt::Asked{0}});
  g.arrivals.emplace(5, Came{RoomCame{5, "A", atlas_texels(uniform_room(1, 1, 9, 9, {{0, 0}}))}});
  still::Done unbaked;
  unbaked.order = 7;
  unbaked.name = "meshes/crate";
  unbaked.key.area = 11;
  g.arrivals.emplace(7, Came{unbaked});
  g.lay_in_order(gpu().device, gpu().queue);
  EXPECT_TRUE(in_of(g, "A"));
  EXPECT_EQ(g.next_lay, 6u);
  g.lay_in_order(gpu().device, gpu().queue);
  EXPECT_EQ(g.arrivals.size(), 1u);
  // 6 comes: a room answer without ground for a room forgotten meanwhile makes it missing.
  g.arrivals.emplace(6, Came{RoomCame{6, "B", std::nullopt}});
  g.asked.insert(unbaked.key);
  g.lay_in_order(gpu().device, gpu().queue);
  EXPECT_TRUE(g.arrivals.empty());
  EXPECT_EQ(g.next_lay, 8u);
  EXPECT_TRUE(is_missing(g, "B"));
  EXPECT_TRUE(g.unbaked.contains(unbaked.key));
  EXPECT_FALSE(g.asked.contains(unbaked.key));
  // Told once per area and model.
  unbaked.order = 8;
  unbaked.key.mesh = 3;
  g.arrivals.emplace(8, Came{unbaked});
  unbaked.order = 9;
  unbaked.key.area = 12;
  g.arrivals.emplace(9, Came{unbaked});
  g.lay_in_order(gpu().device, gpu().queue);
  g.lay_in_order(gpu().device, gpu().queue);
  EXPECT_EQ(g.told.size(), 2u);
}

TEST_F(Laid, WaitingRoomsAreRetriedUntilUnaskedFor121Frames) {
  g.rooms.insert_or_assign("W", RoomAt{RoomAt::Asked{10}});
  g.rooms.insert_or_assign("V", RoomAt{RoomAt::Asked{10}});
  g.waiting_rooms.emplace_back("W", atlas_texels(uniform_room(1, 1, 9, 9, {{0, 0}})));
  g.frame = 130;
  g.retry_waiting(gpu().device, gpu().queue);
  EXPECT_TRUE(in_of(g, "W"));
  g.waiting_rooms.emplace_back("V", atlas_texels(uniform_room(1, 1, 9, 9, {{0, 0}})));
  g.waiting_rooms.emplace_back("W", atlas_texels(uniform_room(1, 1, 9, 9, {{0, 0}})));  // laid already: dropped
  g.frame = 131;
  g.retry_waiting(gpu().device, gpu().queue);
  EXPECT_FALSE(g.rooms.contains("V"));
  EXPECT_TRUE(in_of(g, "W"));
  EXPECT_TRUE(g.waiting_rooms.empty());
}

// One standing object's answer: two faces, a take on face 0 of room "R" (corners 0, 1, 2).
still::Done answer_of(const still::Key& k, std::uint32_t second_w) {
  still::Done d;
  d.key = k;
  d.name = "meshes/props/box";
  still::ModelGround m;
  m.faces = {{{0, 1, 2, 3}, true, 2, 2}, {{4, 5, 6, objects::NO_CORNER}, false, second_w, 1}, {{7, 8, 9, 10}, true, 1, 1}};
  m.texels.assign(16 + (second_w + 2) * 3 + 9, Pair{1.0f, 0.5f});
  m.corners = 12;  // vertex 11 is no face's
  d.ground = m;
  still::FaceTake t;
  t.room = std::make_shared<const std::string>("R");
  t.face = 0;
  t.corners = {0, 1, 2};
  t.w = 1, t.h = 1;
  t.under.assign(9, Pair{1.0f, 0.5f});
  t.take.assign(9, Pair{0.5f, 0.5f});
  d.takes = {t};
  return d;
}

bool owns_any(const Ground& g, const Owner& o) {
  for (const auto& layer : g.charts.owners)
    if (std::find(layer.begin(), layer.end(), o) != layer.end()) return true;
  return false;
}

TEST_F(Laid, AStillObjectRedirectsTheFacesUnderItWhileItStands) {
  g.rooms.insert_or_assign("R", RoomAt{RoomAt::Asked{0}});
  g.lay(gpu().device, gpu().queue, "R", atlas_texels(uniform_room(4, 4, 200, 100, {{0, 0}, {4, 0}, {0, 4}, {4, 4}})));
  const auto room = in_of(g, "R");
  ASSERT_TRUE(room);
  const Records own0 = record_at(g, room->first), own2 = record_at(g, room->first + 2);
  still::Key k;
  k.mesh = 4;
  g.asked.insert(k);
  g.lay_still(gpu().device, gpu().queue, answer_of(k, 1));
  ASSERT_TRUE(g.placed.contains(k));
  const still::Placed& p = g.placed.at(k);
  ASSERT_EQ(p.spots.size(), 3u);
  EXPECT_EQ(p.count, 12u);
  // The first face's corners point inside its chart's gutter; a vertex no face names stays zero.
  const auto& s0 = p.spots[0];
  EXPECT_EQ(record_at(g, p.first), (Records{(s0[0] + 1) / 2048.0f, (s0[1] + 1) / 2048.0f, float(s0[2]), 0}));
  EXPECT_EQ(record_at(g, p.first + 1), (Records{(s0[0] + 3) / 2048.0f, (s0[1] + 1) / 2048.0f, float(s0[2]), 0}));
  EXPECT_EQ(record_at(g, p.first + 11), (Records{0, 0, 0, 0}));
  EXPECT_FALSE(g.asked.contains(k));
  ASSERT_EQ(g.recharted.size(), 1u);
  const still::Recharted r = g.recharted.begin()->second;

  // Not standing yet: the face keeps its own records.
  g.still_counter = 1;
  g.to_lay.clear();
  g.still_step(store);
  EXPECT_EQ(record_at(g, room->first), own0);
  // Shown standing still: redirected into the face's chart, darkened by the take.
  g.seen.emplace(k, still::Seen{"meshes/props/box", std::nullopt, 1, {}});
  g.still_step(store);
  EXPECT_TRUE(g.placed.at(k).standing);
  EXPECT_EQ(record_at(g, room->first), (Records{(r.x + 1) / 2048.0f, (r.y + 1) / 2048.0f, float(r.layer), 0}));
  EXPECT_EQ(record_at(g, room->first + 2), (Records{(r.x + 1) / 2048.0f, (r.y + 2) / 2048.0f, float(r.layer), 0}));
  EXPECT_FALSE(g.changed.empty());
  g.flush_texels(gpu().device, gpu().queue);
  g.upload_changed(gpu().queue);
  EXPECT_TRUE(g.changed.empty());
  EXPECT_EQ(texel_of(gpu(), g, r.layer, r.x + 1, r.y + 1), (std::array<std::uint8_t, 4>{128, 64, 0, 255}));
  EXPECT_EQ(texel_of(gpu(), g, s0[2], s0[0] + 1, s0[1] + 1), (std::array<std::uint8_t, 4>{255, 128, 0, 255}));

  // Gone from the frame: the face shows the room's own records again, its chart kept.
  g.still_counter = 2;
  g.still_step(store);
  EXPECT_FALSE(g.placed.at(k).standing);
  EXPECT_EQ(record_at(g, room->first), own0);
  EXPECT_EQ(record_at(g, room->first + 2), own2);
  EXPECT_EQ(g.recharted.size(), 1u);

  // Standing again, then let go: the saved records are written back and both owners forgotten.
  g.seen.clear();
  g.seen.emplace(k, still::Seen{"meshes/props/box", std::nullopt, 2, {}});
  g.still_step(store);
  EXPECT_NE(record_at(g, room->first), own0);
  g.placement_let_go(k);
  EXPECT_EQ(record_at(g, room->first), own0);
  EXPECT_EQ(record_at(g, room->first + 2), own2);
  EXPECT_TRUE(g.placed.empty());
  EXPECT_TRUE(g.recharted.empty());
  EXPECT_TRUE(g.target_keys.empty());
  EXPECT_FALSE(owns_any(g, Owner{Owner::Placement{k}}));
  EXPECT_FALSE(owns_any(g, Owner{Owner::Face{std::make_shared<const std::string>("R"), 0}}));
}

TEST_F(Laid, AnObjectWhoseSecondChartDoesNotFitLaysNothing) {
  still::Key k;
  k.mesh = 9;
  g.asked.insert(k);
  g.lay_still(gpu().device, gpu().queue, answer_of(k, 3000));
  EXPECT_TRUE(g.placed.empty());
  EXPECT_TRUE(g.recharted.empty());
  EXPECT_FALSE(g.asked.contains(k));
  EXPECT_FALSE(g.unbaked.contains(k));
  EXPECT_FALSE(owns_any(g, Owner{Owner::Placement{k}}));
  EXPECT_EQ(g.blocks.end, 0u);
}

TEST_F(Laid, TakingALayerBackLetsItsRoomsObjectsAndFacesGo) {
  g.frame = 1;
  g.rooms.insert_or_assign("R", RoomAt{RoomAt::Asked{1}});
  g.lay(gpu().device, gpu().queue, "R", atlas_texels(uniform_room(4, 4, 200, 100, {{0, 0}, {4, 0}, {0, 4}, {4, 4}})));
  still::Key k;
  g.lay_still(gpu().device, gpu().queue, answer_of(k, 1));
  ASSERT_EQ(g.placed.size(), 1u);
  ASSERT_EQ(g.charts.owners[0].size(), 3u);  // room, object, face all on layer 0
  // Every other layer filled and used later than layer 0.
  for (int l = 0; l < 7; ++l) ASSERT_TRUE(g.place_chart(gpu().device, gpu().queue, 2048, 2048, Owner{Owner::Bake{}}));
  ASSERT_EQ(g.charts.layers, 8u);
  g.frame = 2;
  for (std::uint32_t l = 1; l < 8; ++l) g.charts.used(l, 2);
  g.frame = 3;
  const auto at = g.place_chart(gpu().device, gpu().queue, 2048, 2048, Owner{Owner::Room{"S"}});
  ASSERT_TRUE(at);
  EXPECT_EQ((*at)[2], 0u);
  EXPECT_FALSE(g.rooms.contains("R"));
  EXPECT_TRUE(g.placed.empty());
  EXPECT_TRUE(g.recharted.empty());
  EXPECT_TRUE(g.target_keys.empty());
  EXPECT_EQ(g.blocks.end, 0u);  // every record range given back
  EXPECT_EQ(g.charts.owners[0], (std::vector<Owner>{Owner{Owner::Room{"S"}}}));
}

// The steps of whole frames over converted records, cache files from the two writers and a real store.
// A floor room with its ground and a box standing on it with its placement
// file, and three more models without one, written and loaded.
class Floored : public Laid {
 protected:
  const std::string room_name = "meshes/AA0000", box_name = "meshes/props/box";
  const engine::scene::Transform at{{1, 0, 0, 0, 1, 0, 0, 0, 1}, {1.0f, 0, 1.0f}};
  engine::scene::Frame frame;
  engine::scene::Model box, mover;

  void SetUp() override {
    auto floor_mesh = gpu::testing::floor4();
    auto box_mesh = gpu::testing::box(0.5f);
    ASSERT_TRUE(engine::named::write_record(temp.path(), room_name, floor_mesh));
    for (const char* name : {"meshes/props/box", "meshes/a", "meshes/ab", "meshes/b"})
      ASSERT_TRUE(engine::named::write_record(temp.path(), name, box_mesh));
    ASSERT_TRUE(write_room(room_file(temp.path(), room_name), gpu::testing::floor4_ground(200, 100)));
    objects::PlacementGround baked;
    for (int f = 0; f < 6; ++f) baked.charts.push_back({2, 2, std::vector<std::uint16_t>(16, 0x80FF)});
    baked.takes.push_back({room_name, 0, true, {0, 1, 2, 3}, 2, 2, std::vector<std::uint16_t>(16, 0x8080)});
    ASSERT_TRUE(objects::write_placement(objects::placement_file(temp.path(), box_name, at), box_name, at, baked));
    load({room_name, box_name, "meshes/a", "meshes/ab", "meshes/b"});
    frame.place_name = engine::scene::Name("ER");
    engine::scene::Room room;
    room.mesh = room.name = engine::scene::Name(room_name);
    frame.rooms = {room};
    box.mesh = engine::scene::Name(box_name);
    box.transform = at;
    mover.mesh = engine::scene::Name("meshes/a");
  }

  // The grounding steps of a frame of game step `step`: the box standing, the mover moving.
  FramePlaces show(std::uint64_t step) {
    frame.step = step;
    mover.transform.move = {0.1f * static_cast<float>(step), 0, 0};  // moves every step
    frame.models = {box, mover};
    return g.frame_steps(gpu().device, gpu().queue, frame, store);
  }
};

TEST_F(Floored, FramesAskLayAndDrawStillObjectsFromTheirSecondStep) {
  // The room's reader answers only once the first frame is checked: a frame
  // lays what came before it, and a reader left to its own pace may have
  // come already.
  std::promise<void> first_checked;
  std::shared_future<void> checked = first_checked.get_future().share();
  const gpu::slowed::Slowing slowing([checked](gpu::slowed::Making making) {
    if (making == gpu::slowed::Making::room_ground) checked.wait_for(::testing::hang::BOUND);
  });
  auto drawn = show(1);
  EXPECT_EQ(g.next_ask, 1u);  // the room's reader
  EXPECT_EQ(drawn.rooms, (std::vector<std::uint32_t>{NO_PLACES}));
  EXPECT_EQ(drawn.models, (std::vector<std::uint32_t>{NO_PLACES, NO_PLACES}));
  first_checked.set_value();
  show(1);
  EXPECT_TRUE(g.asked.empty());  // not before its second step
  show(2);
  EXPECT_EQ(g.asked.size(), 1u);
  EXPECT_EQ(g.next_ask, 2u);
  ASSERT_TRUE(within([&] {
    drawn = show(2);
    return drawn.models[0] != NO_PLACES && drawn.rooms[0] != NO_PLACES;
  }));
  EXPECT_EQ(drawn.models[1], NO_PLACES);  // the mover is never asked
  EXPECT_EQ(g.placed.size(), 1u);
  const auto floor = in_of(g, room_name);
  ASSERT_TRUE(floor);
  ASSERT_EQ(g.recharted.size(), 1u);
  const still::Recharted& r = g.recharted.begin()->second;
  // Vertex 4, at (2, 0) in the floor's ground, is not under the box.
  const Records fourth = record_at(g, floor->first + 4);
  const Records own3{fourth[0], fourth[1] + 2 / 2048.0f, fourth[2], 0};
  EXPECT_EQ(record_at(g, floor->first + 3), (Records{(r.x + 3) / 2048.0f, (r.y + 3) / 2048.0f, float(r.layer), 0}));
  // The floor under the box: its own ground x (1 - the take), bytes rounded.
  const double take = 128 / 255.0;
  EXPECT_EQ(texel_of(gpu(), g, r.layer, r.x + 1, r.y + 1),
            (std::array<std::uint8_t, 4>{byte_of(200 / 255.0 * (1 - take)), byte_of(100 / 255.0 * (1 - take)), 0, 255}));

  // A frame without the box: the floor's own records come back.
  mover.transform.move = {0.3f, 0, 0};
  frame.models = {mover};
  frame.step = 3;
  g.frame_steps(gpu().device, gpu().queue, frame, store);
  EXPECT_EQ(record_at(g, floor->first + 3), own3);
  EXPECT_TRUE(g.unbaked.empty());  // nothing asked for the mover

  // Three new models in one frame are asked by name: a, ab, b.
  std::vector<engine::scene::Model> three(3);
  const char* names[] = {"meshes/b", "meshes/ab", "meshes/a"};
  for (int m = 0; m < 3; ++m) {
    three[m].mesh = engine::scene::Name(names[m]);
    three[m].transform.move = {0, 0, 3.0f + static_cast<float>(m)};
  }
  frame.models = {three[0], three[1], three[2]};
  frame.step = 4;
  g.frame_steps(gpu().device, gpu().queue, frame, store);
  const std::uint64_t first_key = g.next_ask;
  frame.step = 5;
  g.frame_steps(gpu().device, gpu().queue, frame, store);
  EXPECT_EQ(g.next_ask, first_key + 3);
  std::map<std::uint64_t, std::string> by_key;
  ASSERT_TRUE(within([&] {
    if (g.worker)
      while (auto d = g.worker->answers.try_recv()) by_key[d->order] = d->name;
    return by_key.size() == 3;
  }));
  EXPECT_EQ(by_key, (std::map<std::uint64_t, std::string>{
                        {first_key, "meshes/a"}, {first_key + 1, "meshes/ab"}, {first_key + 2, "meshes/b"}}));
}

// Frames that wait lay every answer asked before them, however slowly the
// room's reader and the still objects' worker answer: the room in the frame
// that asked it, the box in the frame after the one that asked it.
TEST_F(Floored, AFrameThatWaitsLaysTheAnswersAskedBeforeIt) {
  const gpu::slowed::Slowing slowing([](gpu::slowed::Making) { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });
  g.answers_waited = ::testing::hang::BOUND;
  auto drawn = show(1);
  EXPECT_NE(drawn.rooms[0], NO_PLACES);
  EXPECT_EQ(drawn.models, (std::vector<std::uint32_t>{NO_PLACES, NO_PLACES}));
  drawn = show(2);
  EXPECT_EQ(g.asked.size(), 1u);  // the box, asked after the frame's laying
  EXPECT_EQ(drawn.models[0], NO_PLACES);
  drawn = show(3);
  EXPECT_NE(drawn.models[0], NO_PLACES);
  EXPECT_EQ(g.placed.size(), 1u);
  EXPECT_TRUE(g.asked.empty());
  EXPECT_FALSE(g.waiting_since);
}

// An answer that does not come holds the frames back only up to the limit,
// counted from the first frame that waited; once it has come the frames wait
// again from the next one outstanding.
TEST_F(Floored, FramesWaitForAnAnswerOnlyUpToTheLimit) {
  std::promise<void> answer;
  std::shared_future<void> answered = answer.get_future().share();
  const gpu::slowed::Slowing slowing([answered](gpu::slowed::Making) { answered.wait_for(::testing::hang::BOUND); });
  g.answers_waited = std::chrono::milliseconds(50);
  EXPECT_EQ(show(1).rooms[0], NO_PLACES);
  ASSERT_TRUE(g.waiting_since);
  const auto since = *g.waiting_since;
  EXPECT_EQ(show(1).rooms[0], NO_PLACES);
  EXPECT_EQ(g.waiting_since, since);
  answer.set_value();
  ASSERT_TRUE(within([&] { return show(1).rooms[0] != NO_PLACES; }));
  EXPECT_FALSE(g.waiting_since);
  // Without a limit the frames never wait: the window's way.
  g.answers_waited.reset();
  EXPECT_EQ(show(2).models[0], NO_PLACES);
  EXPECT_FALSE(g.waiting_since);
}

}  // namespace
}  // namespace gpu::ground::laying_test
