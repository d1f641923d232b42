/*
 * Gives each distinct drawn thing a number, records those numbers as text in a file, and has the
 * GPU tally names drawings into four 32-bit words per slot. Watch::make comes first: it switches
 * the renderer to keeping records and opens the file. Numbering appends its lines to the caller's
 * text, which reaches the file only through write, and end flushes what is still buffered.
 * Counting keeps its buffers in the Watch between calls.
 */
#include "app/src/watch.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <span>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

namespace quellmoor_vantorel::watch {

namespace {

// Indexed by a Named's kind, so the order here must follow the kinds' values.
constexpr const char* KIND_NAMES[] = {"room", "model", "character", "effect", "item"};
constexpr std::size_t BUFFER = 8 * 1024;

}  // namespace

std::size_t NamedHash::operator()(const Named& n) const {
  std::uint64_t h = n.id * 0x9E37'79B9'7F4A'7C15ull;
  const auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 0x100'0000'01B3ull + (h >> 29); };
  // None hashes as 0 and a present number as itself plus one, so number 0 and none differ;
  // widening to 64 bits first keeps the largest number from wrapping to 0.
  mix(n.mesh ? std::uint64_t{*n.mesh} + 1 : 0);
  mix(n.picture ? std::uint64_t{*n.picture} + 1 : 0);
  mix(n.second);
  mix(n.kind);
  return static_cast<std::size_t>(h);
}

// A linear search by value; no number and a number that is not in `ids` both give "-".
std::string name_of(const gpu::resources::Ids& ids, std::optional<std::uint32_t> number) {
  if (!number) return "-";
  for (const auto& [name, id] : ids)
    if (id == *number) return name;
  return "-";
}

engine::Result<Watch> Watch::make(const std::filesystem::path& file,
                                  const std::optional<std::filesystem::path>& pictures,
                                  gpu::renderer::Renderer& renderer) {
  // The shaken and names drawings, and the records of what is drawn.
  gpu::renderer::make_check_sets(renderer);
  // Stays set on the renderer even when a later step here fails.
  renderer.scratch.keeps_things = true;
  Watch w;
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return engine::fail("{}: {}", file.string(), std::strerror(errno));
  w.file.reset(::fdopen(fd, "w"));
  if (!w.file) {
    // fdopen takes the descriptor over only when it succeeds, so it is closed by hand here, with
    // errno kept first because close may change it.
    const int error = errno;
    ::close(fd);
    return engine::fail("{}: {}", file.string(), std::strerror(error));
  }
  // The stream uses this array until it is closed, so the Watch holds both; moving the Watch
  // leaves the array's address as it was. setvbuf must come before the first write.
  w.buffer = std::make_unique<char[]>(BUFFER);
  std::setvbuf(w.file.get(), w.buffer.get(), _IOFBF, BUFFER);
  if (pictures) {
    std::error_code error;
    std::filesystem::create_directories(*pictures, error);
    if (error) return engine::fail("{}: {}", pictures->string(), error.message());
    w.pictures = pictures;
  }
  w.tally = gpu::tally::Tally::make(renderer.gpu.device);
  return w;
}

std::uint32_t Watch::number(const gpu::resources::Resources& resources, Named named, std::string& text) {
  return number(resources.mesh_ids, resources.picture_ids, named, text);
}

std::uint32_t Watch::number(const gpu::resources::Ids& meshes, const gpu::resources::Ids& pictures, Named named,
                            std::string& text) {
  // An effect is one record whatever its lower identifier bits say.
  if (named.kind == Named::effect) named.id >>= 48;
  if (const auto found = numbers.find(named); found != numbers.end()) return found->second;
  // Numbers start at 1. A thing met again returns above without a second N line.
  const auto n = static_cast<std::uint32_t>(numbers.size() + 1);
  numbers.emplace(named, n);
  // With n 1, kind 1, id 0x2a, second 3 and neither mesh nor picture, the line is "N 1
  // model:2a:-:3:-".
  fmt::format_to(std::back_inserter(text), "N {} {}:{:x}:{}:{}:{}\n", n,
                 named.kind < std::size(KIND_NAMES) ? KIND_NAMES[named.kind] : "thing", named.id,
                 name_of(meshes, named.mesh), named.second, name_of(pictures, named.picture));
  return n;
}

std::vector<std::uint32_t> Watch::count(const gpu::device::Gpu& gpu, const gpu::tally::Sized& sized,
                                        const std::array<std::uint32_t, 4>& edge, std::uint32_t slots) {
  using namespace gpu_backend;
  const auto& device = gpu.device;
  // The buffers only grow: after a call for 300 slots, one for 100 still returns 1200 words.
  if (!tally.records || *tally.records < slots) {
    tally.counts = device.create_buffer(
        {"tally counts", 16ull * slots, BufferUsage::STORAGE | BufferUsage::COPY_SRC | BufferUsage::COPY_DST, false});
    tally.back = device.create_buffer({"tally back", 16ull * slots, BufferUsage::MAP_READ | BufferUsage::COPY_DST, false});
    tally.records = slots;
  }
  const std::uint64_t bytes = 16ull * *tally.records;
  gpu.queue.write_buffer(tally.edge, 0, std::as_bytes(std::span(edge)));
  const BindGroup group = device.create_bind_group({"tally",
                                                    tally.layout,
                                                    {{0, sized.names.create_view()},
                                                     {1, sized.shaken.create_view()},
                                                     {2, sized.plain.create_view()},
                                                     {3, BufferBinding{tally.counts}},
                                                     {4, BufferBinding{tally.edge}}}});
  CommandEncoder encoder = device.create_command_encoder("tally");
  // The buffer is reused, so without this the counts of earlier calls would add up.
  encoder.clear_buffer(tally.counts);
  {
    ComputePassDescriptor described;
    described.label = "tally";
    ComputePass pass = encoder.begin_compute_pass(described);
    pass.set_pipeline(tally.pipeline);
    pass.set_bind_group(0, group);
    // Rounded up so that a partial 8 by 8 block at an edge is covered: a width of 1081 takes 136
    // groups.
    pass.dispatch_workgroups((sized.width + 7) / 8, (sized.height + 7) / 8);
    pass.end();
  }
  encoder.copy_buffer_to_buffer(tally.counts, 0, tally.back, 0, bytes);
  gpu.queue.submit({encoder.finish()});

  // Shared with the callback, which may outlive this call.
  auto mapped = std::make_shared<std::atomic<bool>>(false);
  tally.back.map_async(MapMode::read, 0, bytes, [mapped](MapStatus status) {
    mapped->store(status == MapStatus::success, std::memory_order_release);
  });
  gpu::device::settle(device);
  std::vector<std::uint32_t> words;
  // An empty answer means the counts could not be read back.
  if (!mapped->load(std::memory_order_acquire)) return words;
  words.resize(bytes / 4);
  std::memcpy(words.data(), tally.back.get_mapped_range(0, bytes).data(), bytes);
  tally.back.unmap();
  return words;
}

void Watch::write(std::string_view text) {
  if (text.empty() || !file) return;
  // Only the first failure is kept. Writes are buffered, so an error may surface in a later write
  // or in the flush.
  if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size() && !failure)
    failure = fmt::format("the watch file: {}", std::strerror(errno));
}

engine::Status Watch::end() {
  if (!file) return {};
  if (std::fflush(file.get()) != 0) return engine::fail("the watch file: {}", std::strerror(errno));
  return {};
}

}  // namespace quellmoor_vantorel::watch
