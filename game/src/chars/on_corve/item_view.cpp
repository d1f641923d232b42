/*
 * Makes the meshes that show a flashlight together with its case, one for the item view and one
 * for each listed lying object. decide_item_view fits the case around the game's model and keeps
 * the result in lying_base; make_lying then scales copies of it to each object's own size.
 * Progress sits in OnCorve: while something is still missing the state stays Undecided and the
 * next keep_item_view tries again, and a mesh name or DecidedNone ends the work. lying_mesh fills
 * the list that make_lying works through.
 */
#include "game/src/chars/on_corve/item_view.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/src/loads.hpp"
#include "engine/core/src/log.hpp"
#include "game/src/chars/on_corve/kit.hpp"
#include "game/src/items/view.hpp"
#include "game/src/world.hpp"

namespace game::chars::on_corve {

namespace {

// The flashlight worn in a case, first in the worn list.
const Worn* cased_flashlight(const OnCorve& o) {
  if (!o.worn) return nullptr;
  for (const Worn& w : *o.worn) {
    const auto& p = w.design.placements[w.placement];
    // A match guarantees that the placement's pocket is set, which decide_item_view relies on when
    // it dereferences it.
    if (w.item == FLASHLIGHT && p.pocket && !w.pick.outside && !p.holder) return &w;
  }
  return nullptr;
}

// Gives the three minima and then the three maxima. Fewer than three floats give all zeros, and an
// incomplete last triple is ignored.
std::array<float, 6> bounds_of(const std::vector<float>& positions) {
  if (positions.size() < 3) return {};
  std::array<float, 6> b{positions[0], positions[1], positions[2], positions[0], positions[1], positions[2]};
  for (std::size_t i = 0; i + 2 < positions.size(); i += 3) {
    for (std::size_t a = 0; a < 3; ++a) {
      b[a] = std::min(b[a], positions[i + a]);
      b[3 + a] = std::max(b[3 + a], positions[i + a]);
    }
  }
  return b;
}

// Pads a copied mesh's per-corner lists to its corner count, so corners
// appended after them line up.
void pad_corners(engine::assets::Mesh& mesh) {
  const std::size_t n = mesh.corner_count();
  mesh.positions.resize(n * 3);
  mesh.normals.resize(n * 3, 0);
  mesh.places.resize(n * 2, 0);
  mesh.colours.resize(n * 4, 128);
  mesh.bones.resize(n, 0);
}

// The item view of the cased flashlight: the game's model with the case
// fitted around it, when the design has the model's proportions.
void decide_item_view(world::World& world, engine::loads::Loads& loads) {
  OnCorve& o = world.chars.on_corve;
  const std::string model(items::view::model_of_file(world.data->files, FLASHLIGHT_MODEL_FILE).text());
  const Worn* worn = cased_flashlight(o);
  if (!worn) {
    o.item_view = DecidedNone{};
    return;
  }
  // Returning without setting item_view leaves it Undecided, so the next draw tries again; the
  // same goes for the model read below.
  if (!o.body_picture) return;
  const auto base = o.item_model_read.get(loads, model);
  if (!base) return;
  const design::Design& d = worn->design;
  const auto design_bounds = [&] {
    std::array<float, 6> b{};
    if (d.vertices.empty()) return b;
    b = {d.vertices[0].x, d.vertices[0].y, d.vertices[0].z, d.vertices[0].x, d.vertices[0].y, d.vertices[0].z};
    for (const auto& v : d.vertices) {
      b[0] = std::min(b[0], v.x), b[1] = std::min(b[1], v.y), b[2] = std::min(b[2], v.z);
      b[3] = std::max(b[3], v.x), b[4] = std::max(b[4], v.y), b[5] = std::max(b[5], v.z);
    }
    return b;
  }();
  const auto g = bounds_of(base->positions);
  const float dx = design_bounds[3] - design_bounds[0], dy = design_bounds[4] - design_bounds[1],
              dz = design_bounds[5] - design_bounds[2];
  const float gx = g[3] - g[0], gy = g[4] - g[1], gz = g[5] - g[2];
  // The model lies along another axis: design y runs along model z, and design z along model y,
  // hence the crossed pairs.
  const float rx = dx / gx, ry = dy / gz, rz = dz / gy;
  // The three ratios must agree within one percent. A 4 by 20 by 4 design against a model of 40,
  // 40 and 200 in x, y and z gives 0.1 each and fits; a width of 4.1 gives 0.1025, which is 2.5
  // percent off. Testing ry against itself still rejects zero, infinite and NaN, so an empty
  // design ends here.
  const auto fits = [&](float ratio) { return std::isfinite(ratio) && std::fabs(ratio / ry - 1) < 0.01f; };
  if (!fits(rx) || !fits(ry) || !fits(rz)) {
    engine::log::line("on corve", "{}: not the game's flashlight model: the item view shows the game's own", d.name);
    o.item_view = DecidedNone{};
    return;
  }
  const design::Placement& placement = d.placements[worn->placement];
  std::vector<kit::Pt> points;
  points.reserve(d.vertices.size());
  for (const auto& v : d.vertices) points.push_back({v.x, v.y, v.z});
  std::vector<MeshVertex> shape = kit::case_shape(points, *placement.pocket);
  if (!shape.empty()) {
    // The back face closes the case where it lay against the body.
    float lx = shape[0].x, hx = shape[0].x, ly = shape[0].y, hy = shape[0].y, lz = shape[0].z;
    for (const auto& v : shape) {
      lx = std::min(lx, v.x), hx = std::max(hx, v.x), ly = std::min(ly, v.y), hy = std::max(hy, v.y);
      lz = std::min(lz, v.z);
    }
    // These places are the SIDE rectangle pulled in by half a texel. The corner at the greatest x
    // takes the left edge of the picture, since x runs the other way when seen from behind.
    const MeshVertex c0{72.5f, 1763.5f, hx, ly, lz, 0, 0, -1}, c1{77.5f, 1763.5f, lx, ly, lz, 0, 0, -1},
        c2{77.5f, 1757.5f, lx, hy, lz, 0, 0, -1}, c3{72.5f, 1757.5f, hx, hy, lz, 0, 0, -1};
    shape.insert(shape.end(), {c0, c1, c2, c0, c2, c3});
  }
  const CasePicture cp = case_picture(loads, worn->pick.case_colour, o.body_picture->first, *o.body_picture->second,
                                      shape);
  Making making;
  making.mesh = *base;
  // Must come before any triangle is added, or the case's normals, places, colours and bones would
  // be stored against the wrong corners.
  pad_corners(making.mesh);
  engine::assets::Material material{cp.name, static_cast<std::uint32_t>(cp.layer), 0, false, true, 0, false};
  if (!base->materials.empty()) {
    const auto& first = base->materials[0];
    material.ordered_at = first.ordered_at;
    material.dither = first.dither;
    material.flat = first.flat;
    material.blend = first.blend;
  }
  // Taken before the push, so it is the index the new material gets.
  const auto index = static_cast<std::int32_t>(making.mesh.materials.size());
  making.mesh.materials.push_back(material);
  const float r = ry;
  // The shape's v counts texels down through all layers, while a material names a single layer.
  // With a layer height of 512, v 1765.5 lies in layer 3 and becomes 229.5.
  const float shift = static_cast<float>(cp.layer) * cp.layer_height;
  const auto corner = [&](const MeshVertex& v) {
    Making::Corner c;
    // A quarter turn about x plus a scale: the design's depth runs down from the model's greatest
    // y, and its height runs up from the least z. With r at 0.1, a case side 0.25 outside the
    // design lands 2.5 units outside the model.
    c.position = {g[0] + (v.x - design_bounds[0]) / r, g[4] - (v.z - design_bounds[2]) / r,
                  g[2] + (v.y - design_bounds[1]) / r};
    c.normal = {v.nx, -v.nz, v.ny};
    c.u = v.u;
    c.v = v.v - shift;
    c.bone = 0;
    return c;
  };
  for (std::size_t i = 0; i + 2 < shape.size(); i += 3) {
    const auto a = corner(shape[i]), b = corner(shape[i + 1]), c = corner(shape[i + 2]);
    // Each triangle goes in with both windings, so the case shows from either side.
    making.triangle(index, a, b, c);
    making.triangle(index, a, c, b);
  }
  engine::assets::Mesh mesh = std::move(making).finish();
  const std::string name = "meshes/made-on-corve-item-" + tag(*worn);
  loads.hand_made(name, mesh);
  // The bounds are read here because the next lines move the mesh away.
  const auto bounds = bounds_of(mesh.positions);
  o.item_view = engine::scene::MeshName(name);
  o.lying_base = LyingBase{std::make_shared<const engine::assets::Mesh>(std::move(mesh)), bounds};
}

void make_lying(world::World& world, engine::loads::Loads& loads) {
  OnCorve& o = world.chars.on_corve;
  // Without a base there are two cases: a settled DecidedNone is passed on to every lying object,
  // which stops the retries, and anything else leaves them waiting.
  if (!o.lying_base) {
    if (std::holds_alternative<DecidedNone>(o.item_view)) {
      for (Lying& l : o.lying) l.replacement = DecidedNone{};
    }
    return;
  }
  const auto& b = o.lying_base->bounds;
  const float bcx = (b[0] + b[3]) / 2, bcz = (b[2] + b[5]) / 2, bmy = b[4];
  // The floor keeps the scale below from dividing by zero when the base has no length.
  const float bz = std::max(b[5] - b[2], 0.000001f);
  for (Lying& l : o.lying) {
    if (!std::holds_alternative<Undecided>(l.replacement)) continue;
    const auto own = l.read.get(loads, l.mesh.text());
    if (!own) continue;
    const auto ob = bounds_of(own->positions);
    const float cx = (ob[0] + ob[3]) / 2, cz = (ob[2] + ob[5]) / 2, my = ob[4];
    // The lengths along z set one scale for all axes. An own mesh 30 long against a base of 200
    // gives 0.15, so a point 10 units from the base's centre lands 1.5 from the object's.
    const float k = (ob[5] - ob[2]) / bz;
    engine::assets::Mesh copy = *o.lying_base->mesh;
    for (std::size_t i = 0; i + 2 < copy.positions.size(); i += 3) {
      copy.positions[i] = cx + (copy.positions[i] - bcx) * k;
      // In y the greatest values are matched rather than the centres, so that side of the object
      // stays where it was.
      copy.positions[i + 1] = my + (copy.positions[i + 1] - bmy) * k;
      copy.positions[i + 2] = cz + (copy.positions[i + 2] - bcz) * k;
    }
    // The copy still carries the base's bounds, which no longer hold after the scaling.
    const auto nb = bounds_of(copy.positions);
    copy.bounds.assign(nb.begin(), nb.end());
    std::string_view object = l.mesh.text();
    while (object.starts_with("meshes/")) object.remove_prefix(7);
    const std::string name = "meshes/made-on-corve-lying-" + std::string(object) + generation_part(o.generation);
    loads.hand_made(name, copy);
    l.replacement = engine::scene::MeshName(name);
  }
}

}  // namespace

// The item view is decided first because make_lying needs its outcome; when that succeeds, the
// lying objects can be made in the same call.
void keep_item_view(world::World& world, engine::loads::Loads& loads) {
  OnCorve& o = world.chars.on_corve;
  if (std::holds_alternative<Undecided>(o.item_view)) decide_item_view(world, loads);
  const bool undecided = std::any_of(o.lying.begin(), o.lying.end(), [](const Lying& l) {
    return std::holds_alternative<Undecided>(l.replacement);
  });
  if (undecided) make_lying(world, loads);
}

bool flashlight_in_case(const world::World& world) { return cased_flashlight(world.chars.on_corve) != nullptr; }

// Changes the list while answering: an unknown mesh is added once as Undecided, and the search
// finds that entry from then on. An undecided or declined entry gives back the mesh passed in.
engine::scene::MeshName lying_mesh(world::World& world, engine::scene::MeshName mesh) {
  auto& lying = world.chars.on_corve.lying;
  for (const Lying& l : lying) {
    if (!(l.mesh == mesh)) continue;
    if (const auto* name = std::get_if<engine::scene::MeshName>(&l.replacement)) return *name;
    return mesh;
  }
  lying.push_back(Lying{mesh, {}, Undecided{}});
  return mesh;
}

}  // namespace game::chars::on_corve
