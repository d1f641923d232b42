/*
 * Checks how a view of items is worked out and drawn, in three stages. The first tests treat the
 * lens, the blend codes and the steady numbers as bare arithmetic. The prepare tests fill a Store
 * by hand, without a card, and compare the resulting draws, packed bytes and left-out list. The
 * ItemViewDrawn tests put small meshes on the card, run set_up, draw and submit, then read the
 * colour target back and compare its pixels with values worked out on the CPU.
 */
#include "engine/gpu/src/item_view.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <filesystem>

#include "engine/gpu/src/renderer/grow.hpp"
#include "engine/gpu/src/resources/meshes.hpp"
#include "engine/gpu/tests/held.hpp"
#include "engine/gpu/tests/scratch.hpp"
#include "engine/gpu/tests/support.hpp"

namespace engine_gpu_item_view_test {
namespace {

using gpu::item_view::Draw;
using gpu::item_view::ItemViews;
using gpu::item_view::LeftOut;
using gpu::resources::GpuMesh;
using gpu::resources::GpuPicture;
using gpu::resources::MaterialDraw;
using gpu::resources::Resources;
using gpu::resources::Slot;
using engine::scene::Blend;
using F4 = std::array<float, 4>;
using U4 = std::array<std::uint32_t, 4>;

// Entry 1 scales up and down, entry 0 across. For 320 × 240 at a distance of 300, entry 1 is 2 *
// 300 / 240 = 2.5 and entry 0 is 0.75 of it, 1.875. The second target, 1000 × 700, is not 4:3, yet
// the same 0.75 is expected.
TEST(ItemView, TheLensOfAFourByThreeScreenAndAnother) {
  const auto four_three = gpu::item_view::lens(300, 320, 240, 640, 480);
  ASSERT_TRUE(four_three);
  EXPECT_FLOAT_EQ((*four_three)[1], 2 * 300.0f / 240);
  EXPECT_FLOAT_EQ((*four_three)[0], 0.75f * (*four_three)[1]);
  EXPECT_EQ((*four_three)[2], 0.05f);
  // 320 × 224: (224 << 14) / 320 = 11468, / 3 = 3822 whole.
  const auto wide = gpu::item_view::lens(300, 320, 224, 1000, 700);
  ASSERT_TRUE(wide);
  // The two whole-number divisions show in the result: 3822 / 4096 gives about 2.4994, where
  // unrounded division would give 2.5. EXPECT_FLOAT_EQ allows 4 ULPs, so it tells the two apart.
  EXPECT_FLOAT_EQ((*wide)[1], 2 * 300.0f * (3822.0f / 4096) / 224);
  EXPECT_NEAR((*wide)[0], 0.75f * (*wide)[1], 1e-6);
}

// Each row spoils one argument. Widths and heights of 0.5 and 0.9 are above zero and still
// refused, while the closing 1 × 1 case is accepted. A negative distance is refused like a zero
// one.
TEST(ItemView, NoLensWithoutSizesAboveZero) {
  const struct {
    float d, w, h, sw, sh;
  } cases[] = {{0, 320, 240, 640, 480}, {300, 0, 240, 640, 480}, {300, 320, 0, 640, 480}, {300, 320, 240, 0, 480},
               {300, 320, 240, 640, 0}, {300, 0.5f, 240, 640, 480}, {300, 320, 0.9f, 640, 480}, {-1, 320, 240, 640, 480}};
  for (const auto& c : cases) EXPECT_FALSE(gpu::item_view::lens(c.d, c.w, c.h, c.sw, c.sh)) << c.d << " " << c.w << " " << c.h;
  EXPECT_TRUE(gpu::item_view::lens(300, 1, 1, 1, 1));
}

// Opaque is code 0 for solid texels but 3, the code of Average, for see-through ones, so a
// material that names no blend is averaged. SubtractHeld shares code 2 with Subtract.
TEST(ItemView, BlendCodesAndTheSeeThroughDefault) {
  const struct {
    Blend blend;
    std::uint32_t code, see_through;
  } rows[] = {{Blend::Opaque, 0, 3},   {Blend::Add, 1, 1},        {Blend::Subtract, 2, 2},
              {Blend::Average, 3, 3},  {Blend::AddQuarter, 4, 4}, {Blend::SubtractHeld, 2, 2}};
  for (const auto& r : rows) {
    EXPECT_EQ(gpu::item_view::blend_code(static_cast<std::uint8_t>(r.blend)), r.code);
    EXPECT_EQ(gpu::item_view::see_through_code(static_cast<std::uint8_t>(r.blend)), r.see_through);
  }
}

// The first two numbers are half the screen, 320 / 2 and 224 / 2. The third adds up the console's
// jumps that are kept: 1 for corners snapped to pixels, 2 for flat textures. Off keeps both,
// giving 3; steadying the corners leaves 2, steadying the textures leaves 1.
TEST(ItemView, SteadyNumbersByTheSetting) {
  engine::picture::Picture p;
  p.steady = engine::picture::Steady::Off;
  EXPECT_EQ(gpu::item_view::steady_numbers(p, 320, 224), (F4{160, 112, 3, 0}));
  p.steady = engine::picture::Steady::On;
  p.steady_corners = true;
  p.steady_textures = false;
  EXPECT_EQ(gpu::item_view::steady_numbers(p, 320, 224)[2], 2);
  p.steady_corners = false;
  p.steady_textures = true;
  EXPECT_EQ(gpu::item_view::steady_numbers(p, 320, 224)[2], 1);
  // Moving steadies characters only: a still thing keeps the console's jumps.
  p.steady = engine::picture::Steady::Moving;
  // steady_textures is still true from the step above, so the 3 shows that Moving overrides it
  // here.
  EXPECT_EQ(gpu::item_view::steady_numbers(p, 320, 224)[2], 3);
}

// ---- prepare over a hand-made store -------------------------------------------

template <typename T>
T read_at(const std::vector<std::byte>& bytes, std::size_t at) {
  // Copied out because a byte offset need not be aligned for T. at counts bytes, and at +
  // sizeof(T) must not pass the end of the vector.
  T value;
  std::memcpy(&value, bytes.data() + at, sizeof(T));
  return value;
}

F4 f4(const std::vector<std::byte>& bytes, std::size_t at) { return read_at<F4>(bytes, at); }
U4 u4(const std::vector<std::byte>& bytes, std::size_t at) { return read_at<U4>(bytes, at); }

// Parts are six indices long, so part i of a Store mesh starts at 6 * i, and a draw's first tells
// which part it came from.
engine::assets::MeshPart part_of(std::uint32_t material, std::uint32_t first) {
  engine::assets::MeshPart part;
  part.material = material;
  part.first = first;
  part.count = 6;
  return part;
}

// A store with ready meshes and pictures, a mesh and a picture still on
// their way and one of each that failed.
struct Store {
  // Made without a device: prepare is handed none, so the tests that use a Store run without a
  // card.
  Resources resources;
  // Ids that index resources.pictures. late_picture's slot is left as picture_id made it, which
  // stands for a picture still loading; swapped is the id of pictures3d/b, the replacement in the
  // swap test.
  std::uint32_t picture = 0, late_picture = 0, failed_picture = 0, swapped = 0;

  Store() {
    picture = resources.picture_id("pictures3d/a", false);
    late_picture = resources.picture_id("pictures3d/late", false);
    failed_picture = resources.picture_id("pictures3d/failed", false);
    swapped = resources.picture_id("pictures3d/b", false);
    for (std::uint32_t id : {picture, swapped}) {
      // An empty GpuPicture will do, since these tests compare ids and bytes and draw nothing.
      resources.pictures[id].item = GpuPicture{};
      resources.pictures[id].state = Slot<GpuPicture>::State::Ready;
    }
    resources.pictures[failed_picture].state = Slot<GpuPicture>::State::Missing;
    resources.mesh_id("meshes/late", false);
    resources.meshes[resources.mesh_id("meshes/failed", false)].state = Slot<GpuMesh>::State::Missing;
  }
  // A ready mesh whose parts use the materials in order.
  std::uint32_t mesh(const std::string& name, std::vector<MaterialDraw> materials) {
    // Asking again for a known name gives the same id, which lets a test look up meshes/late after
    // the constructor has made its slot.
    const auto id = resources.mesh_id(name, false);
    GpuMesh mesh;
    // Part i names material i. The loop reads materials.size(), so it has to run before the move
    // below empties the vector.
    for (std::uint32_t i = 0; i < materials.size(); ++i) mesh.parts.push_back(part_of(i, 6 * i));
    mesh.materials = std::move(materials);
    resources.meshes[id].item = std::move(mesh);
    resources.meshes[id].state = Slot<GpuMesh>::State::Ready;
    return id;
  }
};

// layer and dither keep their defaults; a test that needs them sets the fields on the result.
MaterialDraw material(std::optional<std::uint32_t> picture, bool see_through = false, Blend blend = Blend::Opaque) {
  MaterialDraw m;
  m.picture = picture;
  m.see_through = see_through;
  m.blend = static_cast<std::uint8_t>(blend);
  return m;
}

// Light i travels along (0.1 * i, 0, 1) and the colours are all alike, so the x of a way tells
// which light landed at a given place in the packed bytes.
engine::scene::Thing thing(const std::string& mesh, engine::scene::Id id, std::uint8_t see_through = 0,
                           std::size_t lights = 0) {
  engine::scene::Thing t;
  t.mesh = engine::scene::MeshName(mesh);
  t.id = id;
  t.see_through = see_through;
  for (std::size_t i = 0; i < lights; ++i)
    t.lights.push_back({{0.1f * static_cast<float>(i), 0, 1}, {1, 0.5f, 0.25f}});
  return t;
}


// Three rows of four: no turn, and a shift of 3 along z, which sits last in the third row.
gpu::camera::ViewRows rows() { return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 3}}}; }

// A part that can hold both kinds of texels is drawn twice, with a record for each. Records are
// numbered in the order of things and parts: thing 1 takes 0 to 3, the stone 4, thing 3 takes 5
// for its first part and 6 and 7 for its second. Draws are sorted instead, so see-through records
// 1, 3 and 7 go to the end and keep their order among themselves.
TEST(ItemViewPrepare, EverySolidDrawComesBeforeEverySeeThroughOne) {
  Store store;
  const auto glass = store.mesh("meshes/glass", {material(store.picture), material(store.picture, true, Blend::Add)});
  const auto stone = store.mesh("meshes/stone", {material(store.picture)});
  engine::scene::ItemView item;
  item.things.push_back(thing("meshes/glass", 1, 1));  // see-through as a whole
  item.things.push_back(thing("meshes/stone", 2));
  item.things.push_back(thing("meshes/glass", 3));  // only its second part is see-through
  ItemViews views;
  views.prepare(store.resources, item, rows(), {1, 1, 0.05f, 0}, {});
  using D = Draw;
  // The fields are: has a picture, picture id, mesh id, first index, index count, record, blend.
  // Record 1 comes from an Opaque material made see-through by its thing, so it blends with 3, the
  // average; records 3 and 7 keep Add, code 1.
  const std::vector<Draw> want = {
      D{1, store.picture, glass, 0, 6, 0, 0},  D{1, store.picture, glass, 6, 6, 2, 0},
      D{1, store.picture, stone, 0, 6, 4, 0},  D{1, store.picture, glass, 0, 6, 5, 0},
      D{1, store.picture, glass, 6, 6, 6, 0},  D{1, store.picture, glass, 0, 6, 1, 3},
      D{1, store.picture, glass, 6, 6, 3, 1},  D{1, store.picture, glass, 6, 6, 7, 1},
  };
  EXPECT_EQ(views.draws, want);
  ASSERT_EQ(views.record_bytes.size(), 8 * gpu::item_view::RECORD_BYTES);
  // Which texels: the solid ones, the see-through ones, every one.
  const auto which = [&](std::uint32_t record) { return read_at<std::uint32_t>(views.record_bytes, 80 * record + 52); };
  EXPECT_EQ(which(0), gpu::item_view::SOLID_ONLY);
  EXPECT_EQ(which(1), gpu::item_view::SEE_THROUGH_ONLY);
  EXPECT_EQ(which(4), gpu::item_view::EVERY);
  EXPECT_TRUE(views.left_out.empty());
}

TEST(ItemViewPrepare, RecordsLightsAndTheView) {
  Store store;
  store.mesh("meshes/plain", {material(std::nullopt)});
  MaterialDraw dithered = material(store.picture);
  dithered.dither = true;
  dithered.layer = 5;
  store.mesh("meshes/dots", {dithered});
  engine::scene::ItemView item;
  item.ambient = 0.75f;
  item.things.push_back(thing("meshes/plain", 1, 0, 2));
  item.things.push_back(thing("meshes/dots", 2, 0, 3));
  // A doubled identity with a move shows up in the rows as 2, 0, 0, 4 and 0, 0, 2, 6. The 6 is not
  // 9, so the view's own shift of 3 stays out of the record.
  item.things.back().placement.turn = {2, 0, 0, 0, 2, 0, 0, 0, 2};
  item.things.back().placement.move = {4, 5, 6};
  ItemViews views;
  gpu::item_view::Numbers numbers;
  // Filled with 1 to 12, so a number found in the View's bytes tells which jitter entry it came
  // from.
  for (std::size_t i = 0; i < 12; ++i) numbers.jitter[i] = static_cast<float>(i + 1);
  numbers.steady = {160, 112, 3, 0};
  views.prepare(store.resources, item, rows(), {0.9f, 1.2f, 0.05f, 0}, numbers);
  ASSERT_EQ(views.record_bytes.size(), 2 * gpu::item_view::RECORD_BYTES);
  // The second record: its rows, info (layer, which, blend, picture | dither), lights from 2, three of them.
  EXPECT_EQ(f4(views.record_bytes, 80), (F4{2, 0, 0, 4}));
  EXPECT_EQ(f4(views.record_bytes, 112), (F4{0, 0, 2, 6}));
  // Info starts 48 bytes into the record, at 80 + 48. Its last number adds 1 for a picture and 2
  // for dither, giving 3 here and 0 for the plain mesh.
  EXPECT_EQ(u4(views.record_bytes, 128), (U4{5, 0, 0, 3}));
  // The things share one list of lights, so a record keeps a start and a count; the first thing's
  // two lights push this start to 2.
  EXPECT_EQ(u4(views.record_bytes, 144), (U4{2, 3, 0, 0}));
  // The first: no picture, lights from 0.
  EXPECT_EQ(u4(views.record_bytes, 48), (U4{0, 0, 0, 0}));
  EXPECT_EQ(u4(views.record_bytes, 64), (U4{0, 2, 0, 0}));
  EXPECT_EQ(views.draws[0].has_picture, 0u);
  // Five lights of 32 bytes: way then colour, each with 0 last.
  ASSERT_EQ(views.light_bytes.size(), 5 * gpu::item_view::LIGHT_BYTES);
  // Light 3 of the shared list is light 1 of the second thing, 2 + 1, hence the 0.1 in its way.
  EXPECT_EQ(f4(views.light_bytes, 32 * 3), (F4{0.1f, 0, 1, 0}));
  EXPECT_EQ(f4(views.light_bytes, 32 * 3 + 16), (F4{1, 0.5f, 0.25f, 0}));
  // The View: rows, lens, ambient with the jitter's share, colour and dots
  // down, where the dots start, how they sit, Steady 3D.
  std::vector<std::byte> view(views.view.begin(), views.view.end());
  EXPECT_EQ(f4(view, 32), (F4{0, 0, 1, 3}));
  EXPECT_EQ(f4(view, 48), (F4{0.9f, 1.2f, 0.05f, 0}));
  EXPECT_EQ(f4(view, 64), (F4{0.75f, 1, 2, 3}));
  // The jitter is not packed in its own order: entry 4 comes last, after 5, 6 and 8, and the value
  // 7 appears in none of the numbers checked here.
  EXPECT_EQ(f4(view, 80), (F4{5, 6, 8, 4}));
  EXPECT_EQ(f4(view, 96), (F4{9, 10, 11, 12}));
  EXPECT_EQ(f4(view, 112), (F4{160, 112, 3, 0}));
}

TEST(ItemViewPrepare, MissingMeshesAndPicturesAreListedWithTheirReason) {
  Store store;
  const auto parts = store.mesh("meshes/parts", {material(store.late_picture), material(store.failed_picture),
                                                 material(store.picture)});
  const auto late = store.resources.mesh_id("meshes/late", false);
  const auto failed = store.resources.mesh_id("meshes/failed", false);
  engine::scene::ItemView item;
  item.things.push_back(thing("meshes/late", 10));
  item.things.push_back(thing("meshes/failed", 11));
  item.things.push_back(thing("meshes/parts", 12));
  ItemViews views;
  views.prepare(store.resources, item, rows(), {1, 1, 0.05f, 0}, {});
  // After the leading 4 come the thing's id, the mesh's id, the part and the reason. A mesh that
  // is not ready is listed once with no part; a ready one is listed by part. The reason is 0 for a
  // mesh on its way, 1 for a failed mesh, and 2 and 3 for the same two states of a picture.
  const std::vector<LeftOut> want = {{4, 10, late, std::nullopt, 0},
                                     {4, 11, failed, std::nullopt, 1},
                                     {4, 12, parts, 0u, 2},
                                     {4, 12, parts, 1u, 3}};
  EXPECT_EQ(views.left_out, want);
  EXPECT_EQ(views.missing, 4u);
  // Only the part with its picture on the card is drawn.
  ASSERT_EQ(views.draws.size(), 1u);
  // Index 12 is where the third part starts, 6 * 2.
  EXPECT_EQ(views.draws[0].first, 12u);
}

TEST(ItemViewPrepare, ASwappedPictureDrawsInPlaceOfTheOneTheMeshNames) {
  Store store;
  store.mesh("meshes/m", {material(store.picture), material(store.late_picture)});
  engine::scene::ItemView item;
  item.things.push_back(thing("meshes/m", 1));
  item.swaps.push_back({engine::scene::PictureName("pictures3d/a"), engine::scene::PictureName("pictures3d/b")});
  // The late picture goes to a, and a itself goes to b, yet the second draw below wants a. A swap
  // is applied once and not followed further.
  item.swaps.push_back(
      {engine::scene::PictureName("pictures3d/late"), engine::scene::PictureName("pictures3d/a")});
  ItemViews views;
  views.prepare(store.resources, item, rows(), {1, 1, 0.05f, 0}, {});
  ASSERT_EQ(views.draws.size(), 2u);
  EXPECT_EQ(views.draws[0].picture, store.swapped);
  // A picture still on its way is drawn as the one on the card that replaces it.
  EXPECT_EQ(views.draws[1].picture, store.picture);
  EXPECT_TRUE(views.left_out.empty());
}

// ---- drawn on the card against the item program worked on the CPU -------------

using Vec = std::array<double, 3>;
Vec cross(Vec a, Vec b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
double dot(Vec a, Vec b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// t holds the turn row by row, so its first three numbers dotted with p give the new x.
Vec turned(const std::array<float, 9>& t, Vec p) {
  return {t[0] * p[0] + t[1] * p[1] + t[2] * p[2], t[3] * p[0] + t[4] * p[1] + t[5] * p[2],
          t[6] * p[0] + t[7] * p[1] + t[8] * p[2]};
}

// Four RGBA texels, two to a row. The white one shows the cut to 5 bits, where 255 falls to 248.
const std::uint8_t TEXELS[16] = {200, 100, 50, 255, 255, 255, 255, 255, 80, 160, 240, 255, 16, 40, 64, 255};

// A 1 m cube of six quads, each face lit on its own normal and painted with
// one texel of a 2 × 2 picture. The quads are wound as the facing rule draws
// faces seen from outside.
engine::assets::Mesh cube() {
  engine::assets::Mesh m;
  const Vec axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // f / 2 picks the axis and f % 2 the sign, so face 3 points along −y.
  for (std::uint32_t f = 0; f < 6; ++f) {
    const double sign = f % 2 ? -1 : 1;
    const Vec n = {axes[f / 2][0] * sign, axes[f / 2][1] * sign, axes[f / 2][2] * sign};
    // Flipping v where needed gives the six faces one winding. Face 0 has n = +x, u = y and v = z;
    // y × z = x points along n, so v becomes −z.
    const Vec u = axes[(f / 2 + 1) % 3];
    Vec v = axes[(f / 2 + 2) % 3];
    // u × v = −n.
    if (dot(cross(u, v), n) > 0) v = {-v[0], -v[1], -v[2]};
    const std::uint32_t base = static_cast<std::uint32_t>(m.positions.size() / 3);
    const double su[4] = {-1, 1, -1, 1}, sv[4] = {-1, -1, 1, 1};
    for (int k = 0; k < 4; ++k) {
      for (int a = 0; a < 3; ++a) {
        // Half of n plus or minus u and v puts the coordinates at 0.5 or −0.5, so the cube is
        // centred on its origin and turns about its middle.
        m.positions.push_back(static_cast<float>(0.5 * (n[a] + su[k] * u[a] + sv[k] * v[a])));
        m.normals.push_back(static_cast<float>(n[a]));
      }
      // Places count in texels and point at a texel's middle. The third axis wraps round: faces 4
      // and 5 use the same texels as faces 0 and 1, because (f / 2) % 2 is 0 for both pairs.
      m.places.push_back(static_cast<float>(f % 2) + 0.5f);
      m.places.push_back(static_cast<float>((f / 2) % 2) + 0.5f);
      // 128 is the neutral corner colour: the light is scaled by 128 and the product divided by
      // 128 again, so a light of 1 leaves the texel as it was.
      m.colours.insert(m.colours.end(), {128, 128, 128, 255});
      m.bones.push_back(0);
    }
    // Both triangles wind the same way and share the diagonal between corners 1 and 2.
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base + 2, base + 1, base + 3});
  }
  engine::assets::MeshPart part;
  part.count = static_cast<std::uint32_t>(m.indices.size());
  m.parts.push_back(part);
  m.materials.push_back({});
  m.bounds = {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
  return m;
}

// Gives each test on the card a folder to hand to Resources::make. The folder is made after the
// base has set up and removed after the base has torn down.
class ItemViewDrawn : public gpu::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    folder_ = gpu::testing::fresh_folder("item-view");
  }
  void TearDown() override {
    GpuTest::TearDown();
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path folder_;
};

// Repeats the item program in doubles, from turned corners to the cut to 5 bits, and compares it
// with the card's pixels. Both cases go through the same ItemViews, so the second also checks that
// no light is left over from the first.
TEST_F(ItemViewDrawn, ACubeLitFromOneWayAndByTheAmbientAloneMatchesTheProgramOnTheCpu) {
  using namespace gpu_backend;
  Resources resources = Resources::make(gpu().device, gpu().queue, folder_, 1);
  const auto picture = resources.picture_id("pictures3d/cube", false);
  resources.pictures[picture].item = gpu::resources::upload_texels(gpu().device, gpu().queue, resources.picture_layout,
                                                                   2, 2, 1, TEXELS, "test picture");
  resources.pictures[picture].state = Slot<GpuPicture>::State::Ready;
  const engine::assets::Mesh mesh = cube();
  const auto id = resources.mesh_id("meshes/cube", false);
  // The materials are replaced after the upload, so the cube is drawn with the picture put in its
  // slot by hand and not with the blank material that cube() carries.
  resources.meshes[id].item = gpu::resources::mesh_on_card(gpu().device, resources.faces_layout, mesh);
  resources.meshes[id].item->materials = {material(picture)};
  resources.meshes[id].state = Slot<GpuMesh>::State::Ready;

  ItemViews views = ItemViews::make(gpu().device, resources.picture_layout, resources.faces_layout);
  // A texture can be copied from only if it was made with this usage, and read_texture copies the
  // colour target. It is therefore asked for before set_up.
  views.extra_usage = TextureUsage::COPY_SRC;
  constexpr std::uint32_t W = 64, H = 48;
  const double turn_y = 0.6, turn_x = 0.45;
  const double cy = std::cos(turn_y), sy = std::sin(turn_y), cx = std::cos(turn_x), sx = std::sin(turn_x);
  // Ry · Rx, row by row.
  const std::array<float, 9> turn = {static_cast<float>(cy), static_cast<float>(sy * sx), static_cast<float>(sy * cx),
                                     0, static_cast<float>(cx), static_cast<float>(-sx),
                                     static_cast<float>(-sy), static_cast<float>(cy * sx), static_cast<float>(cy * cx)};
  struct Case {
    float ambient;
    std::vector<engine::scene::OwnLight> lights;
  };
  const Case cases[] = {
      {0.4f, {{{0.35f, 0.45f, 0.82f}, {0.9f, 0.7f, 0.5f}}, {{-1, 0, 0}, {0.2f, 0.3f, 0.1f}}}},
      {0.8f, {}},
  };
  for (const Case& c : cases) {
    engine::scene::ItemView item;
    item.projection = 360;
    item.screen_width = 320;
    item.screen_height = 240;
    item.ambient = c.ambient;
    engine::scene::Thing t = thing("meshes/cube", 1);
    t.placement.turn = turn;
    t.placement.move = {0, 0, 3};
    t.lights = c.lights;
    item.things.push_back(t);

    gpu::renderer::Belt belt;
    CommandEncoder encoder = gpu().device.create_command_encoder("test");
    ASSERT_TRUE(views.set_up(gpu().device, belt, encoder, resources, item, {0, 0, W, H}, W, H, {},
                             resources.picture_layout));
    // set_up and draw record into the encoder, and the pixels exist only after the submit, so the
    // read comes last. The belt is finished before the submit and recalled after it, an order the
    // other drawn tests keep too.
    belt.finish();
    EXPECT_EQ(views.draw(encoder, resources), 1u);
    gpu().queue.submit({encoder.finish()});
    belt.recall();
    const auto back = gpu::device::read_texture(gpu(), views.targets->colour, TextureFormat::rgba16float, W, H);

    // The CPU's item program: each face's corner colour and write, and
    // where its two triangles lie on the picture.
    const double lx = 360.0 * 2 / 240 * 0.75, ly = 360.0 * 2 / 240;
    // at holds the corners in pixels; value is the one colour of the whole face, with 248 counted
    // as 1.
    struct Tri {
      std::array<std::array<double, 2>, 3> at;
      std::array<double, 3> value;
    };
    std::vector<Tri> tris;
    std::size_t nearest_face = 0;
    // The z of a unit normal is at most 1, so a start of 2 lets the first face in.
    double nearest_z = 2;
    for (std::uint32_t f = 0; f < 6; ++f) {
      std::array<Vec, 4> view{};
      std::array<Vec, 4> clip{};
      for (int k = 0; k < 4; ++k) {
        const std::size_t at = 3 * (4 * f + static_cast<std::uint32_t>(k));
        Vec p = turned(turn, {mesh.positions[at], mesh.positions[at + 1], mesh.positions[at + 2]});
        // The same shift as placement.move. The cube's corners are about 0.87 from its middle, so
        // z stays above 2 and the division in pixel is sound.
        p[2] += 3;
        view[static_cast<std::size_t>(k)] = p;
        // The lens multiplies x by 2.25 and y by 3. y is negated because the scene's y runs down
        // the picture; z is kept as the divisor.
        clip[static_cast<std::size_t>(k)] = {p[0] * lx, -p[1] * ly, p[2]};
      }
      // With z above 0, the sign of this triple product gives the winding on the picture without
      // dividing. Negative means the triangle is drawn.
      const auto faces = [&](int a, int b, int d) { return dot(clip[a], cross(clip[b], clip[d])) < 0; };
      const Vec normal = turned(turn, {mesh.normals[12 * f], mesh.normals[12 * f + 1], mesh.normals[12 * f + 2]});
      const bool drawn = faces(0, 1, 2) || faces(2, 1, 3);
      // The camera looks along +z, so the normal with the smallest z is turned most toward it.
      // tris.size() is where this face's triangles are about to go; SIZE_MAX marks a nearest face
      // that is not drawn, which the check after the pixel loop rejects.
      if (normal[2] < nearest_z) {
        nearest_z = normal[2];
        nearest_face = drawn ? tris.size() : SIZE_MAX;
      }
      if (!drawn) continue;
      double light[3] = {c.ambient, c.ambient, c.ambient};
      for (const auto& l : c.lights) {
        // way is the direction the light travels, so a face is lit when its normal points against
        // it. A light from behind adds 0 and takes nothing away.
        const double lit = std::max(-dot(normal, {l.way[0], l.way[1], l.way[2]}), 0.0);
        for (int ch = 0; ch < 3; ++ch) light[ch] += l.colour[static_cast<std::size_t>(ch)] * lit;
      }
      const std::uint8_t* texel = TEXELS + 4 * ((f % 2) + 2 * ((f / 2) % 2));
      std::array<double, 3> value{};
      for (int ch = 0; ch < 3; ++ch) {
        // With ambient 0.8 alone and a texel of 200: the corner is floor(102.4) = 102, the texel
        // stays 200 in 5 bits, the product is floor(200 * 102 / 128) = 159, and the cut to 5 bits
        // leaves 152, written as 152 / 248, about 0.613.
        const double corner = std::min(std::floor(128 * light[ch]), 255.0);
        const double t5 = std::floor(texel[ch] / 8.0) * 8;
        const double v = std::min(std::floor(t5 * corner / 128), 255.0);
        value[static_cast<std::size_t>(ch)] = std::floor(v / 8) * 8 / 248;
      }
      const auto pixel = [&](int k) {
        const Vec& q = clip[static_cast<std::size_t>(k)];
        return std::array<double, 2>{(q[0] / q[2] + 1) / 2 * W, (1 - q[1] / q[2]) / 2 * H};
      };
      // A face's two triangles go in side by side, which is why the last check may look at
      // nearest_face and nearest_face + 1.
      tris.push_back({{pixel(0), pixel(1), pixel(2)}, value});
      tris.push_back({{pixel(2), pixel(1), pixel(3)}, value});
    }
    ASSERT_EQ(tris.size(), 6u) << "three faces are seen";
    // How far inside the triangle a pixel centre lies (negative outside).
    const auto inside = [](const Tri& t, double x, double y) {
      const auto& a = t.at;
      // Twice the signed area. Its sign tells the winding, so the distances below can be flipped
      // to come out positive inside for either winding.
      const double area = (a[1][0] - a[0][0]) * (a[2][1] - a[0][1]) - (a[2][0] - a[0][0]) * (a[1][1] - a[0][1]);
      double least = 1e9;
      for (int e = 0; e < 3; ++e) {
        const auto& p = a[static_cast<std::size_t>(e)];
        const auto& q = a[static_cast<std::size_t>((e + 1) % 3)];
        const double len = std::hypot(q[0] - p[0], q[1] - p[1]);
        const double side = ((q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])) / len;
        least = std::min(least, area > 0 ? side : -side);
      }
      return least;
    };
    int checked = 0, covered = 0;
    for (std::uint32_t y = 0; y < H; ++y)
      for (std::uint32_t x = 0; x < W; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        const Tri* strong = nullptr;
        bool near_edge = false;
        for (const Tri& t : tris) {
          const double d = inside(t, px, py);
          // Within 0.75 of an edge the card and the doubles may disagree on coverage, so such a
          // pixel is skipped unless it lies well inside another triangle. This also skips pixels
          // along a face's own diagonal.
          if (d > 0.75) strong = &t;
          else if (d > -0.75) near_edge = true;
        }
        if (!strong && near_edge) continue;
        gpu::testing::Texel got{};
        for (std::size_t k = 0; k < 4; ++k) {
          std::uint16_t h;
          std::memcpy(&h, back.bytes.data() + 8 * (y * W + x) + 2 * k, 2);
          got[k] = gpu::testing::half_value(h);
        }
        const gpu::testing::Texel want =
            strong ? gpu::testing::as_held({static_cast<float>(strong->value[0]), static_cast<float>(strong->value[1]),
                                            static_cast<float>(strong->value[2]), 1})
                   : gpu::testing::Texel{0, 0, 0, 0};
        // The tolerance is about 0.005, while one 5-bit step is 8 / 248, about 0.032, so a value
        // that is a single step off fails.
        for (std::size_t k = 0; k < 4; ++k)
          ASSERT_NEAR(got[k], want[k], 1.0 / 248 + 1e-3) << "pixel " << x << ", " << y << " channel " << k;
        ++checked;
        covered += strong != nullptr;
      }
    // Guards against a loop that skips nearly everything: out of 64 × 48 = 3072 pixels, more than
    // 2000 must be compared and more than 300 of them must lie on the cube.
    EXPECT_GT(covered, 300);
    EXPECT_GT(checked, 2000);
    // The face turned most toward the camera lies under the picture's middle.
    ASSERT_NE(nearest_face, SIZE_MAX) << "the faces drawn are the ones toward the camera";
    // The middle may fall in either triangle of the face, so the larger of the two distances
    // counts.
    EXPECT_GT(std::max(inside(tris[nearest_face], W / 2.0, H / 2.0), inside(tris[nearest_face + 1], W / 2.0, H / 2.0)),
              0.0);
  }
}

// A square facing the camera, `half` metres each way, one texel of its picture.
engine::assets::Mesh square(float half) {
  engine::assets::Mesh m;
  const float xs[4] = {-half, half, -half, half}, ys[4] = {-half, -half, half, half};
  for (int k = 0; k < 4; ++k) {
    m.positions.insert(m.positions.end(), {xs[k], ys[k], 0});
    // The normal points back along z, toward the camera. The things drawn with this mesh carry no
    // lights, so the ambient alone lights it.
    m.normals.insert(m.normals.end(), {0, 0, -1});
    m.places.insert(m.places.end(), {0.5f, 0.5f});
    m.colours.insert(m.colours.end(), {128, 128, 128, 255});
    m.bones.push_back(0);
  }
  m.indices = {0, 1, 2, 2, 1, 3};
  engine::assets::MeshPart part;
  part.count = 6;
  m.parts.push_back(part);
  m.materials.push_back({});
  m.bounds = {-half, -half, 0, half, half, 0};
  return m;
}

// A see-through square over a solid one: its solid texels (none) drawn with
// the solid list, its see-through texels after it by its blend, each as the
// item program writes them over what the blend finds there.
TEST_F(ItemViewDrawn, SeeThroughTexelsBlendOverTheSolidDrawnBeforeThem) {
  using namespace gpu_backend;
  Resources resources = Resources::make(gpu().device, gpu().queue, folder_, 1);
  const std::uint8_t back_texel[4] = {255, 255, 255, 255}, front_texel[4] = {100, 180, 60, 128};
  const auto back_picture = resources.picture_id("pictures3d/back", false);
  const auto front_picture = resources.picture_id("pictures3d/front", false);
  resources.pictures[back_picture].item = gpu::resources::upload_texels(
      gpu().device, gpu().queue, resources.picture_layout, 1, 1, 1, back_texel, "test picture");
  resources.pictures[front_picture].item = gpu::resources::upload_texels(
      gpu().device, gpu().queue, resources.picture_layout, 1, 1, 1, front_texel, "test picture");
  for (auto id : {back_picture, front_picture}) resources.pictures[id].state = Slot<GpuPicture>::State::Ready;
  // Calling this again with the same name refills the same slot, which is how each case below
  // gives the front square its own blend and dither.
  const auto place = [&](const char* name, float half, MaterialDraw m) {
    const auto id = resources.mesh_id(name, false);
    resources.meshes[id].item = gpu::resources::mesh_on_card(gpu().device, resources.faces_layout, square(half));
    resources.meshes[id].item->materials = {m};
    resources.meshes[id].state = Slot<GpuMesh>::State::Ready;
  };
  place("meshes/back", 1.0f, material(back_picture));
  ItemViews views = ItemViews::make(gpu().device, resources.picture_layout, resources.faces_layout);
  views.extra_usage = TextureUsage::COPY_SRC;
  constexpr std::uint32_t W = 16, H = 12;
  // The front texel in 5 bits: 96, 176, 56.
  const double t[3] = {96, 176, 56};
  struct Case {
    Blend blend;
    bool dither;
    std::array<double, 3> want;  // over the back's 248
  };
  const auto each = [&](auto f) { return std::array<double, 3>{f(t[0]), f(t[1]), f(t[2])}; };
  // Worked for the first channel, 96 over 248: Opaque gives (248 + 92) / 2 = 170, dithered Average
  // (248 + 88) / 2 = 168, Add 344, both subtractions 152 and AddQuarter 248 + 21 = 269. Sums above
  // 248 are left above 1, since the float target does not clamp them.
  const Case cases[] = {
      {Blend::Opaque, false, each([](double v) { return (248 + (v - 4)) / 2; })},  // averaged when it names none
      {Blend::Average, true, each([](double v) { return (248 + (v - 8)) / 2; })},   // dithered: 4 lower, then 4 again
      {Blend::Add, false, each([](double v) { return 248 + v; })},
      {Blend::Subtract, false, each([](double v) { return 248 - v; })},
      {Blend::SubtractHeld, false, each([](double v) { return 248 - v; })},
      {Blend::AddQuarter, false, each([](double v) { return 248 + std::floor((v - 12) / 4) * 4 / 4; })},
  };
  for (const Case& c : cases) {
    MaterialDraw m = material(front_picture, true, c.blend);
    m.dither = c.dither;
    place("meshes/front", 0.5f, m);
    // No ambient is set, so the expected colours rest on ItemView's default leaving a corner
    // colour of 128 at 128.
    engine::scene::ItemView item;
    item.projection = 240;
    item.screen_width = 320;
    item.screen_height = 240;
    engine::scene::Thing front = thing("meshes/front", 1), back = thing("meshes/back", 2);
    front.placement.move = {0, 0, 3};
    back.placement.move = {0, 0, 4};
    // The nearer one handed first: the lists, not the hand order, put the back under it.
    item.things.push_back(front);
    item.things.push_back(back);
    gpu::renderer::Belt belt;
    CommandEncoder encoder = gpu().device.create_command_encoder("test");
    ASSERT_TRUE(views.set_up(gpu().device, belt, encoder, resources, item, {0, 0, W, H}, W, H, {},
                             resources.picture_layout));
    belt.finish();
    // The front is drawn twice, for its solid and its see-through texels, and the back once, since
    // its material is not see-through.
    EXPECT_EQ(views.draw(encoder, resources), 3u);
    gpu().queue.submit({encoder.finish()});
    belt.recall();
    const auto back_bytes = gpu::device::read_texture(gpu(), views.targets->colour, TextureFormat::rgba16float, W, H);
    // The lens is 1.5 across and 2 down, so the front reaches 0.5 * 1.5 / 3 = 0.25 of the half
    // width: pixels 6 to 10 across, and likewise 4 to 8 down. Pixels 7 and 8 in row 6 lie well
    // inside it.
    for (std::uint32_t x : {W / 2 - 1, W / 2}) {
      for (std::size_t k = 0; k < 4; ++k) {
        std::uint16_t h;
        std::memcpy(&h, back_bytes.bytes.data() + 8 * ((H / 2) * W + x) + 2 * k, 2);
        // Alpha is wanted as 1 for each blend, although the front texel's own alpha is 128.
        const double want = k < 3 ? c.want[k] / 248 : 1.0;
        EXPECT_NEAR(gpu::testing::half_value(h), want, 2e-3)
            << "blend " << static_cast<int>(c.blend) << " pixel " << x << " channel " << k;
      }
    }
    // Outside the front square only the back shows.
    std::uint16_t corner;
    // Pixel 5 of row 6 lies between the two edges: the back reaches 1 * 1.5 / 4 of the half width,
    // so it spans 5 to 11, while the front starts at 6.
    std::memcpy(&corner, back_bytes.bytes.data() + 8 * (6 * W + 5), 2);
    EXPECT_NEAR(gpu::testing::half_value(corner), 1.0, 1e-3);
  }
}

// Steady 3D's snapping puts the corners on the middles of the game's pixels:
// with a game screen of 16 × 12 on a 64 × 48 picture (a game pixel is 4 × 4),
// a square's corners move to the nearest middles inside their game pixels.
TEST_F(ItemViewDrawn, SnappedCornersLieOnTheMiddlesOfTheGamesPixels) {
  using namespace gpu_backend;
  Resources resources = Resources::make(gpu().device, gpu().queue, folder_, 1);
  const auto id = resources.mesh_id("meshes/square", false);
  resources.meshes[id].item = gpu::resources::mesh_on_card(gpu().device, resources.faces_layout, square(0.45f));
  // Without a picture there is no texture for the flat-texture job to act on, so the cases differ
  // by where the corners land.
  resources.meshes[id].item->materials = {material(std::nullopt)};
  resources.meshes[id].state = Slot<GpuMesh>::State::Ready;
  ItemViews views = ItemViews::make(gpu().device, resources.picture_layout, resources.faces_layout);
  views.extra_usage = TextureUsage::COPY_SRC;
  constexpr std::uint32_t W = 64, H = 48;
  engine::scene::ItemView item;
  item.projection = 240;
  item.screen_width = 320;
  item.screen_height = 240;
  engine::scene::Thing t = thing("meshes/square", 1);
  t.placement.move = {0, 0, 3};
  item.things.push_back(t);
  // Unsnapped the square's edges lie at 24.8, 39.2 across and 16.8, 31.2
  // down; snapped at 26, 38 and 18, 30. Flat textures alone move nothing.
  const struct {
    // jobs adds 1 for snapped corners and 2 for flat textures. The left edge at 24.8 falls in game
    // pixel 6, whose middle is 6.5 * 4 = 26. Unsnapped, the first pixel centre past 24.8 is 25.5,
    // so the square starts at pixel 25. right and bottom are one past the last covered pixel.
    float jobs;
    std::uint32_t left, right, top, bottom;
  } cases[] = {{0, 25, 39, 17, 31}, {1, 26, 38, 18, 30}, {2, 25, 39, 17, 31}, {3, 26, 38, 18, 30}};
  for (const auto& c : cases) {
    gpu::item_view::Numbers numbers;
    // 8 and 6 are half of the 16 × 12 game screen. They are set by hand, apart from the 320 × 240
    // in item.
    numbers.steady = {8, 6, c.jobs, 0};
    gpu::renderer::Belt belt;
    CommandEncoder encoder = gpu().device.create_command_encoder("test");
    ASSERT_TRUE(views.set_up(gpu().device, belt, encoder, resources, item, {0, 0, W, H}, W, H, numbers,
                             resources.picture_layout));
    belt.finish();
    views.draw(encoder, resources);
    gpu().queue.submit({encoder.finish()});
    belt.recall();
    const auto back = gpu::device::read_texture(gpu(), views.targets->colour, TextureFormat::rgba16float, W, H);
    for (std::uint32_t y = 0; y < H; ++y)
      for (std::uint32_t x = 0; x < W; ++x) {
        std::uint16_t alpha;
        // The extra 6 bytes skip three halves to reach the alpha, which is 1 where the square was
        // drawn and 0 elsewhere. Both values are exact in a half float, so they are compared
        // without a tolerance.
        std::memcpy(&alpha, back.bytes.data() + 8 * (y * W + x) + 6, 2);
        const bool in = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
        ASSERT_EQ(gpu::testing::half_value(alpha), in ? 1.0f : 0.0f) << "jobs " << c.jobs << " at " << x << ", " << y;
      }
  }
}

}  // namespace
}  // namespace engine_gpu_item_view_test
