#pragma once
// The modern looks in a frame: the grounding's steps before the draw lists
// are gathered, the looks' uploads and groups after, the shadow pictures
// drawn before the scene, and what the scene pass draws its meshes with.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/core/src/looks.hpp"
#include "engine/core/src/scene.hpp"
#include "engine/gpu/src/gpu_backend.hpp"
#include "engine/gpu/src/ground.hpp"
#include "engine/gpu/src/looks/parts.hpp"
#include "engine/gpu/src/looks/numbers.hpp"
#include "engine/gpu/src/renderer/pipelines.hpp"
#include "engine/gpu/src/renderer/records.hpp"

namespace gpu::renderer {

struct Renderer;

// Whether a frame leaves the grounding's steps out: no looks drawn, the
// looks' or the grounding's parts not made, the grounding off, the
// reference on, or nothing to ground with the skip flag set.
bool grounding_skipped(bool looks_drawn, bool parts_made, const engine::looks::Look& look,
                       const engine::scene::Frame& frame);

// The grounding's steps of a drawn frame: the ran mark cleared, then, unless
// skipped, the rooms and still models asked, laid and stepped, and their
// first places handed to the gathering (through the renderer's scratch),
// which also keeps a look record per draw while looks are drawn.
void grounding_steps(Renderer& r, const engine::scene::Frame& frame, const engine::looks::Look* look);

// The characters' occluder rows, nearest the camera first (at most 32
// characters, one bit each in a draw's look record): a row with the centre
// of a sphere around the character's bone spheres and w minus their count,
// a row whose x is that sphere's bound, then a row per bone that carries a
// part (centre, radius: the sphere around its parts' boxes). `box_of` gives
// a part mesh's box in its bone's space, none while it is not on the card.
std::vector<std::array<float, 4>> occluder_rows(
    const engine::scene::Frame& frame,
    const std::function<std::optional<std::array<float, 6>>(const engine::scene::Name&)>& box_of);

// What the scene pass draws meshes with.
struct LooksDrawn {
  const PipelineMap* pipelines = nullptr;
  const gpu_backend::BindGroup* group = nullptr;
  gpu::looks::System system = gpu::looks::System::none;
  std::uint8_t byte = 0;
};

// After the gathering: the look records and the numbers written, the
// "looks" and "shadow" groups made again when a buffer or a part changed.
// None when the frame draws no looks or its pipelines are not made.
std::optional<LooksDrawn> upload_looks(Renderer& r, Scratch& scratch, const engine::scene::Frame& frame,
                                       const engine::looks::Look* look, std::uint8_t byte, bool hdr,
                                       gpu_backend::CommandEncoder& encoder);

// The shadow pictures the frame's system draws, before the scene pass: the
// beam pictures with their ranges, or the cube's six faces.
void shadow_passes(Renderer& r, gpu_backend::CommandEncoder& encoder, const engine::scene::Frame& frame,
                   const Scratch& scratch, const LooksDrawn& drawn);

// The reference look's steps: the places drawn into the reference
// pictures, the frame's encoder submitted and begun again ("frame"), then
// the trace against the frame's rooms and models.
void reference_steps(Renderer& r, gpu_backend::CommandEncoder& encoder, const engine::scene::Frame& frame,
                     const Scratch& scratch, const std::array<float, 4>& viewport, const engine::looks::Look& look);

// The triangles of a character's parts in the world, for the traced
// grounding: each corner moved by its bone's world matrix (its own bone when
// the mesh names bones per corner, else the part's); a triangle with a corner
// on a bone the character lacks is left out. `record_of` gives a part's mesh
// record, none while it cannot be read.
void character_triangles(const engine::scene::Character& character,
                         const std::function<const engine::assets::Mesh*(const engine::scene::MeshName&)>& record_of,
                         std::vector<gpu::ground::Triangle>& out);

// Traces the pictures' places against `tree` in bands of at most 32 rows,
// each submitted on its own encoder and waited for.
void trace_bands(const gpu_backend::Device& device, const gpu_backend::Queue& queue, const gpu::ground::Ground& ground,
                 const gpu::ground::Tree& tree, const gpu::looks::ReferencePictures& pictures, float reach);

}  // namespace gpu::renderer
