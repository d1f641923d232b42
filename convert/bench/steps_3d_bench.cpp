// The models, chunks, animations and meshes steps over a synthetic disc of
// realistic size: 150 model libraries, 200 room chunks, 200 animations, 150
// player keyframe files and 20 cutscenes. Each step is timed from the opened
// disc to its records written, on one thread and on the machine's
// processors; throughput is in the step's input bytes. Mesh building and
// checking of every model of the libraries is timed on its own.
#include <benchmark/benchmark.h>

#include "convert/src/anims.hpp"
#include "convert/src/chunks.hpp"
#include "convert/src/items.hpp"
#include "convert/src/meshes.hpp"
#include "convert/src/models.hpp"
#include "convert/src/spread.hpp"
#include "convert/tests/disc_maker.hpp"
#include "convert/tests/file_bytes.hpp"
#include "convert/tests/map_bytes.hpp"
#include "engine/core/src/log.hpp"
#include "testing/src/bench_runs.hpp"

namespace steps_3d_bench {
namespace {
namespace fs = std::filesystem;
using namespace convert;

// A small repeatable generator: the seed fixes the whole sequence, so adding or moving a draw
// changes all content made after it. next gives 0 to below - 1, and below must not be 0. It drops
// the low eight bits, which repeat soonest: from x = 1, next(100) steps x to 1,015,568,748, shifts
// it to 3,967,065 and gives 65.
struct Random {
  std::uint32_t x;
  std::uint32_t next(std::uint32_t below) {
    x = x * 1664525u + 1013904223u;
    return (x >> 8) % below;
  }
};

// A library of `models` models of 2 meshes, each 80 corners, 40 normals
// and 120 primitives (triangles and quads), with 12 materials.
bytes::LibraryDesc library(std::uint32_t seed, std::size_t models) {
  // The seed alone decides the drawn shapes, so a benchmark can lay the same library again without
  // sharing it.
  Random r{seed};
  bytes::LibraryDesc d;
  for (int i = 0; i < 12; ++i) d.materials.push_back(fmt::format("M{}{:02}", seed % 97, i));
  std::uint32_t first = 0;
  for (std::size_t k = 0; k < models; ++k) {
    bytes::ModelDesc m;
    // The number after the P is the model's own index, which keeps names apart within a library
    // although the first part repeats after twenty: model 21 is "01P21".
    m.name = fmt::format("{:02}P{}", k % 20, k);
    // The shift binds before the or, so bit 0 is set for each third model and k % 6 sits in the
    // bits above it: k = 3 gives 1 | 6 = 7.
    m.marks = static_cast<std::uint8_t>((k % 3 == 0 ? 1 : 0) | (k % 6) << 1);
    // The start moves by 7 a model and wraps at 128, so models overlap in the numbers they use. It
    // is at most 127, and with a draw of up to 79 added a corner number reaches at most 206. That
    // fits a byte and cannot be mistaken for the 255 that marks a triangle.
    m.first_corner = static_cast<std::uint8_t>(first % 128);
    m.first_normal = m.first_corner;
    for (int i = 0; i < 2; ++i) {
      bytes::MeshDesc me;
      for (int c = 0; c < 80; ++c) {
        me.corners.push_back({static_cast<std::int16_t>(r.next(2048) - 1024), static_cast<std::int16_t>(r.next(2048) - 1024),
                              static_cast<std::int16_t>(r.next(2048) - 1024)});
        me.shaded.push_back(static_cast<std::uint8_t>(c));
      }
      for (int c = 0; c < 80; ++c) me.normals.push_back({static_cast<std::uint8_t>(r.next(256)), static_cast<std::uint8_t>(r.next(256)), 64, 2});
      for (int p = 0; p < 120; ++p) {
        bytes::Prim prim;
        for (int c = 0; c < 4; ++c) {
          prim.corners[c] = static_cast<std::uint8_t>(m.first_corner + r.next(80));
          prim.shades[c] = static_cast<std::uint8_t>(m.first_normal + r.next(80));
          prim.places[c] = {static_cast<std::uint8_t>(r.next(256)), static_cast<std::uint8_t>(r.next(256))};
        }
        // A fourth corner of 255 makes the primitive a triangle, so the odd ones are triangles and
        // the even ones quads, 60 of each in a mesh.
        if (p % 2) prim.corners[3] = 255;
        // The high byte takes a draw of 0 to 11, one for each of the 12 materials, and each fifth
        // primitive also gets the top bit: a draw of 3 at p = 5 gives 0x8300.
        prim.marks = static_cast<std::uint16_t>(r.next(12) << 8 | (p % 5 == 0 ? 0x8000 : 0));
        prim.colour_set = static_cast<std::uint16_t>(r.next(4) << 6);
        me.prims.push_back(prim);
      }
      m.meshes.push_back(std::move(me));
    }
    first += 7;
    d.models.push_back(std::move(m));
  }
  return d;
}

// Makes a room from one seed: a library of six models, eight groups of twenty instances that place
// them, and a collision grid of 16 x 16 cells. The lists refer to each other by index, so a
// changed count must be carried into the draws and remainders that point at it.
bytes::ChunkDesc chunk(std::uint32_t seed) {
  Random r{seed};
  bytes::ChunkDesc d;
  d.library = library(seed, 6);
  for (std::size_t k = 0; k < 6; ++k) d.uses.push_back({d.library.models[k].name, false});
  d.uses.push_back({"GLOBAL", true});
  for (int g = 0; g < 8; ++g) {
    bytes::GroupDesc group;
    for (int i = 0; i < 20; ++i) {
      bytes::InstanceDesc in;
      // Seven is the number of uses above: 0 to 5 are the chunk's own models and 6 is the GLOBAL
      // one.
      in.model = r.next(7);
      in.position = {static_cast<std::int32_t>(r.next(8192)), 0, static_cast<std::int32_t>(r.next(8192))};
      group.instances.push_back(in);
    }
    group.glows = {{1, 2, 3, 4}};
    group.areas = {{0, 10, 0, 10}};
    d.groups.push_back(group);
  }
  for (int i = 0; i < 50; ++i) d.order.push_back(static_cast<std::uint8_t>(i % 8));
  for (int i = 0; i < 25; ++i) d.cells[i] = {static_cast<std::uint8_t>(i), 2};
  bytes::CollisionDesc& c = d.collision;
  for (int i = 0; i < 200; ++i) c.corners.push_back({static_cast<std::int16_t>(i), 0, static_cast<std::int16_t>(i)});
  for (int i = 0; i < 100; ++i) c.surfaces.push_back({1, 2, 3, static_cast<std::uint16_t>(i), 4, 5});
  // The indices stay inside the lists above: i and 199 - i are below the 200 corners, and i % 100
  // is below the 100 surfaces.
  for (int i = 0; i < 200; ++i) c.edges.push_back({0x1000, 0x0800, 10, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(199 - i), static_cast<std::uint8_t>(i % 100), 255});
  for (int i = 0; i < 20; ++i) c.posts.push_back({0, 1, 2, 3, 4});
  c.cell_size = 256;
  c.cells_x = 16;
  c.cells_z = 16;
  // There are 257 entries for 256 cells, so a cell's run ends where the next entry starts. Cell 3
  // has elements 24 to 31 and surfaces 12 to 15, and the last entry, 2048 and 1024, equals the
  // lengths of the two lists filled below.
  for (int i = 0; i <= 256; ++i) c.runs.push_back({static_cast<std::uint16_t>(i * 8), static_cast<std::uint16_t>(i * 4)});
  // The limit of 220 is the 200 edges and the 20 posts together.
  for (int i = 0; i < 256 * 8; ++i) c.elements.push_back(static_cast<std::uint8_t>(r.next(220)));
  for (int i = 0; i < 256 * 4; ++i) c.cell_surfaces.push_back(static_cast<std::uint8_t>(r.next(100)));
  return d;
}

// Lays all input files once, adding up the bytes each step reads as it goes, then writes the image
// and opens it. The folder is declared first, so it is there before the image is made and outlives
// the opened disc. If opening fails, disc stays empty and run_step reports it. mesh_bytes is left
// at 0 here and set by meshes_step.
struct Disc3d {
  maker::TempFolder folder{"bench-3d"};
  maker::Made made;
  std::optional<Disc> disc;
  std::uint64_t model_bytes = 0, chunk_bytes = 0, anim_bytes = 0, mesh_bytes = 0;
  Disc3d() {
    std::vector<maker::DiscFile> files;
    // The suite's run (bench_runs.hpp) takes a tenth of the libraries and chunks.
    const std::uint32_t libraries = ::testing::bench_runs::size(150u, 15u), chunks = ::testing::bench_runs::size(200u, 20u);
    for (std::uint32_t i = 0; i < libraries; ++i) {
      // Seeds start at 1 for libraries and at 1000 for chunks, so no two files are drawn from the
      // same one.
      auto b = bytes::lay_library(library(i + 1, 20)).bytes.b;
      model_bytes += b.size();
      files.push_back({.folder = static_cast<std::uint8_t>(i % 2 ? 3 : 2), .name = fmt::format("L{:04}", i), .extension = 5, .bytes = std::move(b)});
    }
    for (std::uint32_t i = 0; i < chunks; ++i) {
      auto b = bytes::lay_chunk(chunk(i + 1000)).bytes.b;
      chunk_bytes += b.size();
      // The two halves of the number keep names apart: i = 37 gives 5 and 2, so "C0502".
      files.push_back({.folder = 2, .name = fmt::format("C{:02X}{:02X}", i % 16, i / 16), .extension = 6, .bytes = std::move(b)});
    }
    bytes::Buffer base = bytes::anm(1, 1, 1, 0);
    anim_bytes += base.size();
    files.push_back({.folder = 1, .name = "HB_BASE", .extension = 4, .bytes = base.b});
    for (std::uint32_t i = 0; i < 200; ++i) {
      auto b = bytes::anm(24, 1, 30, 300).b;
      anim_bytes += b.size();
      files.push_back({.folder = 1, .name = fmt::format("A{:04}", i), .extension = 4, .bytes = std::move(b)});
    }
    for (std::uint32_t i = 0; i < 150; ++i) {
      auto b = maker::pattern(156 * 200, i);
      anim_bytes += b.size();
      files.push_back({.folder = 1, .name = fmt::format("HB_M{:03}", i), .extension = 4, .bytes = std::move(b)});
    }
    for (std::uint32_t i = 0; i < 20; ++i) {
      auto b = bytes::dms().b.b;
      anim_bytes += b.size();
      files.push_back({.folder = 5, .name = fmt::format("S{:03}", i), .extension = 3, .bytes = std::move(b)});
    }
    made = maker::make_release(folder.path / "image", std::move(files), bytes::BodyProgram().b.b);
    // Opening needs only the cue and the release, so these bytes are dropped first and do not take
    // up memory while the steps are timed. Clearing alone would keep the capacity.
    made.iso.bytes.clear();
    made.iso.bytes.shrink_to_fit();
    auto opened = disc::open(made.cue, made.release);
    if (auto* d = std::get_if<Disc>(&opened)) disc.emplace(std::move(*d));
  }
};

// Built at the first call and then shared, so the cost of laying the disc is paid once, outside
// the timed loops, and not at all when no step benchmark runs.
Disc3d& disc3d() {
  static Disc3d d;
  return d;
}

// Runs one step under the clock. The step is a template argument, and the member pointer picks the
// byte total its throughput is measured in, which must be set before the call.
template <engine::Status (*Step)(const Disc&, const fs::path&, unsigned)>
void run_step(benchmark::State& state, std::uint64_t Disc3d::*input) {
  Disc3d& d = disc3d();
  if (!d.disc) {
    state.SkipWithError("the synthetic disc did not open");
    return;
  }
  const unsigned threads = state.range(0) == 0 ? spread::machine() : static_cast<unsigned>(state.range(0));
  const fs::path out = d.folder.path / "data";
  for (auto _ : state) {
    state.PauseTiming();
    // The step benchmarks share this output folder, so emptying it also removes what an earlier
    // benchmark left. It is done with the clock stopped.
    fs::remove_all(out);
    state.ResumeTiming();
    auto done = Step(*d.disc, out, threads);
    if (!done) {
      state.SkipWithError(done.error().c_str());
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (d.*input)));
  // Shows the count really used, since the argument may be 0.
  state.counters["threads"] = threads;
}

void models_step(benchmark::State& state) { run_step<models::convert>(state, &Disc3d::model_bytes); }
void chunks_step(benchmark::State& state) { run_step<chunks::convert>(state, &Disc3d::chunk_bytes); }
void anims_step(benchmark::State& state) { run_step<anims::convert>(state, &Disc3d::anim_bytes); }
// Argument 0: the machine's processors.
BENCHMARK(models_step)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
// Wall time is needed here: by default the library goes by the main thread's processor time, which
// leaves out work done on other threads.
BENCHMARK(chunks_step)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(anims_step)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The meshes step with the 3D pictures left out (their conversion has its
// own benchmark): every library's and chunk's meshes built, checked and
// written. Throughput in library and chunk bytes.
engine::Status meshes_step_of(const Disc& disc, const fs::path& folder, unsigned threads) {
  meshes::Seams seams;
  seams.tables = [](const Disc&) -> engine::Result<game::records::tables3d::Tables3d> {
    return game::records::tables3d::Tables3d{};
  };
  seams.pictures = [](const Disc&, const fs::path&, const pictures3d::Readers&) -> engine::Result<pictures3d::Converted> {
    pictures3d::Converted made;
    // Each item picture file still gets an entry under its picture name, so the list has the names
    // without the pictures.
    for (const std::string& file : items::picture_files()) made.entries.push_back({items::picture_name(file), "", 1, 1});
    return made;
  };
  seams.threads = threads;
  return meshes::convert(disc, folder, seams);
}
void meshes_step(benchmark::State& state) {
  Disc3d& d = disc3d();
  // Set anew rather than added to, because the benchmark function is entered more than once and
  // the disc is shared.
  d.mesh_bytes = d.model_bytes + d.chunk_bytes;
  engine::log::Capture quiet;  // the left-out line
  run_step<meshes_step_of>(state, &Disc3d::mesh_bytes);
}
BENCHMARK(meshes_step)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every model of every library built as a mesh and checked, as the meshes
// step will, one thread; throughput in library bytes.
void model_meshes(benchmark::State& state) {
  std::vector<game::records::models::Models> libraries;
  std::uint64_t input = 0;
  for (std::uint32_t i = 0; i < 20; ++i) {
    auto b = bytes::lay_library(library(i + 1, 20)).bytes.b;
    input += b.size();
    // Parsing happens here, before the timed loop, so only building and checking are measured.
    libraries.push_back(*models::library(b));
  }
  std::size_t triangles = 0;
  for (auto _ : state) {
    for (const auto& lib : libraries) {
      // Owners and look are worked out once per library inside the timed loop, then serve all
      // twenty of its models, so their cost is part of the result.
      const meshes::Owners owners = meshes::owners(lib);
      const meshes::Look look = meshes::Look::of(lib.materials, {}, 1, true);
      for (std::size_t m = 0; m < lib.models.size(); ++m) {
        auto built = meshes::model_mesh(lib, owners, look, m, 0);
        auto checked = meshes::check_model(lib, owners, true, m, built.mesh, built.sources);
        if (!checked) {
          state.SkipWithError(checked.error().c_str());
          return;
        }
        triangles += built.sources.size();
      }
    }
  }
  benchmark::DoNotOptimize(triangles);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input));
}
BENCHMARK(model_meshes)->Unit(benchmark::kMillisecond);

// One room of 160 placed instances built and checked.
void room_mesh(benchmark::State& state) {
  auto b = bytes::lay_chunk(chunk(7)).bytes.b;
  auto c = *chunks::chunk(chunks::Bytes("C0000", b));
  const meshes::Owners owners = meshes::owners(c.library);
  const meshes::Look look = meshes::Look::of(c.library.materials, {}, 1, false);
  // Holds pointers to the three locals above, so they must stay in place until the loop ends. As
  // they are made before it, the loop times the room alone, unlike model_meshes.
  const meshes::LibraryRef own{&c.library, &owners, &look};
  for (auto _ : state) {
    auto built = meshes::room_mesh(c, own, nullptr);
    // The check takes the same chunk and library as the build, and its time counts too.
    auto checked = meshes::check_room(c, own, nullptr, built.mesh, built.sources);
    if (!checked) {
      state.SkipWithError(checked.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(built.mesh.indices.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.size()));
}
BENCHMARK(room_mesh)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace steps_3d_bench
