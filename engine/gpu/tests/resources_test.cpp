/*
 * Checks the store that hands out ids for named meshes, pictures and skeletons and fills their
 * slots as a loader's answers come in. Asking for a name gives an id and may send a job; receive()
 * or wait() takes in the answers and turns a waiting slot ready or missing. Some tests swap the
 * loader for Books, where the test sees the jobs and writes the answers. The others write record
 * files, or hand over a mesh, and let the real loader threads carry them to the card.
 */
#include "engine/gpu/src/resources.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "engine/core/src/loads.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/named.hpp"
#include "engine/gpu/tests/support.hpp"

namespace gpu::resources::resources_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using engine::assets::Material;
using engine::assets::Mesh;
using State = Slot<GpuMesh>::State;

// A quad and a lone triangle; two materials, the first naming a picture.
Mesh room() {
  // Vertices 0 to 3 are the quad and 4 to 6 the triangle, which the indices name twice, once each
  // way round. Only the triangle hangs on a bone other than 0. Colours and stacks are shorter than
  // the vertex list on purpose of defaults being read.
  Mesh m;
  m.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 5, 5, 5, 6, 5, 5, 5, 6, 5};
  m.colours = {1, 2, 3, 4};
  m.bones = {0, 0, 0, 0, 2, 2, 2};
  m.indices = {0, 1, 2, 2, 1, 3, 4, 5, 6, 4, 6, 5};
  m.parts = {{0, 0, 6, 0, 1}, {1, 6, 6, 0, 0}};
  m.materials = {Material{"pictures3d/stone", 3, 2, true, false, 0.5f, true}, Material{"", 1, 9, false, true, 0, false}};
  m.bounds = {0, 0, 0, 6, 6, 5};
  m.stacks = {1};
  return m;
}

// A folder of record files for one test. It has to be declared before the store and the loads that
// read from it, so that it is destroyed after them.
struct Folder {
  fs::path path;
  Folder() {
    // The process id and test name keep tests that run side by side apart. Anything left under the
    // same path is cleared first.
    path = fs::temp_directory_path() /
           fmt::format("qm-gpu-resources-{}-{}", ::getpid(),
                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() { fs::remove_all(path); }
  template <typename T>
  void write(std::string_view name, T record) const {
    // A failed assertion leaves only write(), so the test itself carries on after it.
    ASSERT_TRUE(engine::named::write_record(path, name, record));
  }
};

// The store's loader replaced by bookkeeping the test answers for.
struct Books {
  engine::channel::Receiver<Ask> jobs;
  engine::channel::Sender<Answer> answers;
  // Builds one channel each way: what the store asks comes out of jobs, and what the test puts
  // into answers is what receive() finds. It must be set up before the first name is asked, or
  // that job would go to the real loader.
  explicit Books(Resources& store) {
    auto shared = std::make_shared<Shared>();
    auto [job_sender, job_receiver] = engine::channel::make<Ask>();
    shared->jobs = std::move(job_sender);
    jobs = std::move(job_receiver);
    auto [answer_sender, answer_receiver] = engine::channel::make<Answer>();
    answers = std::move(answer_sender);
    Loader fake;
    fake.reader = Reader(shared);
    fake.answers = std::move(answer_receiver);
    store.loader = std::move(fake);  // the store's own threads end
  }
  std::vector<std::string> sent() {
    // Takes what is queued without waiting, so each call gives only the names asked since the last
    // one.
    std::vector<std::string> names;
    while (auto job = jobs.try_recv()) names.push_back(*job->name);
    return names;
  }
};

class Store : public gpu::testing::GpuTest {
 protected:
  Resources make(const fs::path& folder, unsigned threads = 2) {
    return Resources::make(gpu().device, gpu().queue, folder, threads);
  }
  // Uses the store's own faces layout, as the loader's meshes would have to fit the same one.
  GpuMesh empty_mesh(const Resources& store) { return mesh_on_card(gpu().device, store.faces_layout, Mesh{}); }
};

TEST_F(Store, NamesGetIdsInOrderAndAreAskedOnce) {
  Folder folder;
  Resources store = make(folder.path);
  Books books(store);
  // With false the name gets its id and a waiting slot, but no job is sent.
  EXPECT_EQ(store.mesh_id("meshes/a", false), 0u);
  EXPECT_EQ(store.meshes.at(0).state, State::Waiting);
  EXPECT_TRUE(books.sent().empty());
  EXPECT_EQ(store.mesh_id("meshes/a", true), 0u);
  EXPECT_TRUE(books.sent().empty()) << "a known name is never asked again";
  EXPECT_EQ(store.mesh_id("meshes/b", true), 1u);
  EXPECT_EQ(store.mesh_id("meshes/c", true), 2u);
  // Pictures count their ids from 0 on their own, while their jobs share one queue with the
  // meshes, in the order asked.
  EXPECT_EQ(store.picture_id("pictures3d/c", true), 0u);
  EXPECT_EQ(books.sent(), (std::vector<std::string>{"meshes/b", "meshes/c", "pictures3d/c"}));
  EXPECT_EQ(store.meshes.size(), 3u);
  EXPECT_EQ(store.pictures.size(), 1u);
}

TEST_F(Store, AnswersFillTheirSlots) {
  Folder folder;
  Resources store = make(folder.path);
  Books books(store);
  store.mesh_id("meshes/a", false);
  // An answer with nothing in it means the record couldn't be had: the slot turns missing and
  // arrivals stays put.
  books.answers.send({Kind::Mesh, name_of("meshes/a"), std::nullopt});
  store.receive();
  EXPECT_EQ(store.meshes[0].state, State::Missing);
  EXPECT_EQ(store.arrivals, 0u);

  const Mesh record = room();
  // A missing slot is not final; a mesh that comes later still fills it.
  books.answers.send({Kind::Mesh, name_of("meshes/a"), Brought{BroughtMesh{empty_mesh(store), record.materials}}});
  store.receive();
  ASSERT_EQ(store.meshes[0].state, State::Ready);
  EXPECT_EQ(store.arrivals, 1u);
  const GpuMesh& mesh = *store.meshes[0].ready();
  // Copied and not referred to, so that the check after the next receive() can tell whether the
  // slot's mesh was replaced.
  const gpu_backend::Buffer first_vertices = mesh.vertices;
  ASSERT_EQ(mesh.materials.size(), 2u);
  // The picture's name has become id 0, and taking in the mesh has also asked for that picture.
  // The second material has an empty name and so no picture.
  EXPECT_EQ(mesh.materials[0], (MaterialDraw{0, 3, 0.5f, true, false, true, 2}));
  EXPECT_EQ(mesh.materials[1], (MaterialDraw{std::nullopt, 1, 0, false, true, false, 0})) << "blend 9 reads as 0";
  EXPECT_EQ(store.pictures.at(0).state, Slot<GpuPicture>::State::Waiting);
  EXPECT_EQ(books.sent(), std::vector<std::string>{"pictures3d/stone"});

  // A second item for a ready slot is let go.
  books.answers.send({Kind::Mesh, name_of("meshes/a"), Brought{BroughtMesh{empty_mesh(store), {}}}});
  // A mesh only the game's loads asked for gets its id here.
  books.answers.send({Kind::Mesh, name_of("meshes/game"), std::nullopt});
  books.answers.send({Kind::Skeleton, name_of("skeletons/one"), std::nullopt});
  books.answers.send({Kind::Skeleton, name_of("skeletons/two"),
                      Brought{GpuSkeleton{{-1}, gpu().device.create_buffer_init(
                                                    "skeleton", gpu_backend::BufferUsage::STORAGE,
                                                    gpu::testing::bytes_of(std::vector<float>{1}))}}});
  store.receive();
  // Of the four answers only the second skeleton counts: the repeated mesh is dropped, and the
  // other two brought nothing.
  EXPECT_EQ(store.arrivals, 2u);
  EXPECT_EQ(store.meshes[0].ready()->vertices, first_vertices);
  EXPECT_EQ(store.meshes[0].ready()->materials.size(), 2u);
  EXPECT_EQ(store.mesh_ids.at("meshes/game"), 1u);
  EXPECT_EQ(store.meshes[1].state, State::Missing);
  EXPECT_EQ(store.skeleton_ids.at("skeletons/one"), 0u);
  EXPECT_EQ(store.skeleton_ids.at("skeletons/two"), 1u);
  EXPECT_EQ(store.skeletons[0].state, Slot<GpuSkeleton>::State::Missing);
  EXPECT_EQ(store.skeletons[1].state, Slot<GpuSkeleton>::State::Ready);
}

TEST_F(Store, WaitIsForTheRenderersOwnRequestsOnly) {
  Folder folder;
  Resources store = make(folder.path);
  Books books(store);
  // Asking the reader directly is how the game's loads come in, past the store's own bookkeeping.
  store.loader.reader.ask("meshes/game");
  EXPECT_TRUE(store.wait(0ns)) << "the game's loads are not the store's to wait for";
  store.mesh_id("meshes/own", true);
  books.answers.send({Kind::Mesh, name_of("meshes/game"), std::nullopt});
  // A wait of zero only looks: it takes in what has arrived and says whether the store's own
  // requests are finished, and meshes/own is still open.
  EXPECT_FALSE(store.wait(0ns));
  EXPECT_EQ(store.meshes.at(1).state, State::Missing) << "what arrived is taken in all the same";
  // No loader thread runs behind Books, so the test itself reports the request as finished.
  store.loader.reader.done(Kind::Mesh, name_of("meshes/own"), {});
  EXPECT_TRUE(store.wait(0ns));
}

TEST_F(Store, TheBuiltInsAndLayouts) {
  Folder folder;
  Resources store = make(folder.path);
  for (const GpuPicture* p : {&store.white, &store.white_half, &store.untextured}) {
    EXPECT_TRUE(p->bind_group);
    // A product of 1 means that width, height and layers are each 1.
    EXPECT_EQ(p->width * p->height * p->layers, 1u);
    EXPECT_FALSE(p->marks);
  }
  EXPECT_TRUE(store.picture_layout);
  EXPECT_TRUE(store.faces_layout);
  EXPECT_EQ(store.arrivals, 0u);
  EXPECT_TRUE(store.kept.empty() && store.canvas.empty() && store.finer.empty());
}

// The corner buffer's bytes, where they lie in the software driver's memory.
std::vector<std::uint8_t> held(const gpu_backend::Buffer& buffer) {
  const auto* host = static_cast<const std::uint8_t*>(buffer.host_address_for_tests());
  if (!host) return {};
  return {host, host + buffer.size()};
}

TEST_F(Store, TheGamesLoadsBringRecordsOntoTheCard) {
  Folder folder;
  Mesh record = room();
  folder.write("meshes/room", record);
  // Two texels with alphas 63 and 192, just below the clear limit and just at the solid one, which
  // gives the marks checked further down.
  engine::assets::Picture stone{2, 1, 1, {0, 0, 0, 63, 0, 0, 0, 192}};
  folder.write("pictures3d/stone", stone);
  folder.write("skeletons/body", engine::assets::Skeleton{{-1, 0}, {1.5f, 2.5f}});
  folder.write("skeletons/bare", engine::assets::Skeleton{{-1}, {}});
  folder.write("pictures3d/huge", engine::assets::Picture{1, 1, 100'000, {}});
  fs::create_directories(folder.path / "meshes");
  std::ofstream(folder.path / "meshes" / "bad.rec") << "not a record";

  Resources store = make(folder.path);
  engine::loads::Loads loads(folder.path, 1);
  // The reader is a copy that shares its state with the store's, so what the loads request ends up
  // as answers for this store.
  loads.draw_with(std::make_unique<Reader>(store.loader.reader));
  engine::log::Capture log;
  loads.request<Mesh>("meshes/room");
  loads.request<Mesh>("meshes/bad");
  loads.request<engine::assets::Skeleton>("skeletons/body");
  loads.request<engine::assets::Skeleton>("skeletons/bare");
  loads.request<engine::assets::Picture>("pictures3d/huge");
  // The stone picture is not requested here, yet it is ready after a single receive(): the mesh's
  // materials bring it along, and settle() waits for that too.
  loads.settle();
  EXPECT_TRUE(store.loader.reader.loads_in());
  store.receive();
  std::vector<std::string> lines;
  for (const std::string& line : log.lines())
    if (line.starts_with("[gpu]")) lines.push_back(line);
  // Two loader threads may finish in either order, so the lines are sorted before they are
  // compared.
  std::sort(lines.begin(), lines.end());
  ASSERT_EQ(lines.size(), 2u) << fmt::format("{}", fmt::join(lines, "\n"));
  EXPECT_EQ(lines[0], "[gpu] meshes/bad: not read (not a record file)");
  EXPECT_EQ(lines[1], "[gpu] pictures3d/huge: not read (a picture of 1 × 1 × 100000 texels, more than the card takes)");

  const MeshId room_id = store.mesh_ids.at("meshes/room");
  ASSERT_EQ(store.meshes[room_id].state, State::Ready);
  const GpuMesh& mesh = *store.meshes[room_id].ready();
  // Seven vertices, from 21 position numbers.
  EXPECT_EQ(held(mesh.vertices), mesh_bytes(record, faces_of(record, 7), flats_of(record).vertex_sheets).corners);
  EXPECT_EQ(mesh.sheets, 4u);  // the quad's two halves, and one face each way round
  EXPECT_TRUE(mesh.bent);
  const PictureId stone_id = store.picture_ids.at("pictures3d/stone");
  EXPECT_EQ(mesh.materials[0].picture, stone_id);
  ASSERT_EQ(store.pictures[stone_id].state, Slot<GpuPicture>::State::Ready);
  const GpuPicture& picture = *store.pictures[stone_id].ready();
  EXPECT_EQ(*picture.marks, (std::vector<std::uint8_t>{CLEAR, SOLID}));
  EXPECT_EQ(store.pictures[store.picture_ids.at("pictures3d/huge")].state, Slot<GpuPicture>::State::Missing);
  EXPECT_EQ(store.meshes[store.mesh_ids.at("meshes/bad")].state, State::Missing);

  const GpuSkeleton& body = *store.skeletons[store.skeleton_ids.at("skeletons/body")].ready();
  EXPECT_EQ(body.parents, (std::vector<std::int16_t>{-1, 0}));
  // 1.5f is 0x3FC00000 and 2.5f is 0x40200000, lowest byte first. A skeleton without numbers still
  // gets a buffer, of four zero bytes.
  EXPECT_EQ(held(body.buffer), std::vector<std::uint8_t>({0, 0, 0xC0, 0x3F, 0, 0, 0x20, 0x40}));
  EXPECT_EQ(held(store.skeletons[store.skeleton_ids.at("skeletons/bare")].ready()->buffer),
            std::vector<std::uint8_t>(4, 0));
  // The room, its stone picture and the two skeletons; the bad mesh and the huge picture don't
  // count.
  EXPECT_EQ(store.arrivals, 4u);
  EXPECT_TRUE(store.wait(0ns));

  // Asked again by the renderer: nothing is read twice.
  store.mesh_id("meshes/room", true);
  EXPECT_TRUE(store.wait(0ns));
  EXPECT_EQ(store.mesh_record(room_id), record);
  // An id that was never given out has no record and gives nullopt.
  EXPECT_EQ(store.mesh_record(99), std::nullopt);
}

TEST_F(Store, AMeshMadeAtRunTimeIsReadFromItsBytesNotItsFile) {
  Folder folder;
  // The file holds an empty mesh under the same name, so reading it in place of the handed bytes
  // would show as missing parts.
  folder.write("meshes/made", Mesh{});
  Resources store = make(folder.path);
  engine::loads::Loads loads(folder.path, 1);
  loads.draw_with(std::make_unique<Reader>(store.loader.reader));
  Mesh made = room();
  engine::log::Capture log;
  loads.hand_made("meshes/made", made);
  loads.settle();
  // The room names a stone picture that this folder lacks. That is the only line logged, and it
  // doesn't keep the mesh from becoming ready.
  EXPECT_EQ(log.lines(), std::vector<std::string>{"[gpu] pictures3d/stone: not read (No such file or directory)"});
  store.receive();
  const MeshId id = store.mesh_id("meshes/made", false);
  ASSERT_EQ(store.meshes[id].state, State::Ready);
  EXPECT_EQ(store.meshes[id].ready()->parts, made.parts);
  // The record too comes from the handed bytes, while a name with neither bytes nor a file gives
  // nullopt.
  EXPECT_EQ(store.mesh_record(id), made);
  EXPECT_EQ(store.mesh_record(store.mesh_id("meshes/nowhere", false)), std::nullopt);
}

}  // namespace
}  // namespace gpu::resources::resources_test
