/*
 * Turns a list of glow sources into light over the screen. Scenes start and stop sources; pass()
 * moves the active ones on, stamps them as discs through add_glow() into a byte grid it clears
 * beforehand, shimmers the grid and, in one phase, draws it through a colour ramp. The phase is a
 * counter: pass() takes it from 0 to 1, and start_flash() and three of the stop calls add one
 * each, so the order and number of those calls decide when stamping and drawing happen.
 */
#include "game/src/maps/places/map6_s04_glow.hpp"

#include <algorithm>

#include "engine/core/src/draw2d.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/effects/view_depth.hpp"
#include "game/src/input.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map6_s04::glow {
namespace {

// ARTEFACT is 0, the kind a cleared source already has. A kind with no case in pass() is projected
// with whatever frame it holds.
constexpr std::uint32_t ARTEFACT = 0, BONE = 1, BEAM = 2, FLASH = 4;
// make_falloff() writes 2 * 64 + 1 = 129 entries a side into a table sized by FALLOFF_SIDE, so the
// two have to agree.
constexpr std::int32_t STAMP_RADIUS = 64;
// Twice LEFT and twice TOP, which puts the canvas centre in the middle. With 12-pixel cells the
// last column touched is 332 / 12 = 27 and the last row 224 / 12 = 18.
constexpr std::int32_t GRID_WIDTH = 332, GRID_HEIGHT = 224;  // pixels the grid spans
constexpr std::uint16_t GLOW_ORDER = 17, GLOW_BLEND = 0x101;
constexpr std::uint64_t QUAD_TAG = 0x5B;

const engine::scene::Name& light_name() {
  static const engine::scene::Name name = engine::scene::Name::fixed("quorvex");
  return name;
}

// Every active source of a kind spent.
void stop_kind(Glow& glow, std::uint32_t kind) {
  for (GlowSource& s : glow.sources) {
    // Spent entries stay in the list, so new_source() can take them again.
    if (s.active == 1 && s.kind == kind) s.active = 0;
  }
}

// The sum keeps the 12 fraction bits of the matrix; callers shift them off. The products are
// 64-bit because a coordinate times a matrix entry can pass 32 bits.
std::int64_t dot(const std::int32_t* row, const Point& v) {
  return std::int64_t{row[0]} * v[0] + std::int64_t{row[1]} * v[1] + std::int64_t{row[2]} * v[2];
}
std::int64_t dot(const maths::Matrix& m, std::size_t r, const Point& v) { return dot(m[r].data(), v); }

// Kind 0 follows the artefact's place through the view.
void follow_artefact(GlowSource& s, const maths::Matrix& view, const Point& eye, const Point& place) {
  // The place counts sixteen units to one of the eye's, so it is brought down before the two are
  // combined.
  const Point p{place[0] >> 4, place[1] >> 4, place[2] >> 4};
  const Point back{maths::neg(eye[0]), maths::neg(eye[1]), maths::neg(eye[2])};
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) s.matrix[3 * i + j] = view[i][j];
    s.offset[i] = maths::add(static_cast<std::int32_t>(dot(view, i, p) >> 12),
                             static_cast<std::int32_t>(dot(view, i, back) >> 12));
  }
  // Grows by a fixed amount per pass, whatever the frame time: from 16384 to 450560 takes 106
  // passes.
  s.size = std::min(s.size_full, maths::add(s.size, 4096));
}

// Kind 1 follows the Quorvex's bone 1, grown by the source's timer; a model
// not listed, or one without that bone, gives zeros.
void follow_bone(world::World& world, GlowSource& s, const maths::Matrix& view, const Point& eye) {
  // Cleared first, so a missing model or bone leaves zeros and not last frame's placing.
  s.matrix.fill(0);
  s.offset = {};
  chars::models::KindModel* model = chars::models::model_of(world.chars.models, QUORVEX_KIND);
  if (model != nullptr && model->bones.list.size() > 1) {
    model->bones.refresh(1);
    const anim::bones::Bone& b = model->bones.list[1];
    const std::int64_t t = s.timer;
    for (std::size_t i = 0; i < 3; ++i) {
      for (std::size_t j = 0; j < 3; ++j) {
        std::int64_t sum = 0;
        // The factor 2^20 and the shift by 32 amount to a shift by 12, so the timer scales the
        // bone's rotation with 4096 as one: a timer of 2048 halves an entry of 4096 to 2048. At
        // timer 0 the matrix is zero and the discs all sit on bone 1; as it rises they spread out
        // from it.
        for (std::size_t k = 0; k < 3; ++k) sum += std::int64_t{view[i][k]} * ((t * (std::int64_t{1} << 20) * b.world_rotation[k][j]) >> 32);
        // The timer has no upper limit while it rises, so the scaled entries are held to the
        // signed 16-bit range.
        s.matrix[3 * i + j] = static_cast<std::int32_t>(std::clamp<std::int64_t>(sum >> 12, -32768, 32767));
      }
      const Point d{maths::sub(b.world_translation[0], eye[0]), maths::sub(b.world_translation[1], eye[1]),
                    maths::sub(b.world_translation[2], eye[2])};
      s.offset[i] = static_cast<std::int32_t>(dot(view, i, d) >> 12);
    }
  }
  // The matrix above used the timer as it stood; this moves it on for the next pass. Strength
  // gains 30 a pass, so 204 reaches 1024 after 28 passes. Once the track passes BONES_FADE_TIME
  // the timer falls by 200 and strength by 30 a pass, both stopping at 0, and the source stays
  // active until stop_bone_glows().
  if (s.fading == 0) {
    s.timer = maths::add(s.timer, 80);
    s.size = maths::add(s.size_base, maths::q12(s.size_full, s.timer));
    s.strength = std::min(s.strength_full, maths::add(s.strength, 30));
    if (st(world).track_time > BONES_FADE_TIME) s.fading = 1;
  } else {
    s.timer = std::max(0, maths::sub(s.timer, 200));
    s.size = maths::add(s.size_base, maths::q12(s.timer, s.size_full));
    s.strength = std::max(0, maths::sub(s.strength, 30));
  }
}

// The band of sparks: fifty random discs from the moving x origin.
void sparks(Glow& glow, GlowSource& s, maths::Random& random) {
  // For this kind `size` holds the band's x origin, not a size. It starts at 0 and moves 30 pixels
  // right per pass. The first pass puts sparks at x -302 to -220, still left of the grid's edge at
  // -166; by the 18th, with the origin at 510, they are all past the right edge.
  const std::int32_t x0 = s.size;
  s.size = maths::add(s.size, 30);
  for (int i = 0; i < 50; ++i) {
    // Four separate draws in a set order: inside the call below, the language would not fix which
    // argument is evaluated first. A pass takes 200 numbers, even when the sparks land off the
    // grid.
    const std::uint32_t r1 = random.next(), r2 = random.next(), r3 = random.next(), r4 = random.next();
    add_glow(glow, maths::add(x0, static_cast<std::int32_t>(((r1 >> 17) % 332) >> 2) - 302),
             static_cast<std::int32_t>(((r2 >> 17) % 224) >> 1) - 56, static_cast<std::int32_t>((r3 >> 17) & 63) + 10,
             static_cast<std::int32_t>((r4 >> 17) & 2047));
  }
}

// The flash waits for its moment on the track, then grows without end.
void flash(world::World& world, Glow& glow, GlowSource& s) {
  // `fading` marks here that the flash has gone off. The pass that sets it off plays the sound and
  // the input pattern once and stamps nothing; discs begin with the next pass.
  if (s.fading == 0) {
    if (st(world).track_time <= FLASH_TIME) return;
    sound::requests::sfx::play(world, 1637);
    input::start_pattern_at(world, 8, 128);
    glow.flash_size = 10;
    glow.flash_growth = 0x3000;
    s.fading = 1;
    return;
  }
  // Stamped at a fixed screen place at full strength, from the sizes kept in Glow and not the
  // source's own. The growth itself grows: the discs go 10, 13, 17, 23 as 3, 4 and 6 are added.
  add_glow(glow, -108, -20, glow.flash_size, 4096);
  glow.flash_size = maths::add(glow.flash_size, glow.flash_growth >> 12);
  glow.flash_growth = maths::add(glow.flash_growth, 6144);
}

// A source's disc projected to the screen by its own frame and stamped.
void project(Glow& glow, const GlowSource& s, std::int32_t h) {
  // The matrix is stored row by row: entries 0 to 2 give x, 3 to 5 give y and 6 to 8 the depth.
  const std::int32_t* m = s.matrix.data();
  const std::int32_t depth = maths::add(static_cast<std::int32_t>(dot(m + 6, s.point) >> 12), s.offset[2]);
  const std::int32_t x = maths::add(static_cast<std::int32_t>(dot(m, s.point) >> 12), s.offset[0]);
  const std::int32_t y = maths::add(static_cast<std::int32_t>(dot(m + 3, s.point) >> 12), s.offset[1]);
  const auto on = effects::view::project(x, y, depth, h);
  // Depths behind the eye count as 0 for the size. A source size of 450560 gives 1760 after the
  // shift by 8, so 110 pixels at depth 0, 55 at depth 2048 and 0 at 4096.
  const std::int32_t near = std::clamp(depth, 0, 65535) & ~3;
  const std::int32_t size = maths::mul(4096 - near, s.size >> 8) >> 12 >> 4;
  add_glow(glow, on[0], on[1], size, s.strength);
}

// Every lit cell moves by -2 .. +1 at random.
void shimmer(Glow& glow, maths::Random& random) {
  for (std::uint8_t& cell : glow.grid) {
    // Unlit cells are skipped, so the dark stays dark. It also means the count of random numbers
    // used depends on how many cells are lit.
    if (cell == 0) continue;
    const std::uint32_t r = random.next();
    cell = static_cast<std::uint8_t>(std::clamp(static_cast<std::int32_t>(cell) + static_cast<std::int32_t>((r >> 21) & 3) - 2, 0, 255));
  }
}

}  // namespace

Glow fresh() {
  Glow g;
  g.grid.assign(GRID_CELLS, 0);
  g.cloud_grid.assign(CLOUD_CELLS, 0);
  return g;
}

GlowSource& new_source(Glow& glow) {
  const auto spent = std::find_if(glow.sources.begin(), glow.sources.end(), [](const GlowSource& s) { return s.active != 1; });
  GlowSource& s = spent != glow.sources.end() ? *spent : glow.sources.emplace_back();
  // Overwrites the whole entry, so nothing of its spent use is left. Callers in this code fill one
  // source before asking for the next and hold no reference while the list grows.
  s = GlowSource{};
  s.timer = 4096;
  s.active = 1;
  return s;
}

void start_flash(world::World& world) {
  Glow& glow = st(world).glow;
  GlowSource& s = new_source(glow);
  s.kind = FLASH;
  s.size = 16384;
  s.strength = 1638;
  make_falloff(glow);
  // From phase 1 this gives 2 and pass() begins stamping. From phase 0 it would give only 1, where
  // pass() does nothing, so pass() has to have seen the file queue idle first.
  ++glow.phase;
}

void stop_flash(world::World& world) {
  Glow& glow = st(world).glow;
  stop_kind(glow, FLASH);
  make_falloff(glow);
  // From phase 2 this leads to 3, the one phase in which pass() draws the grid.
  ++glow.phase;
}

void start_quorvex_glow(world::World& world) {
  GlowSource& s = new_source(st(world).glow);
  s.kind = ARTEFACT;
  s.size = 16384;
  s.size_full = 450560;
  // Half strength, and follow_artefact() never changes it; only the size grows. `point` stays
  // zero, so the disc is centred on the artefact's place.
  s.strength = 2048;
}

void stop_quorvex_glow(world::World& world) { stop_kind(st(world).glow, ARTEFACT); }

void start_bone_glows(world::World& world) {
  Glow& glow = st(world).glow;
  const chars::models::KindModel* model = chars::models::model_of(world.chars.models, QUORVEX_KIND);
  for (const BoneGlow& b : BONE_GLOWS) {
    GlowSource& s = new_source(glow);
    s.kind = BONE;
    s.timer = 0;
    // The first follow_bone() recomputes `size` before anything is stamped; `size_full` is what
    // its growth is scaled from.
    s.size = s.size_full = b.size;
    s.strength = b.strength;
    s.strength_full = b.strength_full;
    s.size_base = b.size_base;
    // The offset is read once, here, and later turned by bone 1 in follow_bone(). Bone 0, a
    // missing model or a bone past the list leaves it zero, which puts that disc on bone 1 itself.
    if (b.bone != 0 && model != nullptr && b.bone < model->bones.list.size()) {
      const auto& t = model->bones.list[b.bone].translation;
      for (std::size_t k = 0; k < 3; ++k) s.point[k] = maths::wrap16(maths::mul(3, t[k]));
    }
  }
}

void stop_bone_glows(world::World& world) {
  Glow& glow = st(world).glow;
  stop_kind(glow, BONE);
  ++glow.phase;
}

void start_beam(world::World& world) { new_source(st(world).glow).kind = BEAM; }

void stop_beam(world::World& world) {
  Glow& glow = st(world).glow;
  stop_kind(glow, BEAM);
  ++glow.phase;
}

void make_falloff(Glow& glow) {
  if (!glow.falloff.empty()) return;
  glow.falloff.resize(FALLOFF_SIDE * FALLOFF_SIDE);
  std::size_t n = 0;
  for (std::int32_t i = -STAMP_RADIUS; i <= STAMP_RADIUS; ++i) {
    for (std::int32_t k = -STAMP_RADIUS; k <= STAMP_RADIUS; ++k) {
      const auto a = static_cast<std::uint32_t>(i * i + k * k);
      const std::uint32_t r = maths::root(a);
      std::uint8_t v = 255;
      // `r` is the distance with 12 fraction bits, so a set bit from 18 up means 64 or more.
      // Inside that, the value falls by 4 per whole step: distance 1 gives 252, 32 gives 128 and
      // 63 gives 4.
      if (a != 0) v = (r >> 18) != 0 ? 0 : static_cast<std::uint8_t>(std::min<std::int32_t>(255, (16384 - 256 * static_cast<std::int32_t>(r >> 12)) >> 6));
      glow.falloff[n++] = v;
    }
  }
}

void add_glow(Glow& glow, std::int32_t x, std::int32_t y, std::int32_t size, std::int32_t strength) {
  if (size == 0) return;
  using maths::div;
  // Strength shrinks the radius as well as the brightness: size 110 at strength 2048 has radius 55
  // and a middle of 2048 * 255 >> 12 = 127.
  const std::int32_t r = maths::mul(strength, size) >> 12;
  const std::int32_t yc = maths::add(y, TOP), xc = maths::add(x, LEFT);
  // Rows: the first and last the disc touches, and where the stamp starts.
  const std::int32_t top = maths::sub(yc, r);
  if (top > GRID_HEIGHT) return;
  std::int32_t first_row = 0, ty = 0;
  if (top >= 0) {
    // Times 171 over 2048 is a division by 12, exact for the 0 to 224 possible here: 30 gives row
    // 2. That row starts at 24, above the disc, so `ty` comes out negative and is held at the
    // stamp's first row below.
    first_row = ((top * 171) >> 11) & 31;
    ty = div(maths::mul(-(top - 12 * first_row), 64), r);
  } else {
    // The disc starts above the grid, so the stamp is entered part way down: top -20 with radius
    // 40 starts at stamp row 32.
    ty = div(maths::mul(maths::neg(top), 64), r);
  }
  const std::int32_t bottom = maths::add(yc, r);
  if (bottom < 0) return;
  const std::int32_t last_row = (std::min(bottom, GRID_HEIGHT) * 171) >> 11;
  // Columns likewise.
  const std::int32_t left = maths::sub(xc, r);
  if (left > GRID_WIDTH) return;
  std::int32_t first_column = 0, tx = 0;
  if (left >= 0) {
    first_column = static_cast<std::int32_t>((std::int64_t{left} * 43691) >> 19);
    tx = div(maths::mul(12 * first_column - left, 64), r);
  } else {
    tx = div(maths::mul(maths::neg(left), 64), r);
  }
  const std::int32_t right = maths::add(xc, r);
  if (right < 0) return;
  const std::int32_t last_column = (std::min(right, GRID_WIDTH) * 5462) >> 16;
  // Stamp entries per 12-pixel cell with 12 fraction bits: 12 * 64 * 4096 / r. At radius 64 that
  // is 12 entries a cell.
  const std::int32_t step = div(0x300000, r);
  if (first_row > last_row || first_column > last_column) return;
  ty = maths::shl(ty, 12);
  tx = maths::shl(tx, 12);
  const std::size_t stamp = glow.falloff.size();
  for (std::int32_t row = first_row; row <= last_row; ++row) {
    const std::size_t stamp_row = static_cast<std::size_t>(std::max(ty >> 12, 0)) * FALLOFF_SIDE;
    std::int32_t tcol = tx;
    for (std::int32_t column = first_column; column <= last_column; ++column) {
      const std::size_t at = stamp_row + static_cast<std::size_t>(std::max(tcol >> 12, 0));
      const std::int32_t byte = at < stamp ? glow.falloff[at] : 0;
      const std::int32_t v = maths::mul(strength, byte) >> 12;
      const auto cell = static_cast<std::size_t>(row) * GRID_COLUMNS + static_cast<std::size_t>(column);
      // Overlapping discs add up and stop at 255, where a plain byte sum would wrap round to dark.
      if (cell < glow.grid.size()) glow.grid[cell] = static_cast<std::uint8_t>(std::clamp(glow.grid[cell] + v, 0, 255));
      tcol = maths::add(tcol, step);
    }
    ty = maths::add(ty, step);
  }
}

engine::Result<const std::vector<std::int32_t>*> colours(const records::maps::Maps& maps, std::string_view name) {
  constexpr std::string_view KIND = "quorvex";
  const records::maps::Map* park = maps.named("map6_s04");
  if (park == nullptr) return static_cast<const std::vector<std::int32_t>*>(nullptr);
  const auto& kinds = park->kind_tables;
  // Tells a park without this kind, answered with null, from a kind lacking the table, which
  // number_table() reports as a failure.
  if (std::none_of(kinds.begin(), kinds.end(), [&](const records::maps::KindTables& k) { return k.character == KIND; })) {
    return static_cast<const std::vector<std::int32_t>*>(nullptr);
  }
  return records::maps::KindTables::number_table(kinds, KIND, name);
}

const std::vector<std::int32_t>* colours(world::World& world, std::string_view name) {
  auto found = colours(world.data->maps, name);
  if (!found) {
    world::stop(world, found.error());
    return nullptr;
  }
  return *found;
}

std::uint32_t colour_of(const std::vector<std::int32_t>* ramp, std::uint32_t byte) {
  if (ramp == nullptr || byte >= ramp->size()) return 0;
  // The top byte is dropped so that 0 means black, which draw() relies on to skip unlit quads.
  return static_cast<std::uint32_t>((*ramp)[byte]) & 0xFFFFFF;
}

// For example 100 stays 100, 150 gives 50, and 200 and 255 give 0.
std::uint32_t folded(std::uint32_t byte) { return byte <= 100 ? byte : byte <= 200 ? 200 - byte : 0; }

engine::scene::Rgb rgb(std::uint32_t c) {
  return {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c >> 16)};
}

void quad(engine::scene::Frame& frame, std::uint64_t key, const std::array<engine::scene::Vec3, 4>& corners,
          const std::array<engine::scene::Rgb, 4>& colours, std::int32_t kind, bool near) {
  engine::scene::Shaded shaded;
  shaded.colours = colours;
  shaded.corners = corners;
  engine::scene::Item it;
  it.shape = shaded;
  // Far rows sort at a fixed depth; near ones are drawn in front of all.
  if (!near) it.ordered_at = 9.375f;
  it.colour = {1.0f, 1.0f, 1.0f, near ? 1000000.0f : 0.0f};
  // The tag fills the top 16 bits of the id, so a key has 48 bits to be unique in; higher ones are
  // cut off.
  it.id = (key & 0xFFFF'FFFF'FFFFu) | (QUAD_TAG << 48);
  it.layer = 0;
  it.dithered = 1;
  it.mode = 2;
  // `kind` chooses the blend here and has nothing to do with a GlowSource's kind.
  it.blend = kind == 1 ? engine::scene::Blend::Add : engine::scene::Blend::Subtract;
  if (kind == 1) {
    frame.hand_light(it, light_name());
  } else {
    frame.hand_item(it);
  }
}

std::size_t draw(const Glow& glow, const std::vector<std::int32_t>& ramp, engine::draw2d::Canvas& canvas) {
  if (glow.grid.size() < GRID_CELLS) return 0;
  const auto blend = engine::draw2d::blend_of_word(GLOW_BLEND).value_or(engine::draw2d::Blend::Opaque);
  const std::int32_t cx = static_cast<std::int32_t>(canvas.width / 2), cy = static_cast<std::int32_t>(canvas.height / 2);
  std::size_t added = 0;
  // Grid bytes are the corners of the quads, not their faces, so neighbours share colours along
  // their edges and there is one row and one column fewer of quads than of bytes.
  for (std::size_t r = 0; r + 1 < GRID_ROWS; ++r) {
    for (std::size_t c = 0; c + 1 < GRID_COLUMNS; ++c) {
      const std::size_t g = r * GRID_COLUMNS + c;
      const std::array<std::uint32_t, 4> cs{colour_of(&ramp, glow.grid[g]), colour_of(&ramp, glow.grid[g + 1]),
                                            colour_of(&ramp, glow.grid[g + GRID_COLUMNS]),
                                            colour_of(&ramp, glow.grid[g + GRID_COLUMNS + 1])};
      if ((cs[0] | cs[1] | cs[2] | cs[3]) == 0) continue;
      const auto x0 = static_cast<float>(cx - LEFT + CELL * static_cast<std::int32_t>(c));
      const auto y0 = static_cast<float>(cy - TOP + CELL * static_cast<std::int32_t>(r));
      engine::draw2d::Draw d;
      d.kind = engine::draw2d::Kind::Shaded;
      d.quad = true;
      d.colours = {rgb(cs[0]), rgb(cs[1]), rgb(cs[2]), rgb(cs[3])};
      d.corners = {{{x0, y0}, {x0 + CELL, y0}, {x0, y0 + CELL}, {x0 + CELL, y0 + CELL}}};
      d.order = GLOW_ORDER;
      d.blend = blend;
      // The light names its draw by index, so it has to be added before the draw is pushed.
      canvas.lights.push_back({static_cast<std::uint32_t>(canvas.draws.size()), light_name()});
      canvas.draws.push_back(d);
      ++added;
    }
  }
  return added;
}

void pass(world::World& world, engine::draw2d::Canvas& canvas) {
  Glow& glow = st(world).glow;
  if (glow.phase == 0) {
    if (world.files.empty()) {
      glow.phase = 1;
      make_falloff(glow);
    }
    return;
  }
  // Outside phases 2 to 4 the sources do not move on at all. In 2 and 4 they still advance and use
  // random numbers, though nothing is drawn.
  if (glow.phase < 2 || glow.phase > 4) return;
  std::fill(glow.grid.begin(), glow.grid.end(), std::uint8_t{0});
  // The world-to-camera turn the box on screen projects with.
  const maths::Matrix view = effects::view::camera_of(world).rows;
  const Point eye = world.view.eye;
  const Point artefact = st(world).artefact_place;
  for (GlowSource& s : glow.sources) {
    if (s.active != 1) continue;
    switch (s.kind) {
      case ARTEFACT: follow_artefact(s, view, eye, artefact); break;
      case BONE: follow_bone(world, s, view, eye); break;
      // `continue` goes on to the next source: sparks and the flash stamp themselves in screen
      // pixels and must not reach project().
      case BEAM: sparks(glow, s, world.random); continue;
      case FLASH: flash(world, glow, s); continue;
      default: break;
    }
    project(glow, s, world.projection_distance);
  }
  shimmer(glow, world.random);
  if (glow.phase != 3) return;
  const std::vector<std::int32_t>* ramp = colours(world, "glow_colours");
  if (ramp != nullptr) draw(glow, *ramp, canvas);
}

}  // namespace game::maps::places::map6_s04::glow
