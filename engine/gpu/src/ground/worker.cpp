/*
 * Answers grounding jobs one after another on a thread of its own. For each, answer() reads the
 * object's placement file, pairs the file's charts with the faces of the model's shapes, and
 * samples the room's own ground beneath each take; what comes out is plain data for the receiver
 * to lay. Kept is local to worker(), so its caches of shapes and rooms need no lock.
 */
#include "engine/gpu/src/ground/worker.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/src/files.hpp"
#include "engine/core/src/named.hpp"
#include "engine/gpu/src/ground/damaged.hpp"
#include "engine/gpu/src/ground/placement_file.hpp"
#include "engine/gpu/src/slowed.hpp"

namespace gpu::ground::still {

namespace {

std::shared_ptr<const Shapes> shapes_for(const Job& job, Kept& kept) {
  if (const auto found = kept.shapes.find(job.name); found != kept.shapes.end()) return found->second;
  std::shared_ptr<const Shapes> made;
  std::optional<engine::assets::Mesh> read;
  const engine::assets::Mesh* mesh = job.mesh.get();
  if (!mesh && job.data) {
    auto record = engine::named::read_or_say<engine::assets::Mesh>(*job.data, job.name, "grounding");
    if (record) read = std::move(*record), mesh = &*read;
  }
  if (mesh) made = std::make_shared<const Shapes>(Shapes::of(*mesh, job.surfaces ? *job.surfaces : std::vector<Surface>{}));
  // A null result is kept too, so a model whose mesh could not be had is not tried again while the
  // thread lives. The surfaces of the job that first makes a name's shapes decide them for later
  // jobs.
  kept.shapes.emplace(job.name, made);
  return made;
}

const std::optional<RoomGround>& room_for(const std::string& room, const Job& job, Kept& kept) {
  if (const auto found = kept.rooms.find(room); found != kept.rooms.end()) return found->second;
  // Emptying the map ends the life of references returned earlier, so a caller must be done with
  // one room before asking for the next.
  if (kept.rooms.size() >= ROOMS_KEPT) kept.rooms.clear();
  std::optional<RoomGround> ground;
  if (job.data) ground = read_room(room_file(*job.data, room));
  return kept.rooms.emplace(room, std::move(ground)).first->second;
}

std::array<float, 2> position(const RoomGround& g, std::uint32_t slot) {
  return slot < g.positions.size() ? g.positions[slot] : std::array<float, 2>{0, 0};
}

// Each 16-bit texel holds two bytes, the first value in the low one: 0x80FF becomes (1.0, 0.502).
std::vector<Pair> pairs_of(const std::vector<std::uint16_t>& texels) {
  std::vector<Pair> out(texels.size());
  for (std::size_t k = 0; k < texels.size(); ++k)
    out[k] = {static_cast<float>(texels[k] & 0xFF) / 255.0f, static_cast<float>(texels[k] >> 8) / 255.0f};
  return out;
}

}  // namespace

Pair sample(const RoomGround& g, float x, float y) {
  if (g.width == 0 || g.height == 0) return {1, 1};
  const double fx0 = std::floor(double{x}), fy0 = std::floor(double{y});
  const double fx = double{x} - fx0, fy = double{y} - fy0;
  // Needs most to be at least 1, which the early return ensures; with 0, most - 1 would wrap. At x
  // = -0.5 both columns, -1 and 0, are held to 0, so the edge texel comes back unchanged.
  auto held = [](double v, std::uint32_t most) {
    return static_cast<std::uint32_t>(std::clamp(v, 0.0, static_cast<double>(most - 1)));
  };
  Pair out{};
  for (int c = 0; c < 2; ++c) {
    auto tap = [&](double dx, double dy) {
      const std::uint64_t i = (std::uint64_t{held(fy0 + dy, g.height)} * g.width + held(fx0 + dx, g.width)) * 2 + c;
      return i < g.texels.size() ? static_cast<double>(g.texels[i]) : 255.0;
    };
    const double v = (tap(0, 0) * (1 - fx) + tap(1, 0) * fx) * (1 - fy) + (tap(0, 1) * (1 - fx) + tap(1, 1) * fx) * fy;
    out[c] = static_cast<float>(v / 255.0);
  }
  return out;
}

Done answer(const Job& job, Kept& kept) {
  Done done{job.order, job.key, job.transform, job.name, std::nullopt, {}};
  std::optional<objects::PlacementGround> file;
  if (job.data) {
    const auto path = objects::placement_file(*job.data, job.name, job.transform);
    const auto bytes = engine::files::read_whole(path, objects::PLACEMENT_BODY_MOST);
    bool damaged = false;
    if (bytes) file = objects::read_placement(*bytes, job.name, job.transform, &damaged);
    std::error_code ec;
    // A file that is simply absent is not noted; one that exists yet gave no bytes is.
    if (damaged || (!bytes && std::filesystem::is_regular_file(path, ec))) note_damaged(path);
  }
  const auto shapes = shapes_for(job, kept);
  // Charts and faces are matched by index alone, so differing counts leave the answer with neither
  // ground nor takes.
  if (!file || !shapes || file->charts.size() != shapes->faces.size()) return done;

  ModelGround ground;
  ground.corners = shapes->corners;
  for (std::size_t j = 0; j < shapes->faces.size(); ++j) {
    const auto& chart = file->charts[j];
    ground.faces.push_back({shapes->faces[j].corner_slots, shapes->faces[j].quad, chart.w, chart.h});
    const auto pairs = pairs_of(chart.texels);
    ground.texels.insert(ground.texels.end(), pairs.begin(), pairs.end());
  }
  done.ground = std::move(ground);

  for (const objects::RoomTake& t : file->takes) {
    const auto& room = room_for(t.room, job, kept);
    // A ground without texels has nothing to sample: no face take.
    if (!room || room->width == 0 || room->height == 0) continue;
    const auto ua = position(*room, t.corners[0]), ub = position(*room, t.corners[1]), uc = position(*room, t.corners[2]);
    FaceTake take;
    take.room = std::make_shared<const std::string>(t.room);
    take.face = t.face;
    take.corners.assign(t.corners.begin(), t.corners.begin() + (t.quad ? 4 : 3));
    take.w = t.w, take.h = t.h;
    take.take = pairs_of(t.takes);
    take.under.reserve(take.take.size());
    for (std::uint32_t y = 0; y < t.h + 2; ++y)
      for (std::uint32_t x = 0; x < t.w + 2; ++x) {
        // The border texels repeat the chart's edge: with w = 4, x = 0 to 5 gives 0, 0.125, 0.375,
        // 0.625, 0.875, 1. The max avoids dividing by a zero width.
        double s = std::clamp((x + 0.5 - 1) / std::max(t.w, 1u), 0.0, 1.0);
        double u = std::clamp((y + 0.5 - 1) / std::max(t.h, 1u), 0.0, 1.0);
        // Points beyond a triangle's far edge are pulled back onto it: (0.9, 0.6) becomes (0.6,
        // 0.4).
        if (!t.quad && s + u > 1) {
          const double sum = s + u;
          s /= sum, u /= sum;
        }
        // The half texel turns a place into sample()'s coordinates, where whole numbers are texel
        // centres: 3.5 becomes 3.0 and reads texel 3 alone.
        take.under.push_back(sample(*room, static_cast<float>(ua[0] + (ub[0] - ua[0]) * s - 0.5),
                                    static_cast<float>(ua[1] + (uc[1] - ua[1]) * u - 0.5)));
      }
    done.takes.push_back(std::move(take));
  }
  return done;
}

void worker(engine::channel::Receiver<Job> jobs, engine::channel::Sender<Done> answers) {
  Kept kept;
  while (auto job = jobs.recv()) {
    gpu::slowed::pause(gpu::slowed::SLOWED, gpu::slowed::Making::still_ground);
    if (!answers.send(answer(*job, kept))) return;
  }
}

}  // namespace gpu::ground::still
