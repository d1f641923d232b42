/*
 * Prepares and records the work a frame's look needs beyond the plain drawing: surface grounding,
 * the look's buffers and bind groups, the light's depth pictures, and the traced reference
 * picture. Most of the state lives in the renderer's `looks_gpu` and in the scratch lists of draws
 * and records. The upload has to run before the depth passes and the reference steps, because it
 * makes the bind groups they set and returns the value the depth passes take. The reference steps
 * split the frame into two submissions, since their tracing reads pictures drawn earlier in the
 * same frame.
 */
#include "engine/gpu/src/renderer/looks_frame.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "engine/gpu/src/renderer.hpp"
#include "engine/gpu/src/renderer/frame.hpp"
#include "engine/gpu/src/renderer/in_plane.hpp"
#include "engine/gpu/src/device.hpp"
#include "engine/gpu/src/renderer/passes.hpp"
#include "engine/gpu/src/renderer/states.hpp"

namespace gpu::renderer {

using namespace gpu_backend;
using gpu::looks::BeamRows;
using gpu::looks::System;
using gpu::looks::Vec3;

namespace {

// The span views `n` itself without a copy, so `n` must outlive its use.
std::span<const std::byte> numbers_bytes(const gpu::looks::Numbers& n) {
  return std::as_bytes(std::span<const gpu::looks::Numbers>(&n, 1));
}

// A record's word at `offset`.
std::uint32_t record_word(const Scratch& scratch, std::uint32_t record, std::size_t offset) {
  // A word past the end of the records reads as 0. memcpy is used because the records are plain
  // bytes, not words.
  std::uint32_t w = 0;
  const std::size_t at = record * RECORD + offset;
  if (at + 4 <= scratch.records.size()) std::memcpy(&w, scratch.records.data() + at, 4);
  return w;
}

// The eight corners of the command's part box placed in the world; none
// when the part may not be culled (bent by bones, placed on a bone, no box).
std::optional<std::array<Vec3, 8>> placed_box(const Scratch& scratch, const Cmd& cmd, const resources::GpuMesh& mesh) {
  if (mesh.bent || record_word(scratch, cmd.record, record_at::BONES + 12) == 1) return std::nullopt;
  // The part is found by its first index, and a part without an entry in `part_bounds` counts as
  // having no box.
  std::optional<std::array<float, 6>> box;
  for (std::size_t i = 0; i < mesh.parts.size(); ++i)
    if (mesh.parts[i].first == cmd.first && i < mesh.part_bounds.size()) box = mesh.part_bounds[i];
  if (!box) return std::nullopt;
  // A record begins with its placement: three rows of four floats, the turn in the first three
  // columns and the move in the fourth.
  std::array<std::array<float, 4>, 3> rows{};
  const std::size_t at = cmd.record * RECORD;
  if (at + RECORD > scratch.records.size()) return std::nullopt;
  std::memcpy(rows.data(), scratch.records.data() + at, sizeof rows);
  std::array<Vec3, 8> out{};
  // The three low bits of k choose the low or high edge on x, y and z. For k = 5, binary 101, the
  // corner is high x, low y, high z, which are box entries 3, 1 and 5.
  for (std::uint32_t k = 0; k < 8; ++k) {
    const std::array<float, 3> p{(*box)[(k & 1) ? 3 : 0], (*box)[(k & 2) ? 4 : 1], (*box)[(k & 4) ? 5 : 2]};
    for (std::size_t r = 0; r < 3; ++r) out[k][r] = rows[r][0] * p[0] + rows[r][1] * p[1] + rows[r][2] * p[2] + rows[r][3];
  }
  return out;
}

// Whether the command casts into a picture: its look record casts, and it is
// not the fog's second write.
bool casts(const Scratch& scratch, const Cmd& cmd) {
  // Looks are indexed by record, so a draw whose record has no look entry casts nothing.
  if (cmd.record >= scratch.looks.size()) return false;
  return (scratch.looks[cmd.record][1] & gpu::looks::CASTS) != 0 &&
         record_word(scratch, cmd.record, record_at::TEXELS + 4) != 6;
}

bool same(const void* a, const void* b) { return a == b; }

}  // namespace

// Returns the characters' spheres as rows of four floats, nearest character first. Each character
// gives two head rows, then one row per bone that has a box: the sphere's centre and its radius.
// The first head row holds the bound sphere's centre and minus the bone count, the second the
// bound's radius. A character with three such bones therefore takes five rows, the first ending in
// -3.
std::vector<std::array<float, 4>> occluder_rows(
    const engine::scene::Frame& frame,
    const std::function<std::optional<std::array<float, 6>>(const engine::scene::Name&)>& box_of) {
  using Row = std::array<float, 4>;
  struct Character {
    std::vector<Row> rows;
    float key = 0;
  };
  std::vector<Character> characters;
  for (const auto& character : frame.characters) {
    // Each bone's parts' boxes joined in its own space.
    std::vector<std::optional<std::array<float, 6>>> boxes(character.bones.size());
    for (const auto& part : character.parts) {
      // Parts naming a bone the character lacks, or a mesh without a known box, are passed over; a
      // bone that gets no box gives no sphere.
      if (part.bone >= character.bones.size()) continue;
      const auto box = box_of(part.mesh);
      if (!box) continue;
      auto& joined = boxes[part.bone];
      if (!joined) {
        joined = *box;
      } else {
        for (std::size_t i = 0; i < 3; ++i) {
          (*joined)[i] = std::min((*joined)[i], (*box)[i]);
          (*joined)[i + 3] = std::max((*joined)[i + 3], (*box)[i + 3]);
        }
      }
    }
    std::vector<Row> bones;
    for (std::size_t b = 0; b < boxes.size(); ++b) {
      if (!boxes[b]) continue;
      const auto& box = *boxes[b];
      const auto& t = character.bones[b];
      const Vec3 mid{(box[0] + box[3]) * 0.5f, (box[1] + box[4]) * 0.5f, (box[2] + box[5]) * 0.5f};
      Row row{};
      float scale = 0;
      for (std::size_t r = 0; r < 3; ++r) {
        row[r] = t.turn[r * 3] * mid[0] + t.turn[r * 3 + 1] * mid[1] + t.turn[r * 3 + 2] * mid[2] + t.move[r];
        // The turn is stored row by row, so entries r, r + 3 and r + 6 form a column, whose length
        // is the stretch along that axis of the bone. The greatest stretch is kept so that uneven
        // scaling does not make the sphere too small.
        const float column =
            std::sqrt(t.turn[r] * t.turn[r] + t.turn[r + 3] * t.turn[r + 3] + t.turn[r + 6] * t.turn[r + 6]);
        scale = std::max(scale, column);
      }
      const float dx = box[3] - box[0], dy = box[4] - box[1], dz = box[5] - box[2];
      // Half the box's diagonal times the stretch. A box of 2 by 2 by 1 has a diagonal of 3, so
      // with a stretch of 2 the radius is 3.
      row[3] = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz) * scale;
      bones.push_back(row);
    }
    // With no spheres there is nothing to bound, and bones[0] below would not exist.
    if (bones.empty()) continue;
    // The bound sphere: around the middle of the bone spheres' box.
    std::array<float, 6> all{bones[0][0], bones[0][1], bones[0][2], bones[0][0], bones[0][1], bones[0][2]};
    for (const Row& b : bones)
      for (std::size_t i = 0; i < 3; ++i) {
        // Each sphere widens the box by its radius on both sides, not just by its centre.
        all[i] = std::min(all[i], b[i] - b[3]);
        all[i + 3] = std::max(all[i + 3], b[i] + b[3]);
      }
    const Vec3 centre{(all[0] + all[3]) * 0.5f, (all[1] + all[4]) * 0.5f, (all[2] + all[5]) * 0.5f};
    // The bound must reach past the far side of every bone sphere: one whose centre lies 2 away
    // with a radius of 0.5 needs a bound of at least 2.5.
    float bound = 0;
    for (const Row& b : bones) {
      const float dx = b[0] - centre[0], dy = b[1] - centre[1], dz = b[2] - centre[2];
      bound = std::max(bound, std::sqrt(dx * dx + dy * dy + dz * dz) + b[3]);
    }
    Character c;
    // The count is stored negated while a bone's radius is not negative, so the fourth number
    // tells this row from a bone's. The count is at least 1 here.
    c.rows.push_back({centre[0], centre[1], centre[2], -static_cast<float>(bones.size())});
    c.rows.push_back({bound, 0, 0, 0});
    c.rows.insert(c.rows.end(), bones.begin(), bones.end());
    const auto& eye = frame.camera.place;
    const float ex = centre[0] - eye[0], ey = centre[1] - eye[1], ez = centre[2] - eye[2];
    // The squared distance from the camera orders the same as the distance and needs no root.
    c.key = ex * ex + ey * ey + ez * ez;
    characters.push_back(std::move(c));
  }
  // Stable, so characters at equal distances keep the frame's order and the rows do not shuffle
  // between equal frames.
  std::stable_sort(characters.begin(), characters.end(), [](const Character& a, const Character& b) {
    return gpu::looks::total_order(a.key) < gpu::looks::total_order(b.key);
  });
  std::vector<Row> rows;
  // At most the 32 nearest characters are written. The cut falls between characters, so a head
  // row's count always matches the bone rows after it.
  for (std::size_t k = 0; k < characters.size() && k < 32; ++k)
    rows.insert(rows.end(), characters[k].rows.begin(), characters[k].rows.end());
  return rows;
}

// Besides a missing part or a look without grounding, a reference look also skips it, as does a
// frame with a screen but neither rooms nor models.
bool grounding_skipped(bool looks_drawn, bool parts_made, const engine::looks::Look& look,
                       const engine::scene::Frame& frame) {
  if (!looks_drawn || !parts_made || !look.grounding || look.reference) return true;
  return frame.rooms.empty() && frame.models.empty() && frame.screen;
}

// Runs the grounding's steps for the frame and copies out the places of its rooms and models. The
// lists and the mark are cleared before the early return, so a skipped frame does not keep the
// last one's places.
void grounding_steps(Renderer& r, const engine::scene::Frame& frame, const engine::looks::Look* look) {
  Scratch& scratch = r.scratch;
  scratch.room_places.clear();
  scratch.model_places.clear();
  // Set before the skip test: a look can be wanted even when its grounding is not.
  scratch.looks_wanted = look != nullptr && r.looks_gpu.has_value();
  r.frame_state.grounding.reset();
  const bool made = r.looks_gpu && r.looks_gpu->ground;
  if (!look || grounding_skipped(true, made, *look, frame)) return;
  gpu::ground::Ground& ground = *r.looks_gpu->ground;
  ground.answers_waited = r.grounds_waited;
  const gpu::ground::FramePlaces& drawn = ground.frame_steps(r.gpu.device, r.gpu.queue, frame, r.resources);
  scratch.room_places = drawn.rooms;
  scratch.model_places = drawn.models;
  // The mark `repeats` reads: refreshes keep drawing while rooms are out.
  r.frame_state.grounding = std::pair{true, static_cast<std::uint64_t>(r.resources.meshes.size())};
  // True while a room still waits for its turn or has been asked for without being settled.
  r.frame_state.rooms_out =
      !ground.waiting_rooms.empty() ||
      std::any_of(ground.rooms.begin(), ground.rooms.end(),
                  [](const auto& room) { return std::holds_alternative<gpu::ground::RoomAt::Asked>(room.second.is); });
}

// Gives nothing, and writes nothing, when there is no look, the byte is 0, or the pipelines for
// this byte and hdr are not made yet. The result points into `general_looks.made` and at
// `looks_gpu->bind`, so it holds only while both stay in place.
std::optional<LooksDrawn> upload_looks(Renderer& r, Scratch& scratch, const engine::scene::Frame& frame,
                                       const engine::looks::Look* look, std::uint8_t byte, bool hdr,
                                       CommandEncoder& encoder) {
  if (!look || byte == 0 || !r.looks_gpu) return std::nullopt;
  const auto made = r.general_looks.made.find(GeneralKey{byte, hdr});
  if (made == r.general_looks.made.end()) return std::nullopt;
  gpu::looks::LooksGpu& g = *r.looks_gpu;
  const Device& device = r.gpu.device;
  // One record a draw; the buffer keeps at least its first size.
  bool grew = false;
  if (!scratch.looks.empty()) {
    // `Grow` works on its own handle and may end up with another buffer, so the handle is stored
    // back after the write. `grew` then forces new bind groups below.
    Grow draws{g.look_draws, "look draws", BufferUsage::STORAGE | BufferUsage::COPY_DST};
    grew = draws.write(device, r.belt, encoder, std::as_bytes(std::span(scratch.looks)));
    g.look_draws = draws.buffer;
  }
  // The characters that close in the grounding of the surfaces near them.
  const auto occluders = occluder_rows(frame, [&r](const engine::scene::Name& name) {
    std::optional<std::array<float, 6>> box;
    const auto id = r.resources.mesh_id(name.text(), false);
    if (id >= r.resources.meshes.size()) return box;
    const auto& slot = r.resources.meshes[id];
    if (slot.state == resources::Slot<resources::GpuMesh>::State::Ready) box = slot.item->bounds;
    return box;
  });
  // With no occluders the old rows are left in the buffer; the count of 0 passed to the numbers
  // below says that none apply.
  if (!occluders.empty()) {
    Grow rows{g.occluders, "occluders", BufferUsage::STORAGE | BufferUsage::COPY_DST};
    grew |= rows.write(device, r.belt, encoder, std::as_bytes(std::span(occluders)));
    g.occluders = rows.buffer;
  }
  const gpu::looks::Numbers numbers =
      gpu::looks::numbers_of(*look, frame, static_cast<std::uint32_t>(occluders.size()));
  r.belt.write(encoder, device, g.numbers, numbers_bytes(numbers));

  // The reference look's pictures at the frame's size.
  bool made_reference = false;
  // Made on first use and again whenever the targets' width or height changes.
  if (look->reference && r.targets &&
      (!g.reference || g.reference->width != r.targets->width || g.reference->height != r.targets->height)) {
    g.reference = gpu::looks::ReferencePictures::make(device, r.targets->width, r.targets->height);
    made_reference = true;
  }
  // The grounding may replace its atlas or places table when they grow:
  // a group naming the old ones is made again.
  const gpu::ground::Ground* ground = g.ground ? &*g.ground : nullptr;
  const void* atlas = ground ? ground->atlas.view.inner.get() : nullptr;
  const void* places = ground ? ground->places.inner.get() : nullptr;
  // A bind group keeps naming the resources it was made with, so any replaced buffer or picture
  // calls for a new group. The grounding's two are noticed by comparing their handles with those
  // bound last time.
  if (!g.bind || grew || made_reference || !same(atlas, g.bound_atlas) || !same(places, g.bound_places)) {
    const TextureView& atlas_view = ground ? ground->atlas.view : g.no_ground_atlas;
    const Buffer& places_buffer = ground ? ground->places : g.no_ground_places;
    const auto beam = [&](std::size_t i, bool depth) -> const TextureView& {
      if (!g.beam) return depth ? g.no_depth : g.no_ranges;
      return depth ? g.beam->beams[i].depth : g.beam->beams[i].ranges;
    };
    g.bind = device.create_bind_group({"looks",
                                       g.looks_layout,
                                       {{0, BufferBinding{g.numbers}},
                                        {1, BufferBinding{g.look_draws}},
                                        {2, BufferBinding{places_buffer}},
                                        {3, atlas_view},
                                        {4, g.ground_sampler},
                                        {5, g.shadows ? g.shadows->cube : g.no_shadow_map},
                                        {6, g.shadow_compare},
                                        {7, g.shadow_plain},
                                        {8, BufferBinding{g.occluders}},
                                        {9, g.reference ? g.reference->traced : g.no_reference},
                                        {11, beam(0, true)},
                                        {12, beam(0, false)},
                                        {13, beam(1, true)},
                                        {14, beam(1, false)}}});
    // Remembered only after the group is made, so the next frame compares against what is really
    // bound.
    g.bound_atlas = atlas;
    g.bound_places = places;
    // This group shares the numbers and look draws with the one above, so it is remade along with
    // it. Without shadows it stays empty, which makes `shadow_passes` return at once. Its last
    // binding is a 16-byte window on the face records, moved to a face by the offset given when
    // the group is set.
    g.shadow_bind.reset();
    if (g.shadows)
      g.shadow_bind = device.create_bind_group({"shadow",
                                                g.shadow_layout,
                                                {{0, BufferBinding{g.numbers}},
                                                 {1, BufferBinding{g.look_draws}},
                                                 {10, BufferBinding{g.shadows->faces, 0, 16}}}});
  }
  return LooksDrawn{&made->second, &*g.bind, gpu::looks::system_of(byte, frame), byte};
}

// Draws the casting opaque draws into depth pictures as seen from the frame's first light: up to
// two pictures for a beam, or one per cube face otherwise. Needs the groups made by
// `upload_looks`.
void shadow_passes(Renderer& r, CommandEncoder& encoder, const engine::scene::Frame& frame, const Scratch& scratch,
                   const LooksDrawn& drawn) {
  if (drawn.system == System::none || !r.looks_gpu || !r.looks_gpu->shadow_bind || !r.scene_bind) return;
  gpu::looks::LooksGpu& g = *r.looks_gpu;
  // Opens a pass with a cleared depth picture, a square viewport and the shared groups set. The
  // caller must end it before recording anything else on the encoder.
  const auto depth_pass = [&](const char* label, const TextureView& view, std::uint32_t side, std::uint32_t slot) {
    RenderPassDescriptor d;
    d.label = label;
    RenderPassDepthStencilAttachment depth;
    depth.view = view;
    depth.depth_load_op = LoadOp::clear;
    depth.depth_store_op = StoreOp::store;
    depth.depth_clear_value = 0;
    d.depth_stencil_attachment = depth;
    // The first pre-pass begins the scene's timed span.
    if (r.timer && r.frame_state.span_from.empty()) {
      d.timestamp_writes = r.timer->begins(gpu::timing::Pass::scene);
      // The label is kept only if the timer gave timestamps; otherwise the next pass here tries
      // again.
      if (d.timestamp_writes) r.frame_state.span_from = label;
    }
    RenderPass pass = encoder.begin_render_pass(d);
    pass.set_viewport(0, 0, static_cast<float>(side), static_cast<float>(side), 0, 1);
    pass.set_bind_group(0, *r.scene_bind);
    // Slot 0 reads the first face record, slot 1 the one FACE_RECORD bytes further on, and so on.
    const std::array<std::uint32_t, 1> offset{slot * static_cast<std::uint32_t>(gpu::looks::FACE_RECORD)};
    pass.set_bind_group(3, *g.shadow_bind, offset);
    return pass;
  };
  if (drawn.system == System::beam) {
    if (!g.beam) return;
    const engine::scene::Light& light = frame.lights[0];
    const std::array<BeamRows, 2> rows = gpu::looks::beam_rows(light, r.looks.at(frame.place_name.text()).corve_back);
    const float far = gpu::looks::beam_far(frame);
    for (std::uint32_t i = 0; i < 2; ++i) {
      // Written as a negated test so that a NaN is skipped along with zero and negative values. A
      // skipped beam's pictures are not touched.
      if (!(rows[i].eye[3] > 0.0f)) continue;
      RenderPass pass = depth_pass("beam", g.beam->beams[i].depth, gpu::looks::BEAM_SIDE, i);
      draw_chosen(r, pass, scratch.opaque, [&](const Cmd& cmd, const resources::GpuMesh& mesh) -> const RenderPipeline* {
        if (!casts(scratch, cmd)) return nullptr;
        const bool bearer = (scratch.looks[cmd.record][1] & gpu::looks::BEARER) != 0;
        // Draws marked BEARER go into the second beam's picture alone and all others into the
        // first's alone, so no draw lands in both.
        if (bearer != (i == 1)) return nullptr;
        // Culling needs a box: a draw without one, such as a bent mesh, is drawn rather than
        // dropped.
        if (const auto box = placed_box(scratch, cmd, mesh); box && gpu::looks::beam_culled(*box, rows[i], far))
          return nullptr;
        return cmd.cuts ? &g.beam->cut : &g.beam->whole;
      });
      pass.end();
      logged(r, "beam");
      // The ranges are worked out from the depth just drawn, so this has to follow the end of the
      // pass.
      g.beam->ranges.record(encoder, g.beam->beams[i]);
      logged(r, "beam blocks");
      logged(r, "beam ranges");
    }
    return;
  }
  if (!g.shadows || frame.lights.empty()) return;
  const Vec3 from = frame.lights[0].place;
  // The face number picks the view drawn into, the record read through the offset and the side
  // culled against, so the three must keep one order.
  for (std::uint32_t face = 0; face < gpu::looks::SHADOW_FACES; ++face) {
    RenderPass pass = depth_pass("shadow", g.shadows->face_views[face], gpu::looks::SHADOW_SIDE, face);
    draw_chosen(r, pass, scratch.opaque, [&](const Cmd& cmd, const resources::GpuMesh& mesh) -> const RenderPipeline* {
      if (!casts(scratch, cmd)) return nullptr;
      if (const auto box = placed_box(scratch, cmd, mesh); box && gpu::looks::face_culled(*box, from, face))
        return nullptr;
      // Draws that may cut texels out need the pipeline that cuts, or their holes would cast as
      // solid.
      return cmd.cuts ? &g.shadows->cut : &g.shadows->whole;
    });
    pass.end();
    logged(r, "shadow");
  }
}

namespace {

// Made on first use and kept. Depth is cleared to 0 and the test is `greater`, so larger depth is
// nearer and the nearest surface wins.
const RenderPipeline& reference_pipeline(Renderer& r) {
  gpu::looks::LooksGpu& g = *r.looks_gpu;
  if (!g.reference_places) {
    RenderPipelineDescriptor d;
    d.layout = g.meshes;
    d.vertex = {g.module, "vs_mesh_looks", {}, {resources::Corner::layout()}};
    d.primitive.unclipped_depth = true;
    DepthStencilState depth;
    depth.format = TextureFormat::depth32float;
    depth.depth_write_enabled = true;
    depth.depth_compare = CompareFunction::greater;
    d.depth_stencil = depth;
    d.fragment = FragmentState{g.module,
                               "fs_ground_places",
                               {},
                               {states::written(TextureFormat::rgba32float), states::written(TextureFormat::rgba16float)}};
    g.reference_places = pipeline(r.gpu.device, "reference places", std::move(d));
  }
  return *g.reference_places;
}

// The frame's rooms' and models' grounding shapes, placed in the world,
// and its characters' posed meshes (which have no lit side).
gpu::ground::Tree frame_tree(Renderer& r, gpu::ground::Ground& ground, const engine::scene::Frame& frame) {
  std::vector<gpu::ground::Triangle> triangles;
  // Runs parallel to the first triangles: entry i is the side of triangle i. Rooms and models must
  // therefore be added before the characters, which add triangles without sides.
  std::vector<float> sides;
  const auto add = [&](const engine::scene::MeshName& name, const engine::scene::Transform& t) {
    const auto shapes = ground.shapes_of(r.resources.mesh_id(name.text(), false), r.resources);
    // A mesh without shapes adds nothing to the trace.
    if (!shapes) return;
    for (const gpu::ground::Placed& p : shapes->placed(placement_of(t), 1.0f)) {
      triangles.push_back(p.corners);
      sides.push_back(p.side);
    }
  };
  for (const auto& room : frame.rooms) add(room.mesh, room.transform);
  for (const auto& model : frame.models) add(model.mesh, model.transform);
  // Each part mesh's record read once a trace.
  std::unordered_map<std::string_view, std::optional<engine::assets::Mesh>> records;
  const auto record_of = [&](const engine::scene::MeshName& name) -> const engine::assets::Mesh* {
    // An empty entry is kept as well, so a mesh that is not ready is looked up once and not again
    // for every part using it.
    auto [it, fresh] = records.try_emplace(name.text());
    if (fresh) {
      const auto id = r.resources.mesh_id(name.text(), false);
      if (id < r.resources.meshes.size() &&
          r.resources.meshes[id].state == resources::Slot<resources::GpuMesh>::State::Ready)
        it->second = r.resources.mesh_record(id);
    }
    // The pointer stays good while more names are added, since growing an unordered_map does not
    // move its elements.
    return it->second ? &*it->second : nullptr;
  };
  for (const auto& character : frame.characters) character_triangles(character, record_of, triangles);
  return gpu::ground::Tree::of_sided(triangles, sides);
}

}  // namespace

// Appends the triangles of the character's parts in its present pose, each corner carried by its
// bone's placement. Parts with an unknown bone or no record are skipped.
void character_triangles(const engine::scene::Character& character,
                         const std::function<const engine::assets::Mesh*(const engine::scene::MeshName&)>& record_of,
                         std::vector<gpu::ground::Triangle>& out) {
  std::vector<gpu::ground::Transform> bones(character.bones.size());
  for (std::size_t b = 0; b < bones.size(); ++b) bones[b] = placement_of(character.bones[b]);
  for (const auto& part : character.parts) {
    if (part.bone >= character.bones.size()) continue;
    const engine::assets::Mesh* mesh = record_of(part.mesh);
    if (!mesh) continue;
    const std::size_t corners = mesh->corner_count();
    // The card's rule: a mesh bent by bones names each corner's bone.
    const bool per_corner = std::any_of(mesh->bones.begin(), mesh->bones.end(), [](std::uint16_t b) { return b != 0; });
    // Indices left over at the end are ignored: seven indices give two triangles.
    for (std::size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
      gpu::ground::Triangle triangle{};
      bool kept = true;
      for (std::size_t k = 0; k < 3 && kept; ++k) {
        const std::uint32_t v = mesh->indices[i + k];
        // Without bone numbers each corner follows the part's own bone. With them it follows its
        // own entry, or bone 0 when the list is too short.
        const std::size_t bone = !per_corner ? part.bone : v < mesh->bones.size() ? mesh->bones[v] : 0;
        // One corner out of range ends the inner loop and drops the whole triangle, so no
        // half-filled triangle gets out.
        kept = v < corners && bone < character.bones.size();
        if (kept) {
          // Positions are packed three floats to a corner: corner 5 starts at float 15.
          const float* p = &mesh->positions[3 * std::size_t{v}];
          triangle[k] = gpu::ground::carried(bones[bone], {p[0], p[1], p[2]});
        }
      }
      if (kept) out.push_back(triangle);
    }
  }
}

// Traces the reference picture band by band into `pictures.traced`, reading the places and
// facings, which must already have been drawn and submitted.
void trace_bands(const Device& device, const Queue& queue, const gpu::ground::Ground& ground,
                 const gpu::ground::Tree& tree, const gpu::looks::ReferencePictures& pictures, float reach) {
  const gpu::ground::Tree::Bytes bytes = tree.bytes();
  const auto storage = [&](const char* label, const std::vector<std::uint8_t>& b) {
    // At least 16 zero bytes are made even for an empty tree, because a buffer of size 0 cannot be
    // bound.
    std::vector<std::byte> contents(std::max<std::size_t>(b.size(), 16), std::byte{0});
    std::memcpy(contents.data(), b.data(), b.size());
    return device.create_buffer_init(label, BufferUsage::STORAGE, contents);
  };
  const Buffer nodes = storage("tree nodes", bytes.nodes);
  const Buffer triangles = storage("tree triangles", bytes.triangles);
  const BindGroup group = device.create_bind_group({"reference",
                                                    ground.reference_layout,
                                                    {{0, BufferBinding{nodes}},
                                                     {1, BufferBinding{triangles}},
                                                     {2, BufferBinding{ground.numbers}},
                                                     {6, pictures.places},
                                                     {7, pictures.facings},
                                                     {8, pictures.traced}}});
  for (const auto& [first, rows] : gpu::looks::bands(pictures.height)) {
    struct {
      std::array<float, 4> reach;
      std::array<std::uint32_t, 4> size;
    } numbers{{reach, gpu::ground::SKY_REACH, static_cast<float>(first), static_cast<float>(rows)},
              {pictures.width, pictures.height, gpu::ground::RAYS, 0}};
    // The same buffer carries every band's numbers. A queue write takes effect before the
    // submission that follows it, so each band reads its own first row and row count.
    queue.write_buffer(ground.numbers, 0, std::as_bytes(std::span(&numbers, 1)));
    CommandEncoder encoder = device.create_command_encoder("reference");
    {
      ComputePass pass = encoder.begin_compute_pass({"reference", std::nullopt});
      pass.set_pipeline(ground.reference);
      pass.set_bind_group(0, group);
      // Rounded up so that a partial group at the edge is still run: a width of 1920 gives 240
      // groups and 1921 gives 241.
      pass.dispatch_workgroups((pictures.width + 7) / 8, (rows + 7) / 8);
      pass.end();
    }
    queue.submit({encoder.finish()});
    // Waits for the device after each band, so the bands do not pile up on the queue.
    gpu::device::settle(device);
  }
}

// Draws the places and facings of the opaque surfaces, sends the frame so far to the card, then
// traces. `encoder` is replaced on the way, so the caller must have no pass open and must hold no
// commands from the old one.
void reference_steps(Renderer& r, CommandEncoder& encoder, const engine::scene::Frame& frame, const Scratch& scratch,
                     const std::array<float, 4>& viewport, const engine::looks::Look& look) {
  if (!r.looks_gpu || !r.looks_gpu->reference || !r.looks_gpu->bind || !r.scene_bind) return;
  gpu::looks::LooksGpu& g = *r.looks_gpu;
  const gpu::looks::ReferencePictures& pictures = *g.reference;
  {
    RenderPassDescriptor d;
    d.label = "reference places";
    d.color_attachments.push_back({pictures.places, LoadOp::clear, StoreOp::store, {0, 0, 0, 0}});
    d.color_attachments.push_back({pictures.facings, LoadOp::clear, StoreOp::store, {0, 0, 0, 0}});
    RenderPassDepthStencilAttachment depth;
    depth.view = pictures.depth;
    depth.depth_load_op = LoadOp::clear;
    depth.depth_store_op = StoreOp::store;
    depth.depth_clear_value = 0;
    d.depth_stencil_attachment = depth;
    RenderPass pass = encoder.begin_render_pass(d);
    // A viewport under one pixel wide or high is not set, which leaves the pass covering its whole
    // target.
    if (viewport[2] >= 1.0f && viewport[3] >= 1.0f) pass.set_viewport(viewport[0], viewport[1], viewport[2], viewport[3], 0, 1);
    pass.set_bind_group(0, *r.scene_bind);
    pass.set_bind_group(3, *g.bind);
    const RenderPipeline& places = reference_pipeline(r);
    // Every chosen draw uses the same pipeline, whatever its own kind.
    draw_chosen(r, pass, scratch.opaque, [&](const Cmd&, const resources::GpuMesh&) { return &places; });
    pass.end();
    logged(r, "reference places");
  }
  // What follows reads the places: the frame so far goes to the card first.
  r.gpu.queue.submit({encoder.finish()});
  // The belt's writes were recorded in the encoder just sent, so its memory is recalled after the
  // submit, not before.
  r.belt.recall();
  encoder = r.gpu.device.create_command_encoder("frame");
  // Comes after the new encoder is made, so the caller can go on recording even when there is no
  // grounding to trace with.
  if (!g.ground) return;
  const gpu::ground::Tree tree = frame_tree(r, *g.ground, frame);
  trace_bands(r.gpu.device, r.gpu.queue, *g.ground, tree, pictures, look.ground_reach);
  logged(r, "reference");
}

}  // namespace gpu::renderer
