/*
 * Turns the settings' picks of a flashlight or radio design into meshes worn on the player's
 * model, and answers what is to be drawn. wearing is the way in: on its first call picked reads
 * the settings against the loaded designs, build_worn then makes what is not yet made, and the
 * result is filtered by the save's toggles and items. All state lives in OnCorve between calls, so
 * a build that waits for a model, mesh or picture is simply tried again at the next call. reload
 * drops the picks and raises the generation, which goes into the names of the made pictures and
 * meshes.
 */
#include "game/src/chars/on_corve.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/src/loads.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/setting_values.hpp"
#include "engine/core/src/settings.hpp"
#include "game/src/anim/bones.hpp"
#include "game/src/anim/playback.hpp"
#include "game/src/chars/on_corve/item_view.hpp"
#include "game/src/chars/on_corve/kit.hpp"
#include "game/src/chars/on_corve/seats.hpp"
#include "game/src/frame/units.hpp"
#include "game/src/world.hpp"

namespace game::chars::on_corve {

namespace {

constexpr std::string_view PREFIX = "on_corve.";
using design::lower;
using engine::setting_values::trim;

// Splits at each bar and keeps empty pieces, so n bars give n + 1 pieces and an empty value gives
// one empty piece. The pieces are views into the value and must not outlive it.
std::vector<std::string_view> pieces_of(std::string_view value) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = value.find('|', start);
    if (bar == std::string_view::npos) {
      out.push_back(value.substr(start));
      return out;
    }
    out.push_back(value.substr(start, bar - start));
    start = bar + 1;
  }
}

// The options after design and placement; a later one overrides.
void read_option(design::Pick& pick, std::string_view option) {
  // The hex digits follow the word directly, which is why the word's length is cut off: 6 for
  // colour, 4 for case.
  if (option.starts_with("colour")) {
    pick.colour = design::parse_hex(option.substr(6));
  } else if (option.starts_with("case")) {
    pick.case_colour = design::parse_hex(option.substr(4));
  } else if (option.starts_with("outside")) {
    pick.outside = true;
  } else {
    while (!option.empty() && option.back() == '%') option.remove_suffix(1);
    // Text that is no number leaves the size as it was. A number is held to 50 … 150, so "120%"
    // gives 120, "30" gives 50 and "400" gives 150.
    if (auto n = engine::setting_values::unsigned_16(trim(option))) {
      pick.size = std::clamp<std::uint16_t>(*n, 50, 150);
    }
  }
}

// The design of a pick read and checked, or the error after "{key}: ".
std::variant<design::Design, std::string> read_design(const design::DesignFiles& files) {
  // The checks stop at the first error. Code that indexes the placements or the picture later
  // relies on what passes here: at least one placement, and exactly width x height pixels.
  design::Design d;
  d.name = files.name;
  d.item = design::parse_item(files.item_text);
  auto vertices = design::parse_obj(files.mesh_text);
  if (auto* e = std::get_if<std::string>(&vertices)) return fmt::format("{}/mesh.obj: {}", files.name, *e);
  d.vertices = std::move(std::get<0>(vertices));
  auto placements = design::parse_placements(files.placements_text);
  if (auto* e = std::get_if<std::string>(&placements)) return fmt::format("{}/placements.txt: {}", files.name, *e);
  d.placements = std::move(std::get<0>(placements));
  if (d.placements.empty()) return fmt::format("{}/placements.txt: no placement", files.name);
  // The product is taken in 64 bits so that two large sides cannot wrap round to a matching count.
  // The test for empty also turns away a picture of 0 x 0, whose count would match.
  if (files.pixels.empty() || files.pixels.size() != std::uint64_t{files.width} * files.height)
    return fmt::format("{}/picture.png: no picture", files.name);
  d.pixels = files.pixels;
  d.width = files.width;
  d.height = files.height;
  return d;
}

}  // namespace

// A pick that fails a check is logged and skipped, and the rest are still read. The item's word is
// compared in lower case, but design and placement names must match exactly. Two keys that name
// the same item are both kept.
std::vector<Worn> picked(const engine::settings::Settings& settings, const std::vector<design::DesignFiles>& designs,
                         std::uint32_t generation) {
  std::vector<Worn> out;
  for (const auto& [key, value] : settings.under(PREFIX)) {
    // The start is held to the key's length because substr throws when it begins past the end.
    const std::string word = lower(std::string_view(key).substr(std::min(key.size(), PREFIX.size())));
    std::uint8_t item = 0;
    if (word == "flashlight") {
      item = FLASHLIGHT;
    } else if (word == "radio") {
      item = RADIO;
    } else {
      engine::log::line("on corve", "{}: no such item (flashlight, radio)", key);
      continue;
    }
    const auto pieces = pieces_of(value);
    // Design and placement are both required, so a value without a bar is refused. An empty
    // placement passes here and is looked up by name further down.
    if (pieces.size() < 2 || trim(pieces[0]).empty()) {
      engine::log::line("on corve", "{}={}: not a pick", key, value);
      continue;
    }
    design::Pick pick;
    pick.design = std::string(trim(pieces[0]));
    pick.placement = std::string(trim(pieces[1]));
    for (std::size_t i = 2; i < pieces.size(); ++i) read_option(pick, trim(pieces[i]));
    const auto files = std::find_if(designs.begin(), designs.end(),
                                    [&](const design::DesignFiles& f) { return f.name == pick.design; });
    if (files == designs.end()) {
      engine::log::line("on corve", "{}: no design {} in the app's on-corve folder", key, pick.design);
      continue;
    }
    auto read = read_design(*files);
    if (auto* e = std::get_if<std::string>(&read)) {
      engine::log::line("on corve", "{}: {}", key, *e);
      continue;
    }
    design::Design& d = std::get<0>(read);
    // The design says for itself which item it is for, so a radio design picked under the
    // flashlight's key is refused.
    if (lower(d.item) != word) {
      engine::log::line("on corve", "{}: {} is a design of the {}", key, d.name, d.item);
      continue;
    }
    const auto placement = std::find_if(d.placements.begin(), d.placements.end(),
                                        [&](const design::Placement& p) { return p.name == pick.placement; });
    if (placement == d.placements.end()) {
      engine::log::line("on corve", "{}: {} has no placement {}", key, d.name, pick.placement);
      continue;
    }
    // The placement is kept as an index, taken before the design is moved into the Worn, and it
    // counts into that design's own list from then on.
    const auto index = static_cast<std::size_t>(placement - d.placements.begin());
    out.push_back(Worn{std::move(d), std::move(pick), std::nullopt, index, generation, item});
  }
  return out;
}

// Generation 0 adds nothing, generation 3 adds "-r3". Names made after a reload therefore differ
// from those handed over before it.
std::string generation_part(std::uint32_t generation) {
  return generation == 0 ? std::string() : fmt::format("-r{}", generation);
}

std::string colour_text(design::Rgb colour) {
  return colour.present() ? fmt::format("{:02x}{:02x}{:02x}", colour.r(), colour.g(), colour.b()) : "own";
}

// Writes a design's name so that it can stand between hyphens in a made name. Other bytes become %
// and two hex digits, the hyphen "%2d" and the percent sign itself "%25", so two different designs
// cannot end in the same text. The name "case" becomes "%63ase".
std::string name_part(std::string_view design) {
  std::string out;
  for (std::size_t i = 0; i < design.size(); ++i) {
    const auto c = static_cast<unsigned char>(design[i]);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    // A design named "case" would share the case pictures' names.
    if (plain && !(i == 0 && design == "case")) {
      out += static_cast<char>(c);
    } else {
      out += fmt::format("%{:02x}", c);
    }
  }
  return out;
}

// Joins what changes the made mesh: design, placement index, size, outside or in, both colours and
// generation. Placement 0 of a design "lamp" at size 100 with its own colours gives
// "lamp-0-100-in-own-own". A new option that alters the mesh has to be added here, or two
// different meshes would share a name.
std::string tag(const Worn& worn) {
  return fmt::format("{}-{}-{}-{}-{}-{}{}", name_part(worn.design.name), worn.placement, worn.pick.size,
                     worn.pick.outside ? "out" : "in", colour_text(worn.pick.colour),
                     colour_text(worn.pick.case_colour), generation_part(worn.generation));
}

// ---- building -------------------------------------------------------------

void Making::triangle(std::int32_t material, const Corner& a, const Corner& b, const Corner& c) {
  const auto m = static_cast<std::uint32_t>(material);
  // A run of triangles of one material grows the last part, and a change of material starts a new
  // one. Materials given as 0, 0, 1 make two parts, while 0, 1, 0 makes three.
  if (!mesh.parts.empty() && mesh.parts.back().material == m) {
    mesh.parts.back().count += 3;
  } else {
    mesh.parts.push_back({m, static_cast<std::uint32_t>(mesh.indices.size()), 3, 0, 0});
  }
  for (const Corner* k : {&a, &b, &c}) {
    // The index is the count of vertices so far, so it has to be read before this corner's
    // position is appended.
    mesh.indices.push_back(static_cast<std::uint32_t>(mesh.positions.size() / 3));
    mesh.positions.insert(mesh.positions.end(), k->position.begin(), k->position.end());
    mesh.normals.insert(mesh.normals.end(), k->normal.begin(), k->normal.end());
    mesh.places.push_back(k->u);
    mesh.places.push_back(k->v);
    mesh.colours.insert(mesh.colours.end(), k->colour.begin(), k->colour.end());
    mesh.bones.push_back(k->bone);
  }
}

namespace {

// Answers the smallest x, y, z and then the largest, or six zeros when there is not one whole
// point.
std::vector<float> bounds_of(const std::vector<float>& positions) {
  if (positions.size() < 3) return {0, 0, 0, 0, 0, 0};
  std::vector<float> b{positions[0], positions[1], positions[2], positions[0], positions[1], positions[2]};
  for (std::size_t i = 0; i + 2 < positions.size(); i += 3) {
    for (std::size_t a = 0; a < 3; ++a) {
      b[a] = std::min(b[a], positions[i + a]);
      b[3 + a] = std::max(b[3 + a], positions[i + a]);
    }
  }
  return b;
}

std::array<float, 3> unit(std::array<float, 3> v) {
  const float l2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  // Written as a negation so that a NaN length is caught along with zero. Such a vector is handed
  // back unscaled instead of being divided by it.
  if (!(l2 > 0)) return v;
  const float l = std::sqrt(l2);
  return {v[0] / l, v[1] / l, v[2] / l};
}

using M3 = std::array<std::array<float, 3>, 3>;

// For column vectors the right-hand matrix acts first, which is what the order of the turns in
// fit_of depends on.
M3 mul(const M3& a, const M3& b) {
  M3 out{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 3; ++k) out[r][c] += a[r][k] * b[k][c];
  return out;
}

std::array<float, 3> times(const M3& m, std::array<float, 3> v) {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

}  // namespace

// Uses the Making up: the bounds are taken from the finished positions, then the mesh is moved
// out.
engine::assets::Mesh Making::finish() && {
  mesh.bounds = bounds_of(mesh.positions);
  return std::move(mesh);
}

// Poses the model's bones once and answers twelve floats for each bone, in the bone list's order:
// nine of turn, then three of move.
std::vector<Rest> rest(const records::anims::Anim& anim) {
  anim::bones::Bones bones;
  anim::playback::init_bones(anim, bones);
  anim::playback::PoseSource source;
  source.anim = std::make_shared<const records::anims::Anim>(anim);
  anim::playback::set_pose(source, bones, 0, 0, 0);
  std::vector<Rest> out;
  out.reserve(bones.list.size());
  for (std::size_t i = 0; i < bones.list.size(); ++i) {
    bones.refresh(i);
    const auto& b = bones.list[i];
    // In the frame's units, as the hand-over places the bone.
    const engine::scene::Transform t = frame::units::placement(b.world_rotation, b.world_translation);
    Rest r{};
    std::copy(t.turn.begin(), t.turn.end(), r.begin());
    std::copy(t.move.begin(), t.move.end(), r.begin() + 9);
    out.push_back(r);
  }
  return out;
}

// Goes from the design's axes to the bone's: x and y change sign, the lengths are divided by 100,
// then l and t apply. Two sign changes are a half turn about z and no mirroring, so the triangles
// keep their winding.
std::array<float, 3> Fit::point(float x, float y, float z) const {
  const auto p = times(l, {-x / 100, -y / 100, z / 100});
  return {p[0] + t[0], p[1] + t[1], p[2] + t[2]};
}

// Leaves out t, since a direction does not move. l is a turn times one scale for all axes, so it
// can be used on normals as it is, and unit takes the scale out again.
std::array<float, 3> Fit::normal(float x, float y, float z) const {
  return unit(times(l, {-x / 100, -y / 100, z / 100}));
}

// Builds the map from a design's vertices to its bone. The pick's size in percent multiplies the
// placement's own size, and both go into l.
Fit fit_of(const design::Placement& placement, std::uint16_t size) {
  constexpr float DEGREE = 0.017453292f;
  const float tx = placement.turn[0] * DEGREE, ty = placement.turn[1] * DEGREE, tz = placement.turn[2] * DEGREE;
  const M3 rx{{{1, 0, 0}, {0, std::cos(tx), -std::sin(tx)}, {0, std::sin(tx), std::cos(tx)}}};
  const M3 ry{{{std::cos(ty), 0, std::sin(ty)}, {0, 1, 0}, {-std::sin(ty), 0, std::cos(ty)}}};
  const M3 rz{{{std::cos(tz), -std::sin(tz), 0}, {std::sin(tz), std::cos(tz), 0}, {0, 0, 1}}};
  const M3 f{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
  // The turn about z acts first, then x, then y, all in the design's axes. Fit::point has already
  // flipped x and y, so the right-hand f undoes that flip before the turns and the left-hand one
  // puts it back after them.
  const M3 turned = mul(f, mul(mul(mul(ry, rx), rz), f));
  const float k = static_cast<float>(size) / 100;
  const float s = placement.size;
  Fit fit;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) fit.l[r][c] = k * s * turned[r][c];
  const auto held = times(turned, {-placement.hold[0] / 100, -placement.hold[1] / 100, placement.hold[2] / 100});
  const std::array<float, 3> at{-placement.at[0] / 100, -placement.at[1] / 100, placement.at[2] / 100};
  // Keeps the hold point in place at any picked size. It lands at k·s·held + at + (1 - k)·s·held,
  // which is s·held + at whatever k is. At 150 percent that is 1.5 parts less 0.5, and at 100 the
  // correction is zero.
  for (int a = 0; a < 3; ++a) fit.t[a] = at[a] + (1 - k) * s * held[a];
  return fit;
}

namespace {

// This and in_case cannot both hold: a pocket with a holder goes one way, one without it the
// other. A placement without a pocket, or a pick worn outside, is neither. When either is true the
// placement's pocket is set and may be dereferenced.
bool in_trousers(const Worn& w) {
  const auto& p = w.design.placements[w.placement];
  return p.pocket && !w.pick.outside && p.holder;
}
bool in_case(const Worn& w) {
  const auto& p = w.design.placements[w.placement];
  return p.pocket && !w.pick.outside && !p.holder;
}

std::vector<kit::Pt> points_of(const design::Design& d) {
  std::vector<kit::Pt> out;
  out.reserve(d.vertices.size());
  for (const auto& v : d.vertices) out.push_back({v.x, v.y, v.z});
  return out;
}

// Builds one worn design: its picture, its mesh with its case, its seats.
Made build(OnCorve& o, engine::loads::Loads& loads, const Worn& w, const std::vector<BodyPart>& parts,
           const std::vector<Rest>& rest_pose) {
  const design::Placement& placement = w.design.placements[w.placement];
  const Fit fit = fit_of(placement, w.pick.size);
  const std::string worn_tag = tag(w);

  // The name leaves out placement and size, as the picture depends on neither. The mesh further
  // down goes by the full tag.
  const std::string picture_name = "pictures3d/made-on-corve-" + name_part(w.design.name) + "-" +
                                   colour_text(w.pick.colour) + generation_part(w.generation);
  engine::assets::Picture picture;
  picture.width = w.design.width;
  picture.height = w.design.height;
  picture.layers = 1;
  const auto pixels = item_pixels(w.design.pixels, w.pick.colour);
  picture.texels.reserve(pixels.size() * 4);
  for (const auto& p : pixels) picture.texels.insert(picture.texels.end(), p.begin(), p.end());
  loads.hand_made(picture_name, picture);

  // A copy, because the push back below must not alter the design, which the seats are still
  // given.
  std::vector<MeshVertex> vertices = w.design.vertices;
  if (in_trousers(w)) {
    // Pushed back so nothing below the pocket stands out past what a seat covers.
    if (const auto b = kit::body_bounds(points_of(w.design), *placement.pocket)) {
      // Brings the greatest z of the bounds down to 2.1: a design reaching 2.5 moves back by 0.4
      // as a whole, and one reaching 2.1 or less stays where it is.
      const float d = std::max(b->max.z - 0.3f - 1.8f, 0.0f);
      for (auto& v : vertices) v.z -= d;
    }
  }
  Making making;
  // Takes index 0, and the case's material, pushed later, takes index 1. The calls of both name
  // the materials by these numbers, so the order of the pushes matters.
  making.mesh.materials.push_back({picture_name, 0, 0, false, true, 0, false});
  // All corners go to the placement's one bone, so the item moves rigidly with it and does not
  // bend.
  const auto corner = [&](const MeshVertex& v, float u, float vv) {
    Making::Corner c;
    c.u = u;
    c.v = vv;
    c.position = fit.point(v.x, v.y, v.z);
    c.normal = fit.normal(v.nx, v.ny, v.nz);
    c.bone = placement.bone;
    return c;
  };
  // Lays each triangle twice with opposite winding, so that it shows from either side where back
  // faces are culled. The two copies share their normals.
  const auto both = [&](std::int32_t material, const Making::Corner& a, const Making::Corner& b,
                        const Making::Corner& c) {
    making.triangle(material, a, b, c);
    making.triangle(material, a, c, b);
  };
  const float width = static_cast<float>(w.design.width), height = static_cast<float>(w.design.height);
  // The vertices are a plain list of triangles, and one or two left over at the end are dropped.
  // Their u and v are scaled to texels: 0.5 on a picture 128 wide becomes 64.
  for (std::size_t i = 0; i + 2 < vertices.size(); i += 3) {
    const auto a = corner(vertices[i], vertices[i].u * width, vertices[i].v * height);
    const auto b = corner(vertices[i + 1], vertices[i + 1].u * width, vertices[i + 1].v * height);
    const auto c = corner(vertices[i + 2], vertices[i + 2].u * width, vertices[i + 2].v * height);
    both(0, a, b, c);
  }
  if (in_case(w) && o.body_picture) {
    const auto shape = kit::case_shape(points_of(w.design), *placement.pocket);
    const CasePicture cp = case_picture(loads, w.pick.case_colour, o.body_picture->first, *o.body_picture->second, shape);
    making.mesh.materials.push_back({cp.name, static_cast<std::uint32_t>(cp.layer), 0, false, true, 0, false});
    // The case's v is moved up by the height of the layers before its own. On layer 2 with layers
    // 256 high, that takes 512 off each v.
    const float shift = static_cast<float>(cp.layer) * cp.layer_height;
    for (std::size_t i = 0; i + 2 < shape.size(); i += 3) {
      const auto a = corner(shape[i], shape[i].u, shape[i].v - shift);
      const auto b = corner(shape[i + 1], shape[i + 1].u, shape[i + 1].v - shift);
      const auto c = corner(shape[i + 2], shape[i + 2].u, shape[i + 2].v - shift);
      both(1, a, b, c);
    }
  }
  engine::assets::Mesh mesh = std::move(making).finish();
  const std::string mesh_name = "meshes/made-on-corve-" + worn_tag;
  loads.hand_made(mesh_name, mesh);
  Made made{engine::scene::MeshName(mesh_name), placement.bone, {}};
  if (in_trousers(w)) made.seats = seat(loads, w, fit, parts, rest_pose, worn_tag, *placement.pocket);
  return made;
}

// Steps 2 to 4: the player's model, the body parts and picture, and every
// worn design not yet built. Stops quietly while anything is not in yet.
void build_worn(world::World& world, engine::loads::Loads& loads) {
  OnCorve& o = world.chars.on_corve;
  auto& worn = *o.worn;
  if (std::all_of(worn.begin(), worn.end(), [](const Worn& w) { return w.made.has_value(); })) return;
  const models::KindModel* model = models::model_of(world.chars.models, 1);
  if (!model || !model->model || !model->anim) return;
  const auto& skeleton = model->skeleton;
  // Held to the slots really there, so that a larger stated count does not read past the list.
  const std::size_t count = std::min<std::size_t>(skeleton.count, skeleton.slots.size());
  const auto on_bone = [&](std::size_t number, std::uint16_t bone) {
    for (std::size_t i = 0; i < count; ++i) {
      if (static_cast<std::size_t>(skeleton.slots[i].part) == number && skeleton.slots[i].bone == bone) return true;
    }
    return false;
  };
  // Collects the body parts on the bones the designs use. The reads stay in OnCorve between calls,
  // so a part already listed is not added again and keeps its progress. A negative part number
  // marks a slot to pass over.
  for (const Worn& w : worn) {
    const std::uint16_t bone = w.design.placements[w.placement].bone;
    for (std::size_t i = 0; i < count; ++i) {
      if (skeleton.slots[i].bone != bone || skeleton.slots[i].part < 0) continue;
      const auto number = static_cast<std::size_t>(skeleton.slots[i].part);
      const bool known = std::any_of(o.body_part_reads.begin(), o.body_part_reads.end(),
                                     [&](const auto& r) { return r.first == number; });
      if (!known) o.body_part_reads.emplace_back(number, on_back::Read<engine::assets::Mesh>{});
    }
  }
  std::vector<BodyPart> meshes;
  bool all_in = true;
  for (auto& [number, read] : o.body_part_reads) {
    auto mesh = read.get(loads, fmt::format("meshes/{}.{}", model->name, number));
    if (!mesh) {
      // The loop goes on instead of returning, so that the remaining parts are asked for in the
      // same call and do not wait for one another.
      all_in = false;
      continue;
    }
    meshes.push_back({number, std::move(mesh)});
  }
  if (!all_in) return;
  // The picture is that of the first material found among the parts, and once in it is kept for
  // later calls. It must be set before build, which leaves the case out without it.
  if (!o.body_picture) {
    const auto with = std::find_if(meshes.begin(), meshes.end(), [](const BodyPart& p) { return !p.mesh->materials.empty(); });
    if (with == meshes.end()) return;
    const std::string name = with->mesh->materials[0].picture;
    auto picture = o.body_picture_read.get(loads, name);
    if (!picture) return;
    o.body_picture.emplace(name, std::move(picture));
  }
  const std::vector<Rest> rest_pose = rest(*model->anim);
  for (Worn& w : worn) {
    if (w.made) continue;
    const std::uint16_t bone = w.design.placements[w.placement].bone;
    // The seats get just the parts that share this design's bone, although the meshes were
    // gathered for all the worn designs together.
    std::vector<BodyPart> parts;
    for (const BodyPart& p : meshes) {
      if (on_bone(p.number, bone)) parts.push_back(p);
    }
    w.made = build(o, loads, w, parts, rest_pose);
  }
}

}  // namespace

Wearing wearing(world::World& world, engine::loads::Loads& loads, const engine::settings::Settings& settings) {
  OnCorve& o = world.chars.on_corve;
  // An empty result is kept too, so settings without a usable pick are not read and logged again
  // at each call. Only a reset of worn, as in reload, brings a new reading.
  if (!o.worn) o.worn = picked(settings, o.designs, o.generation);
  if (o.worn->empty()) return {};
  build_worn(world, loads);
  keep_item_view(world, loads);
  const std::uint32_t toggles = world.save.item_toggles;
  bool flashlight = true;
  // The flashlight is hidden only while bit 2 is set and put_away is not zero. With the bit clear
  // it shows, and put_away goes back to zero. The radio needs bit 1 set.
  if ((toggles & 2) == 0) {
    o.put_away = 0;
  } else {
    flashlight = o.put_away == 0;
  }
  const bool radio = (toggles & 1) != 0;
  Wearing out;
  for (const Worn& w : *o.worn) {
    if (!w.made) continue;
    // An item that is neither of the two is never shown.
    if (!(w.item == FLASHLIGHT ? flashlight : w.item == RADIO && radio)) continue;
    // The toggles alone are not enough: the item must also be in one of the save's slots.
    const bool held = std::any_of(world.save.items.begin(), world.save.items.end(),
                                  [&](const auto& slot) { return slot.item == w.item; });
    if (!held) continue;
    out.extra.emplace_back(w.made->item, w.made->bone);
    // The seats go along with their item, so the body's meshes are swapped only while the item
    // itself is drawn.
    out.swaps.insert(out.swaps.end(), w.made->seats.begin(), w.made->seats.end());
  }
  return out;
}

// Raising the generation and clearing the picks belong together: the next wearing call picks anew
// and stamps the new generation on each Worn, whose unset made then leads to a fresh build. The
// body's part reads and picture are kept, as they do not come from the designs.
void reload(OnCorve& on_corve, std::vector<design::DesignFiles> designs) {
  on_corve.designs = std::move(designs);
  ++on_corve.generation;
  on_corve.worn.reset();
  on_corve.item_view = Undecided{};
  on_corve.lying_base.reset();
  for (Lying& l : on_corve.lying) l.replacement = Undecided{};
  engine::log::line("on corve", "the designs saved again: {} read, worn from his next draw", on_corve.designs.size());
}

}  // namespace game::chars::on_corve
