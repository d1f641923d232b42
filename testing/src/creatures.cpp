/*
 * Builds game records in code, writes them into a synthetic data folder, and steps the game's own
 * character update over the world entered from it. The record makers come first; fill_map gathers
 * them into one map record, and folder adds chunks, the shared figure, sounds and attacks around
 * it. The Bench constructor hands that folder to the host, enters the map and settles the world.
 * Each step then moves the player, sets the clock, runs the characters and keeps the draws and
 * sounds they made. The constructor reports trouble through failed(), which has to be empty before
 * the other methods are used.
 */
#include "testing/src/creatures.hpp"

#include <fmt/format.h>

#include <span>
#include <utility>

#include "engine/core/src/loads.hpp"
#include "game/src/anim/playback.hpp"
#include "game/src/chars.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/files.hpp"
#include "game/src/map.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/maps/places.hpp"
#include "game/src/maths.hpp"
#include "game/src/physics.hpp"
#include "game/src/world.hpp"
#include "testing/src/chunk_fixtures.hpp"
#include "testing/src/data_folder.hpp"
#include "testing/src/map_entry.hpp"

namespace testing::creatures {

namespace {

namespace df = data_folder;
using game::records::maps::CharacterAnim;
using game::records::maps::ShapeKeyframe;
using game::records::maps::Shapes;

// Also sets how many points each of the Skrell's bone point sets holds, so those points name bones
// the figure has.
constexpr std::uint8_t FIGURE_BONES = 6;
// Has to exceed the highest keyframe the animation rows name: 396 in the Varrow's, 63 in the plain
// ones.
constexpr std::size_t FIGURE_KEYFRAMES = 640;
// The figure's two disc file rows, after the chunks'.
constexpr std::uint32_t FIGURE_ANIM = df::CHUNK_ROWS, FIGURE_MODEL = df::CHUNK_ROWS + 1;
// The creature kinds and their routines, as the place table pairs them.
constexpr game::maps::places::CharacterEntry CREATURES[] = {
    {2, 0},   {3, 0},   {4, 1},   {5, 1},   {6, 2},   {7, 3},   {8, 3},   {9, 3},   {10, 4},  {11, 5},
    {12, 6},  {14, 7},  {15, 8},  {16, 9},  {17, 9},  {18, 10}, {19, 10}, {20, 11}, {21, 12}, {22, 13},
    {24, 14}, {36, 24}};
// The other creatures' animation tables, kept plain until their routines land.
constexpr const char* PLAIN_TABLES[] = {"air_skrell", "dimmet", "hanged_noosel", "mirlet", "larval_dimmet", "hollek",
                                        "wirenan"};
// The kinds whose tables are the map's kind tables.
constexpr const char* KIND_TABLES[] = {"larval_dimmet", "mirlet", "hollek", "hanged_noosel", "wirenan", "tendrak"};

// The Varrow's shape lists in the record's order, with the rows their statuses read.
struct ListLength {
  // A member pointer, so that one loop in varrow_shapes can fill every list.
  Shapes game::records::maps::VarrowShapes::*rows;
  std::int32_t count;
};
// The position here is the list number that shape_row writes into the rows: leap is 0, death_left
// 17. Moving an entry renumbers the lists that tests read back with list_of.
constexpr ListLength VARROW_LISTS[] = {
    {&game::records::maps::VarrowShapes::leap, 31},          {&game::records::maps::VarrowShapes::crouch, 14},
    {&game::records::maps::VarrowShapes::to_leap, 1},        {&game::records::maps::VarrowShapes::run, 8},
    {&game::records::maps::VarrowShapes::idle, 3},           {&game::records::maps::VarrowShapes::walk, 11},
    {&game::records::maps::VarrowShapes::recoil_front, 21},  {&game::records::maps::VarrowShapes::recoil_right, 22},
    {&game::records::maps::VarrowShapes::recoil_left, 20},   {&game::records::maps::VarrowShapes::to_stun_jump, 37},
    {&game::records::maps::VarrowShapes::to_stun_right, 31}, {&game::records::maps::VarrowShapes::to_stun_left, 32},
    {&game::records::maps::VarrowShapes::stun_jump, 12},     {&game::records::maps::VarrowShapes::stun_right, 9},
    {&game::records::maps::VarrowShapes::stun_left, 19},     {&game::records::maps::VarrowShapes::death_jump, 16},
    {&game::records::maps::VarrowShapes::death_right, 15},   {&game::records::maps::VarrowShapes::death_left, 14},
};

// The Varrow's played statuses: keyframes, how they play and where they lead.
struct Played {
  // Odd in each entry; varrow_rows derives the even status before it.
  std::uint8_t status;
  std::int16_t first, last;
  std::uint8_t playback;
  // The status that follows. A looping status names itself; one played once names an even blend
  // status, so status 3 leads to 36, which blends into 37, which holds keyframe 15.
  std::uint8_t next;
};
constexpr std::uint8_t ONCE = game::anim::playback::ONCE, LOOP = game::anim::playback::LOOP, BLEND = 2;
// Several statuses share keyframes on purpose of their chains: 3 and 43 both play 0 to 15 and go
// on to 36. The single-keyframe loops 37, 39 and 41 hold the last keyframe of the statuses that
// lead to them.
constexpr Played VARROW_PLAYED[] = {
    {1, 0, 0, LOOP, 1},        {3, 0, 15, ONCE, 36},      {5, 16, 38, ONCE, 18},     {7, 39, 77, ONCE, 8},
    {9, 78, 93, LOOP, 9},      {11, 94, 110, ONCE, 38},   {13, 111, 133, ONCE, 18},  {15, 134, 164, ONCE, 16},
    {17, 165, 190, LOOP, 17},  {19, 191, 206, LOOP, 19},  {21, 214, 243, ONCE, 32},  {23, 244, 264, ONCE, 40},
    {25, 265, 284, ONCE, 18},  {27, 285, 318, ONCE, 28},  {29, 319, 345, LOOP, 29},  {31, 346, 362, ONCE, 20},
    {33, 363, 370, LOOP, 33},  {35, 371, 396, LOOP, 35},  {37, 15, 15, LOOP, 37},    {39, 110, 110, LOOP, 39},
    {41, 264, 264, LOOP, 41},  {43, 0, 15, ONCE, 36},     {45, 94, 110, ONCE, 38},   {47, 244, 264, ONCE, 40},
};
// Speeds are in 4096ths: 0x1E000 is 122880, or 30 x 4096.
constexpr std::int32_t PLAYED_SPEED = 0x1E000;  // 30 keyframes a second
// At two frames a step the clock's delta is 136, and 136 x 32768 / 4096 is 1088 of the 4096 that
// make a whole blend, hence about 3.8 steps.
constexpr std::int32_t BLEND_SPEED = 0x8000;  // a blend takes a little under four steps of two frames

}  // namespace

// ---- the records made in code -------------------------------------------------------

ShapeKeyframe shape_row(std::int32_t list, std::int32_t row) {
  // Each field carries the list or the row, so a test can tell from whichever field a routine
  // copied which row it read. List 3, row 7 gives radius 603, extent 607, top -3007 and offset_y
  // -1507. The sums have to fit 16 bits.
  ShapeKeyframe k;
  k.top = static_cast<std::int16_t>(-3000 - row);
  k.offset_y = static_cast<std::int16_t>(-1500 - row);
  k.radius = static_cast<std::int16_t>(600 + list);
  k.extent = static_cast<std::int16_t>(600 + row);
  k.box_offset_z = static_cast<std::int16_t>(row);
  k.cylinder_offset_z = static_cast<std::int16_t>(list);
  return k;
}

// Undoes shape_row's sums, so the answer means something only for rows made there: radius 603 is
// list 3, extent 607 is row 7.
std::int32_t list_of(const ShapeKeyframe& row) { return row.radius - 600; }
std::int32_t row_of(const ShapeKeyframe& row) { return row.extent - 600; }

// Rows are numbered from 0, so a row's index in the list equals what row_of reads from it. A count
// of zero gives an empty list.
Shapes shape_list(std::int32_t list, std::int32_t count) {
  Shapes rows;
  for (std::int32_t r = 0; r < count; ++r) rows.push_back(shape_row(list, r));
  return rows;
}

game::records::maps::VarrowShapes varrow_shapes() {
  game::records::maps::VarrowShapes shapes;
  std::int32_t list = 0;
  // The list number advances once per table entry, which ties it to the table's order.
  for (const ListLength& l : VARROW_LISTS) shapes.*l.rows = shape_list(list++, l.count);
  return shapes;
}

game::records::maps::VarrowTables varrow_tables() {
  game::records::maps::VarrowTables t;
  // By the pair index: 0 for light modes 1 and 3, 1 for mode 2, 2 for mode 0.
  t.sight = {{16384, 49152}, {4096, 16384}, {8192, 32768}};
  t.shapes = varrow_shapes();
  t.notice = 8192;
  return t;
}

std::vector<CharacterAnim> varrow_rows() {
  std::vector<CharacterAnim> rows(48);
  // Every status first loops on itself at keyframe 0. The table below replaces all of them but
  // status 0, which has no odd status before it to lead there.
  for (std::uint8_t s = 0; s < rows.size(); ++s) rows[s] = {LOOP, s, s, false, PLAYED_SPEED, 0, 0};
  for (const Played& p : VARROW_PLAYED) {
    rows[p.status] = {p.playback, p.status, p.next, false, PLAYED_SPEED, p.first, p.last};
    // The even status before it blends from the keyframe held into its first.
    const auto even = static_cast<std::uint8_t>(p.status - 1);
    // For status 7, played from 39 to 77, this makes status 6 a blend that ends on 39 and leads to
    // 7. Status 1 would give 0, which is left as the plain loop. No even status is in the table,
    // so these rows overwrite no played one.
    if (even != 0) rows[even] = {BLEND, even, p.status, false, BLEND_SPEED, -1, p.first};
  }
  return rows;
}

std::vector<CharacterAnim> plain_rows(std::size_t count) {
  std::vector<CharacterAnim> rows;
  for (std::size_t s = 0; s < count; ++s) {
    const auto status = static_cast<std::uint8_t>(s);
    // Statuses take consecutive runs of eight: status 0 has 0 to 7, status 3 has 24 to 31. The
    // figure's 640 keyframes cover 80 statuses.
    const auto first = static_cast<std::int16_t>(8 * s);
    rows.push_back({LOOP, status, status, false, PLAYED_SPEED, first, static_cast<std::int16_t>(first + 7)});
  }
  return rows;
}

game::records::maps::AirSkrellTables air_skrell_tables() {
  game::records::maps::AirSkrellTables t;
  for (std::int32_t i = 0; i < 8; ++i) t.moves.push_back({4096 * (i + 1), 2048 * (i + 1)});
  // One flag for each keyframe of the figure, all clear; a test that needs a flagged keyframe sets
  // it through Setup::data.
  t.keyframe_flags.assign(FIGURE_KEYFRAMES, 0);
  for (std::uint16_t i = 0; i < 9; ++i) t.sounds.push_back({static_cast<std::uint16_t>(1580 + i), 128});
  // The values grow with the index so that each row can be told from its neighbours; sight, for
  // one, starts at 16384, 24576, 32768 and 40960.
  for (std::uint16_t i = 0; i < 4; ++i) {
    t.sight.push_back({static_cast<std::uint16_t>(16384 + 8192 * i), static_cast<std::uint16_t>(512 + 128 * i)});
    t.hearing_reach.push_back({static_cast<std::uint16_t>(8192 + 4096 * i), static_cast<std::uint16_t>(4096)});
    t.drawing_reach.push_back({static_cast<std::uint16_t>(4096 + 2048 * i), static_cast<std::uint16_t>(2048)});
    t.moving_shapes.push_back({static_cast<std::int16_t>(-2048 - 256 * i), static_cast<std::int16_t>(600 + 100 * i)});
    t.resting_shapes.push_back({static_cast<std::int16_t>(-1024 - 256 * i), static_cast<std::int16_t>(500 + 100 * i)});
  }
  t.drawing_choices = {{{0, 1, 2, 3}}, {{3, 2, 1, 0}}};
  for (std::int16_t set = 0; set < 5; ++set) {
    game::records::maps::BonePoints points;
    for (std::int16_t bone = 0; bone < FIGURE_BONES; ++bone) {
      // The set shows in x and the bone in y: set 2, bone 3 is (20, -60, 0).
      points.points.push_back({static_cast<std::int16_t>(10 * set), static_cast<std::int16_t>(-20 * bone), 0, bone});
    }
    t.bone_points.push_back(points);
  }
  // Scales in 4096ths, about 1.1 here and 0.9 below.
  t.large_scale = {4505, 4505, 4505};
  t.small_scale = {3686, 3686, 3686};
  t.forward_moves = {0, 1, 2};
  return t;
}

game::records::models::Models figure_model(std::uint8_t parts) {
  game::records::models::Models m;
  for (std::uint8_t b = 0; b < parts; ++b) {
    game::records::models::Model part;
    part.name = fmt::format("{:02}PART", b);
    part.drawing = "shaded";
    auto& mesh = part.meshes.emplace_back();
    for (std::int16_t k = 0; k < 8; ++k) {
      // The three bits of k choose the side on x, y and z, giving the eight corners of a box.
      // Corner 5 (bits 101) is (40, -120, 40).
      mesh.corners.push_back({static_cast<std::int16_t>((k & 1) ? 40 : -40), static_cast<std::int16_t>((k & 2) ? 0 : -120),
                              static_cast<std::int16_t>((k & 4) ? 40 : -40)});
    }
    for (std::uint32_t f = 0; f < 6; ++f) {
      game::records::models::Primitive p;
      // Four consecutive corner numbers, wrapped at eight so that they stay within the mesh: the
      // last primitive uses 5, 6, 7 and 0.
      p.corners = {f % 8, (f + 1) % 8, (f + 2) % 8, (f + 3) % 8};
      mesh.primitives.push_back(p);
    }
    m.draw_order.push_back(b);
    m.models.push_back(std::move(part));
  }
  return m;
}

game::records::anims::Anim figure_anim(std::uint8_t bones, std::size_t keyframes) {
  game::records::anims::Anim a;
  a.bone_count = bones;
  a.translated_bones = 1;
  a.rotated_bones = bones;
  // One bit per bone: six bones give 63. The shift needs fewer than 32 bones.
  a.active_bones = static_cast<std::int32_t>((1u << bones) - 1);
  for (std::uint8_t b = 0; b < bones; ++b) {
    game::records::anims::Bone bone;
    // Each bone hangs from the one before it; bone 0 gets -1, having no parent.
    bone.parent = static_cast<std::int8_t>(b - 1);
    bone.rotation = static_cast<std::int8_t>(b);
    // Only the root has a translation track, matching translated_bones above; the others get -1
    // and keep their initial offset of -30 on y.
    bone.translation = static_cast<std::int8_t>(b == 0 ? 0 : -1);
    bone.initial_translation = {0, static_cast<std::int8_t>(b == 0 ? 0 : -30), 0};
    a.bones.push_back(bone);
  }
  for (std::size_t k = 0; k < keyframes; ++k) {
    game::records::anims::Keyframe f;
    // Three bytes for the one translated bone; its y climbs from 0 to 7 and starts over every
    // eight keyframes.
    f.translations = {0, static_cast<std::uint8_t>(k % 8), 0};
    for (std::uint8_t b = 0; b < bones; ++b) {
      // A turn about y of a few degrees that grows with the keyframe, as 1/64ths.
      const auto c = static_cast<std::uint8_t>(63 - (k + b) % 4), s = static_cast<std::uint8_t>((k + b) % 8);
      // Nine bytes per bone, row by row, so a keyframe holds 9 x bones of them. Keyframe 5 of bone
      // 2 has c = 60 and s = 7; the negated 7 is stored as 249, which is -7 as a signed byte.
      const std::uint8_t turn[9] = {c, 0, s, 0, 64 - 1, 0, static_cast<std::uint8_t>(-s), 0, c};
      f.rotations.insert(f.rotations.end(), turn, turn + 9);
    }
    a.keyframes.push_back(std::move(f));
  }
  return a;
}

void fill_map(game::records::maps::Map& record, std::string name) {
  record.name = std::move(name);
  record.kind = static_cast<std::int32_t>(df::NINE_CELLS_KIND);
  record.events.clear();
  record.spawns.clear();
  record.spawn_sets.clear();
  record.group_kinds.clear();
  for (const auto& c : CREATURES) record.group_kinds.push_back(static_cast<std::int8_t>(c.kind));
  // The names and the tables run in parallel: the table at an index belongs to the character named
  // at that index, so both have to grow together.
  record.anim_characters = {"varrow"};
  record.anim_tables = {varrow_rows()};
  for (const char* table : PLAIN_TABLES) {
    record.anim_characters.emplace_back(table);
    record.anim_tables.push_back(plain_rows(8));
  }
  record.varrow = varrow_tables();
  record.air_skrell = air_skrell_tables();
  record.kind_tables.clear();
  // Starts well above the Varrow's lists 0 to 17, so that list_of tells a kind's row from one of
  // his. The numbers follow KIND_TABLES: larval_dimmet is 100, tendrak 105.
  std::int32_t list = 100;
  for (const char* kind : KIND_TABLES) {
    game::records::maps::KindTables t;
    t.character = kind;
    t.shapes = {{"base", shape_list(list++, 8)}};
    record.kind_tables.push_back(std::move(t));
  }
  record.triggers = {{BOX_X, BOX_Z, BOX_SIZE, BOX_SIZE, BOX_LEVEL}};
}

// ---- the bench ---------------------------------------------------------------------

namespace {

// The synthetic folder as the bench wants it.
df::DataFolder folder(const Setup& setup) {
  // The order matters: add_chunks sizes the file table to its own rows, the figure's rows are
  // added after that, and the caller's changes come last.
  df::DataFolder f;
  df::add_chunks(f);
  auto& d = f.data;
  // Ground 7 under the first collision cell of the chunk east of the centre's.
  {
    // Row 5 is 3 x (0 + 1) + (1 + 1), the cell (1, 0). The reference is confined to this block
    // because the resize after it may move the file rows.
    const auto& east = d.files[df::TOWN_CHUNKS + 5];
    game::records::chunks::Chunk chunk = df::town_chunk(1, 0);
    game::records::chunks::Surface soft;
    soft.ground = 7;
    chunk.collision.surfaces.push_back(soft);
    // The appended surface is number 1, after the chunk's ordinary floor at 0. Only cell 0 points
    // to it, so the rest of the chunk keeps ground 1.
    chunk.collision.cells[0].surfaces = {static_cast<std::uint32_t>(chunk.collision.surfaces.size() - 1)};
    (void)f.add("chunks/" + east.name, chunk);
  }
  // Every creature kind drawn with the figure.
  d.files.resize(FIGURE_MODEL + 1);
  d.files[FIGURE_ANIM] = {"CHAR", "FIGANIM", "ANM", "file", 0};
  d.files[FIGURE_MODEL] = {"CHAR", "FIGURE", "TMD", "file", 0};
  (void)f.add("anims/FIGANIM", figure_anim(FIGURE_BONES, FIGURE_KEYFRAMES));
  (void)f.add("models/CHAR-FIGURE", figure_model(FIGURE_BONES));
  auto& characters = d.tables3d.characters;
  // Kinds index this table directly, and the highest in CREATURES is 36.
  characters.resize(37);
  for (const auto& c : CREATURES) {
    characters[c.kind].animation_file = static_cast<std::int16_t>(FIGURE_ANIM);
    characters[c.kind].model_file = static_cast<std::int16_t>(FIGURE_MODEL);
  }
  // A sound effect for every number the creatures play, bytes 1 to 3 apart.
  auto& effects = d.sounds.sound_effects;
  effects.resize(600);
  for (std::size_t i = 3; i < effects.size(); ++i) {
    // The second and third varying bytes together spell the number, so no two effects share them:
    // effect 300 gets 44 and 65, effect 44 gets 44 and 64.
    effects[i] = {0, static_cast<std::uint8_t>(1 + i % 3), static_cast<std::uint8_t>(i & 0xFF),
                  static_cast<std::uint8_t>(64 + i / 256), 0};
  }
  // The creatures' attacks: blades reaching 2400 with a window of four
  // keyframes; the Varrow's bite (43) lands at its leap's keyframes 222 and 223.
  auto& attacks = d.tables.attack_kinds;
  attacks.resize(72);
  const game::data::AttackKind blade{.reach = 2400, .near_reach = 400, .damage = 10, .least_size = {800, 800, 800},
                                     .push = 800, .hit_length = 4, .hurt_kind = 2, .sound_group = 2};
  // Numbers not listed keep a default attack. The bite's own window is set after this loop, which
  // would otherwise overwrite it.
  for (std::size_t k : {43, 48, 49, 50, 52, 54, 55, 56, 59, 61, 63, 68, 69}) attacks[k] = blade;
  attacks[43].hit_start = 8;  // from keyframe 214, the leap's first
  attacks[43].hit_length = 2;
  // Pool groups 0 … 7, two spots each.
  auto& pools = d.tables3d.blood_pools;
  pools.starts.clear();
  pools.spots.clear();
  pools.sizes.clear();
  // Each start is the index of a group's first spot, so it has to agree with the two spots pushed
  // per group below: group 3 starts at 6 and owns spots 6 and 7.
  for (std::int16_t g = 0; g < 9; ++g) pools.starts.push_back(static_cast<std::int16_t>(2 * g));
  for (std::int32_t g = 0; g < 9; ++g) {
    pools.spots.push_back({400, -200, 400, -200});
    pools.spots.push_back({600, -300, 600, -300});
    pools.sizes.push_back(static_cast<std::uint8_t>(3 + g));
  }
  d.files[df::FIRST_MAP].name = setup.map;
  // The file row carries the name in capitals, MAP0_S00 for map0_s00, while the map record keeps
  // it as given.
  for (char& ch : d.files[df::FIRST_MAP].name) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
  fill_map(d.maps.maps[0], setup.map);
  // Runs after everything the bench fills in, so a test's changes win over the defaults above.
  if (setup.data) setup.data(d);
  return f;
}

}  // namespace

// Builds the world in stages and stops at the first that fails, keeping the host's reason in
// failed_. After such a stop the later stages have not run: the player is not placed, the
// generator not seeded and the sound log not started.
Bench::Bench(Setup setup)
    : host_(std::make_unique<map_entry::Host>("qm-creatures", folder(setup))), map_(setup.map) {
  if (!host_->failed.empty()) {
    failed_ = host_->failed;
    return;
  }
  auto& w = *host_->world;
  places_[0].name = map_;
  places_[0].characters = CREATURES;
  w.places = places_;
  if (!host_->enter(setup.difficulty)) {
    failed_ = host_->failed;
    return;
  }
  w.map.physics.flags = 0xFFF7;  // every element but those of flag bit 3 (the gated post)
  w.play_flags.set(game::flag_words::play::HOLD_SPAWNS);  // the spawner held back: the bench's creatures only
  w.chars.limit = 32;
  w.camera_mode |= 2;  // characters are seen from the player
  w.corve.health = game::corve::FULL_HEALTH;
  // Before hold_chunks, which loads the chunks about wherever the player stands.
  put_corve(setup.corve);
  hold_chunks();
  // Set after entry and loading, so draws made during them cannot shift the sequence a test sees
  // from its seed.
  w.random.state = setup.seed;
  w.sound.requests.recording = true;
  w.sound.requests.log.emplace();
}

// Defined here because the header only declares Host, and destroying the unique_ptr needs the
// complete type.
Bench::~Bench() = default;

// Sine and cosine are in 4096ths, hence the shift by 12. Angle 0 with radius 8000 lands 8000
// further along +z, facing 2048, back toward him. The height is 0 whatever the player's is, and
// the facing is not wrapped to 4096.
Place Bench::round_corve(std::int32_t angle, std::int32_t radius) {
  const auto& corve = world().corve;
  const auto& sine = world().data->tables.sine;
  return {corve.x + ((radius * game::maths::sin(sine, angle)) >> 12), 0,
          corve.z + ((radius * game::maths::cos(sine, angle)) >> 12), static_cast<std::int16_t>(angle + 2048)};
}

std::size_t Bench::spawn(std::int32_t kind, std::uint8_t step, Place at) {
  // The spawn number is used up even when the spawn fails. The height in `at` is not passed on.
  const auto [spawned, slot] = game::chars::spawn::spawn(*host_->world, kind, next_spawn_++, at.x, at.z, at.facing, step);
  // A failed spawn answers the number of slots, an index one past the last, which a caller can
  // test for.
  return spawned ? slot : host_->world->chars.slots.size();
}

game::world::World& Bench::world() { return *host_->world; }
game::StepIo& Bench::io() { return *host_->io; }

// Slot numbers answered by earlier spawns mean nothing after this.
void Bench::clear() {
  host_->world->chars.slots.clear();
  host_->world->chars.spawned.clear();
  next_spawn_ = 0;
}

// Replaces what is left of an earlier path. Nobody moves until the next step, and an empty path
// leaves the player where he is.
void Bench::walk(std::vector<Place> path) {
  path_ = std::move(path);
  next_place_ = 0;
}

void Bench::put_corve(Place at) {
  auto& c = host_->world->corve;
  c.x = at.x;
  c.y = at.y;
  c.z = at.z;
  // Only the heading is set; the other two angles keep their values.
  c.angles[1] = at.facing;
}

// Blows given before one step add up in damage and push, but only the last one's attack kind
// remains. The kind is kept in a signed byte, so it has to be 127 or less.
void Bench::hit(std::size_t slot, std::int32_t damage, std::array<std::int32_t, 3> push, std::int32_t kind) {
  auto& c = host_->world->chars.slots.at(slot);
  c.damage = game::maths::add(c.damage, damage);
  for (std::size_t i = 0; i < 3; ++i) c.push[i] = game::maths::add(c.push[i], push[i]);
  c.attack_received = static_cast<std::int8_t>(kind);
}

void Bench::light(std::uint8_t byte) { host_->world->map.light_on = byte; }

std::chrono::nanoseconds Bench::step(std::int32_t ticks) {
  auto& w = *host_->world;
  map_entry::Host& h = *host_;
  // First of all, since the boxes and the characters below read the player's position.
  if (next_place_ < path_.size()) put_corve(path_[next_place_++]);
  w.clock.frames = w.clock.uncapped_frames = ticks;
  // The shift comes after the multiplication to keep the fractions: two frames give 136 and a
  // gravity of 1337. Zero frames give zero for both, though the tick count still rises. The 32-bit
  // gravity product allows at most 783 frames.
  w.clock.delta_time = w.clock.delta_time_uncapped = (ticks * 279569) >> 12;
  w.clock.gravity = (ticks * 2740197) >> 12;
  ++w.clock.ticks;
  // The prediction is made afresh each step, as the main pass's clearing of
  // the frame word gives; the frame bits a test sets for its step stand.
  w.frame_flags.clear(game::flag_words::frame::DIMMETS_PREDICTED);
  // Loads still pending are finished before the characters run and before the timer starts, so
  // they do not count in the time answered.
  h.loads->settle();
  game::files::wait_until_empty(w.files, *h.loads, h.textures);
  // With no record for the running map, the boxes stay as they were.
  if (const auto* record = w.data->map(w.map.name)) {
    game::physics::fill_boxes(w.map.physics, record->triggers, w.corve.x, w.corve.z);
  }
  const auto& log = w.sound.requests.recorded_effects;
  // The log keeps growing across steps; this length marks where the present step's effects begin.
  const std::size_t heard = log.size();
  const std::uint32_t before = w.random.state;
  const auto start = std::chrono::steady_clock::now();
  game::chars::update(w, *host_->io);
  const auto took = std::chrono::steady_clock::now() - start;
  // Read before the chunks are held, so only draws made during the character update are counted.
  draws_ = draws_between(before, w.random.state);
  sounds_.clear();
  for (std::size_t i = heard; i < log.size(); ++i) sounds_.push_back(log[i].second);
  hold_chunks();
  return took;
}

void Bench::hold_chunks() {
  auto& w = *host_->world;
  map_entry::Host& h = *host_;
  // Each round finishes the pending loads and then asks again whether the chunks are in. The limit
  // keeps a chunk that never arrives from hanging the test.
  for (int i = 0; i < 64; ++i) {
    h.loads->settle();
    game::files::wait_until_empty(w.files, *h.loads, h.textures);
    if (game::map::chunks::chunks_loaded(w, *h.loads)) return;
  }
}

void Bench::force_next(std::uint32_t value) {
  // Runs one generator step backwards in wrapping 32-bit arithmetic: take off the addend, then
  // undo the multiplication. Asking for the addend itself gives state 0, whose next draw is the
  // addend.
  host_->world->random.state = (value - game::maths::Random::ADDEND) * 0xFEE058C5u;
}

// Tries start states until one passes every test. The search has no limit, so the tests must be
// satisfiable together, and each further or narrower test lengthens it. The tests are called many
// times and should keep no state. An empty list sets state 0.
void Bench::force(std::initializer_list<std::function<bool(std::uint32_t)>> draws) {
  for (std::uint32_t n = 0;; ++n) {
    // The multiplier is odd, so no start repeats until n has run through all 32-bit values, and
    // successive starts lie far apart.
    const std::uint32_t start = n * 0x9E3779B9u;
    std::uint32_t x = start;
    bool all = true;
    for (const auto& meets : draws) {
      x = game::maths::step_random(x);
      if (!meets(x)) {
        all = false;
        break;
      }
    }
    if (all) {
      // The start is stored, not x, so that the tested draws are still to come.
      host_->world->random.state = start;
      return;
    }
  }
}

// Replays the generator from one state and counts the steps to the other; equal states give 0. The
// highest count answered is 2^20 - 1. A state set directly in between, rather than drawn, usually
// ends in no answer.
std::optional<std::uint32_t> Bench::draws_between(std::uint32_t from, std::uint32_t to) {
  std::uint32_t x = from;
  for (std::uint32_t n = 0; n < (1u << 20); ++n) {
    if (x == to) return n;
    x = game::maths::step_random(x);
  }
  return std::nullopt;
}

}  // namespace testing::creatures
