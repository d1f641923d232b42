#pragma once
// The GPU layer: a small set of objects named as the portable GPU standard
// names them (instance, adapter, device, queue, buffer, texture, ...), drawn
// over Vulkan 1.3 with dynamic rendering. It gives what that standard gives
// its users: buffer mappings and work-done callbacks run from `poll`, image
// layouts and barriers handled inside, objects let go only once the card is
// done with them, labels, and handles usable from several threads.
//
// Conventions kept from the standard: clip space has y up (the layer sets a
// negative viewport height), depth runs 0..1, texel (0, 0) is the top left.
// Shaders are GLSL texts compiled to SPIR-V at run time (gpu_backend::shaders).

#include <array>
#include <cstddef>
#include <cstdint>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/src/result.hpp"

struct SDL_Window;

namespace gpu_backend {

struct InstanceShared;
struct DeviceShared;
struct BufferInner;
struct TextureInner;
struct TextureViewInner;
struct SamplerInner;
struct BindGroupLayoutInner;
struct BindGroupInner;
struct PipelineLayoutInner;
struct ShaderModuleInner;
struct RenderPipelineInner;
struct ComputePipelineInner;
struct QuerySetInner;
struct CommandBufferInner;
struct SurfaceInner;

// ---- Formats ----------------------------------------------------------------

enum class TextureFormat : std::uint8_t {
  undefined,
  r8unorm,
  r16float,
  r32float,
  r32uint,
  rg16float,
  rg32float,
  rgba8unorm,
  rgba8unorm_srgb,
  bgra8unorm,
  bgra8unorm_srgb,
  rgba16float,
  rgba32float,
  rgba32uint,
  stencil8,
  depth16unorm,
  depth24plus,
  depth24plus_stencil8,
  depth32float,
  depth32float_stencil8,
};

// Bytes of one texel in a copy; nothing for formats without a single size
// (the combined depth-stencil formats, depth24plus).
std::optional<std::uint32_t> texel_copy_size(TextureFormat format);
bool has_depth(TextureFormat format);
bool has_stencil(TextureFormat format);
bool is_srgb(TextureFormat format);
const char* format_name(TextureFormat format);

enum class IndexFormat : std::uint8_t { uint16, uint32 };

enum class VertexFormat : std::uint8_t {
  float32,
  float32x2,
  float32x3,
  float32x4,
  uint32,
  uint32x2,
  uint32x4,
  sint32,
  unorm8x4,
  uint8x4,
  float16x2,
  float16x4,
};

// ---- Usages and flags -------------------------------------------------------

namespace BufferUsage {
enum : std::uint32_t {
  MAP_READ = 1u << 0,
  MAP_WRITE = 1u << 1,
  COPY_SRC = 1u << 2,
  COPY_DST = 1u << 3,
  INDEX = 1u << 4,
  VERTEX = 1u << 5,
  UNIFORM = 1u << 6,
  STORAGE = 1u << 7,
  INDIRECT = 1u << 8,
  QUERY_RESOLVE = 1u << 9,
};
}

namespace TextureUsage {
enum : std::uint32_t {
  COPY_SRC = 1u << 0,
  COPY_DST = 1u << 1,
  TEXTURE_BINDING = 1u << 2,
  STORAGE_BINDING = 1u << 3,
  RENDER_ATTACHMENT = 1u << 4,
};
}

namespace ShaderStage {
enum : std::uint32_t { VERTEX = 1u << 0, FRAGMENT = 1u << 1, COMPUTE = 1u << 2 };
}

namespace ColorWrite {
enum : std::uint32_t { RED = 1, GREEN = 2, BLUE = 4, ALPHA = 8, ALL = 15 };
}

enum class MapMode : std::uint8_t { read, write };

// ---- Adapter facts ----------------------------------------------------------

struct Features {
  bool depth_clip_control = false;
  bool depth32float_stencil8 = false;
  bool timestamp_query = false;
  bool operator==(const Features&) const = default;
};

// The standard's limits that the system reads or asks for; `defaults()` gives
// the standard's default values.
struct Limits {
  std::uint32_t max_texture_dimension_1d = 8192;
  std::uint32_t max_texture_dimension_2d = 8192;
  std::uint32_t max_texture_dimension_3d = 2048;
  std::uint32_t max_texture_array_layers = 256;
  std::uint32_t max_bind_groups = 4;
  std::uint32_t max_bindings_per_bind_group = 1000;
  std::uint32_t max_dynamic_uniform_buffers_per_pipeline_layout = 8;
  std::uint32_t max_dynamic_storage_buffers_per_pipeline_layout = 4;
  std::uint32_t max_sampled_textures_per_shader_stage = 16;
  std::uint32_t max_samplers_per_shader_stage = 16;
  std::uint32_t max_storage_buffers_per_shader_stage = 8;
  std::uint32_t max_storage_textures_per_shader_stage = 4;
  std::uint32_t max_uniform_buffers_per_shader_stage = 12;
  std::uint64_t max_uniform_buffer_binding_size = 65536;
  std::uint64_t max_storage_buffer_binding_size = 134217728;
  std::uint64_t max_buffer_size = 268435456;
  std::uint32_t max_vertex_buffers = 8;
  std::uint32_t max_vertex_attributes = 16;
  std::uint32_t max_vertex_buffer_array_stride = 2048;
  std::uint32_t min_uniform_buffer_offset_alignment = 256;
  std::uint32_t min_storage_buffer_offset_alignment = 256;
  std::uint32_t max_color_attachments = 8;
  std::uint32_t max_color_attachment_bytes_per_sample = 32;
  std::uint32_t max_compute_workgroup_storage_size = 16384;
  std::uint32_t max_compute_invocations_per_workgroup = 256;
  std::uint32_t max_compute_workgroup_size_x = 256;
  std::uint32_t max_compute_workgroup_size_y = 256;
  std::uint32_t max_compute_workgroup_size_z = 64;
  std::uint32_t max_compute_workgroups_per_dimension = 65535;

  static Limits defaults() { return Limits{}; }
  bool operator==(const Limits&) const = default;
};

enum class DeviceType : std::uint8_t { other, integrated_gpu, discrete_gpu, virtual_gpu, cpu };

struct AdapterInfo {
  std::string name;
  DeviceType device_type = DeviceType::other;
  std::string driver;
};

// ---- Instance and adapter ---------------------------------------------------

enum class PowerPreference : std::uint8_t { none, low_power, high_performance };

struct InstanceDescriptor {
  // The window whose surfaces the instance must be able to make (its
  // extensions come from the window library); none for a windowless run.
  SDL_Window* window = nullptr;
};

class Surface;
class Adapter;

struct RequestAdapterOptions {
  PowerPreference power_preference = PowerPreference::none;
  bool force_fallback_adapter = false;
  const Surface* compatible_surface = nullptr;
};

class Instance {
 public:
  // Makes an instance. The validation layer is added when the environment
  // variable QM_GPU_VALIDATION is "1" (the tests set it); every message it
  // gives is logged and counted (`validation_messages`).
  static engine::Result<Instance> make(const InstanceDescriptor& descriptor = {});

  // The best adapter for the options: discrete, then integrated, virtual,
  // CPU; a CPU device such as a software driver is accepted.
  engine::Result<Adapter> request_adapter(const RequestAdapterOptions& options) const;

  // A surface on the SDL window the instance was made for.
  engine::Result<Surface> create_surface(SDL_Window* window) const;

  std::shared_ptr<InstanceShared> shared;
};

// Validation messages seen since the program started (warnings and errors).
std::uint64_t validation_messages();

class Device;
class Queue;

struct DeviceDescriptor {
  std::string label;
  Features required_features;
  Limits required_limits;
};

class Adapter {
 public:
  // What the adapter offers. A caller may narrow `features` or `limits`
  // before asking for a device (the device is then opened without what was
  // taken away), which is how tests stand in for a lesser card.
  Features features;
  Limits limits;
  AdapterInfo info;

  // Opens the device; Vulkan answers at once, so the request is answered on
  // return. The error text is the platform's description.
  engine::Result<std::pair<Device, Queue>> request_device(const DeviceDescriptor& descriptor) const;

  std::shared_ptr<InstanceShared> instance;
  void* physical = nullptr;  // VkPhysicalDevice
  std::uint32_t queue_family = 0;
  // The device's properties as Vulkan gives them, before any narrowing.
  Features offered;
};

// ---- Objects ----------------------------------------------------------------

struct BufferDescriptor {
  std::string label;
  std::uint64_t size = 0;
  std::uint32_t usage = 0;
  bool mapped_at_creation = false;
};

enum class MapStatus : std::uint8_t { success, aborted, error };

class Buffer {
 public:
  std::uint64_t size() const;
  std::uint32_t usage() const;
  const std::string& label() const;

  // Asks to map [offset, offset + size) (size 0: to the end); the callback
  // runs from a later `Device::poll` once the card has finished the work
  // submitted before the request.
  void map_async(MapMode mode, std::uint64_t offset, std::uint64_t size,
                 std::function<void(MapStatus)> callback) const;
  // The mapped bytes (valid until `unmap`); empty when not mapped there.
  std::span<std::byte> get_mapped_range(std::uint64_t offset = 0, std::uint64_t size = 0) const;
  void unmap() const;
  // Lets the buffer's memory go now (the object stays valid but empty).
  void destroy() const;

  // The host address of a host-visible buffer's memory, whatever its mapping
  // state; for tests that must change memory while the card reads it.
  void* host_address_for_tests() const;

  std::shared_ptr<BufferInner> inner;
  explicit operator bool() const { return inner != nullptr; }
  bool operator==(const Buffer& other) const { return inner == other.inner; }
};

enum class TextureDimension : std::uint8_t { d1, d2, d3 };

struct Extent3d {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::uint32_t depth_or_array_layers = 1;
};

struct TextureDescriptor {
  std::string label;
  Extent3d size;
  std::uint32_t mip_level_count = 1;
  std::uint32_t sample_count = 1;
  TextureDimension dimension = TextureDimension::d2;
  TextureFormat format = TextureFormat::rgba8unorm;
  std::uint32_t usage = 0;
};

enum class TextureViewDimension : std::uint8_t { undefined, d1, d2, d2_array, cube, cube_array, d3 };
enum class TextureAspect : std::uint8_t { all, stencil_only, depth_only };

struct TextureViewDescriptor {
  std::string label;
  TextureFormat format = TextureFormat::undefined;  // undefined: the texture's
  TextureViewDimension dimension = TextureViewDimension::undefined;
  TextureAspect aspect = TextureAspect::all;
  std::uint32_t base_mip_level = 0;
  std::uint32_t mip_level_count = 0;  // 0: the rest
  std::uint32_t base_array_layer = 0;
  std::uint32_t array_layer_count = 0;  // 0: the rest
};

class TextureView;

class Texture {
 public:
  TextureView create_view(const TextureViewDescriptor& descriptor = {}) const;
  Extent3d size() const;
  std::uint32_t width() const { return size().width; }
  std::uint32_t height() const { return size().height; }
  TextureFormat format() const;
  std::uint32_t usage() const;
  std::uint32_t mip_level_count() const;
  const std::string& label() const;

  std::shared_ptr<TextureInner> inner;
  explicit operator bool() const { return inner != nullptr; }
  bool operator==(const Texture& other) const { return inner == other.inner; }
};

class TextureView {
 public:
  Texture texture() const;
  std::shared_ptr<TextureViewInner> inner;
  explicit operator bool() const { return inner != nullptr; }
};

enum class AddressMode : std::uint8_t { clamp_to_edge, repeat, mirror_repeat };
enum class FilterMode : std::uint8_t { nearest, linear };
enum class CompareFunction : std::uint8_t {
  undefined,
  never,
  less,
  equal,
  less_equal,
  greater,
  not_equal,
  greater_equal,
  always
};

struct SamplerDescriptor {
  std::string label;
  AddressMode address_mode_u = AddressMode::clamp_to_edge;
  AddressMode address_mode_v = AddressMode::clamp_to_edge;
  AddressMode address_mode_w = AddressMode::clamp_to_edge;
  FilterMode mag_filter = FilterMode::nearest;
  FilterMode min_filter = FilterMode::nearest;
  FilterMode mipmap_filter = FilterMode::nearest;
  float lod_min_clamp = 0.0f;
  float lod_max_clamp = 32.0f;
  CompareFunction compare = CompareFunction::undefined;
};

class Sampler {
 public:
  std::shared_ptr<SamplerInner> inner;
  explicit operator bool() const { return inner != nullptr; }
};

// Bind group layouts: one entry per binding, as the standard has them.
enum class BufferBindingType : std::uint8_t { uniform, storage, read_only_storage };
struct BufferBindingLayout {
  BufferBindingType type = BufferBindingType::uniform;
  bool has_dynamic_offset = false;
  std::uint64_t min_binding_size = 0;
};
enum class SamplerBindingType : std::uint8_t { filtering, non_filtering, comparison };
struct SamplerBindingLayout {
  SamplerBindingType type = SamplerBindingType::filtering;
};
enum class TextureSampleType : std::uint8_t { float_, unfilterable_float, depth, sint, uint };
struct TextureBindingLayout {
  TextureSampleType sample_type = TextureSampleType::float_;
  TextureViewDimension view_dimension = TextureViewDimension::d2;
  bool multisampled = false;
};
enum class StorageTextureAccess : std::uint8_t { write_only, read_only, read_write };
struct StorageTextureBindingLayout {
  StorageTextureAccess access = StorageTextureAccess::write_only;
  TextureFormat format = TextureFormat::rgba8unorm;
  TextureViewDimension view_dimension = TextureViewDimension::d2;
};

struct BindGroupLayoutEntry {
  std::uint32_t binding = 0;
  std::uint32_t visibility = 0;  // ShaderStage bits
  std::variant<BufferBindingLayout, SamplerBindingLayout, TextureBindingLayout,
               StorageTextureBindingLayout>
      type;
};

struct BindGroupLayoutDescriptor {
  std::string label;
  std::vector<BindGroupLayoutEntry> entries;
};

class BindGroupLayout {
 public:
  std::shared_ptr<BindGroupLayoutInner> inner;
  explicit operator bool() const { return inner != nullptr; }
};

struct BufferBinding {
  Buffer buffer;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;  // 0: to the end
};

struct BindGroupEntry {
  std::uint32_t binding = 0;
  std::variant<BufferBinding, Sampler, TextureView> resource;
};

struct BindGroupDescriptor {
  std::string label;
  BindGroupLayout layout;
  std::vector<BindGroupEntry> entries;
};

class BindGroup {
 public:
  std::shared_ptr<BindGroupInner> inner;
  explicit operator bool() const { return inner != nullptr; }
};

struct PipelineLayoutDescriptor {
  std::string label;
  std::vector<BindGroupLayout> bind_group_layouts;
};

class PipelineLayout {
 public:
  std::shared_ptr<PipelineLayoutInner> inner;
  explicit operator bool() const { return inner != nullptr; }
};

// A shader module is one GLSL text holding any number of entry points: each
// entry is compiled on first use with the stage macro (VERTEX, FRAGMENT or
// COMPUTE) and the entry's own name defined as `main`, so the text guards
// stage-only code with #ifdef.
struct ShaderModuleDescriptor {
  std::string label;
  std::string source;
};

class ShaderModule {
 public:
  const std::string& label() const;
  std::shared_ptr<ShaderModuleInner> inner;
  explicit operator bool() const { return inner != nullptr; }
};

// Pipeline-overridable constants, by name (gpu_backend::shaders' table), as
// 64-bit floats converted to the constant's own type.
using Constants = std::vector<std::pair<std::string, double>>;

enum class VertexStepMode : std::uint8_t { vertex, instance };

struct VertexAttribute {
  VertexFormat format = VertexFormat::float32x3;
  std::uint64_t offset = 0;
  std::uint32_t shader_location = 0;
};

struct VertexBufferLayout {
  std::uint64_t array_stride = 0;
  VertexStepMode step_mode = VertexStepMode::vertex;
  std::vector<VertexAttribute> attributes;
};

struct VertexState {
  ShaderModule module;
  std::string entry_point;
  Constants constants;
  std::vector<VertexBufferLayout> buffers;
};

enum class PrimitiveTopology : std::uint8_t {
  point_list,
  line_list,
  line_strip,
  triangle_list,
  triangle_strip
};
enum class FrontFace : std::uint8_t { ccw, cw };
enum class CullMode : std::uint8_t { none, front, back };

struct PrimitiveState {
  PrimitiveTopology topology = PrimitiveTopology::triangle_list;
  FrontFace front_face = FrontFace::ccw;
  CullMode cull_mode = CullMode::none;
  bool unclipped_depth = false;
};

enum class StencilOperation : std::uint8_t {
  keep,
  zero,
  replace,
  invert,
  increment_clamp,
  decrement_clamp,
  increment_wrap,
  decrement_wrap
};

struct StencilFaceState {
  CompareFunction compare = CompareFunction::always;
  StencilOperation fail_op = StencilOperation::keep;
  StencilOperation depth_fail_op = StencilOperation::keep;
  StencilOperation pass_op = StencilOperation::keep;
};

struct DepthStencilState {
  TextureFormat format = TextureFormat::depth32float;
  bool depth_write_enabled = false;
  CompareFunction depth_compare = CompareFunction::always;
  StencilFaceState stencil_front;
  StencilFaceState stencil_back;
  std::uint32_t stencil_read_mask = 0xFFFFFFFF;
  std::uint32_t stencil_write_mask = 0xFFFFFFFF;
  std::int32_t depth_bias = 0;
  float depth_bias_slope_scale = 0.0f;
  float depth_bias_clamp = 0.0f;
};

enum class BlendFactor : std::uint8_t {
  zero,
  one,
  src,
  one_minus_src,
  src_alpha,
  one_minus_src_alpha,
  dst,
  one_minus_dst,
  dst_alpha,
  one_minus_dst_alpha,
  src_alpha_saturated,
  constant,
  one_minus_constant
};
enum class BlendOperation : std::uint8_t { add, subtract, reverse_subtract, min, max };

struct BlendComponent {
  BlendOperation operation = BlendOperation::add;
  BlendFactor src_factor = BlendFactor::one;
  BlendFactor dst_factor = BlendFactor::zero;
};

struct BlendState {
  BlendComponent color;
  BlendComponent alpha;
};

struct ColorTargetState {
  TextureFormat format = TextureFormat::rgba8unorm;
  std::optional<BlendState> blend;
  std::uint32_t write_mask = ColorWrite::ALL;
};

struct FragmentState {
  ShaderModule module;
  std::string entry_point;
  Constants constants;
  std::vector<ColorTargetState> targets;
};

struct RenderPipelineDescriptor {
  std::string label;
  PipelineLayout layout;
  VertexState vertex;
  PrimitiveState primitive;
  std::optional<DepthStencilState> depth_stencil;
  std::uint32_t multisample_count = 1;
  std::optional<FragmentState> fragment;
};

class RenderPipeline {
 public:
  const std::string& label() const;
  std::shared_ptr<RenderPipelineInner> inner;
  explicit operator bool() const { return inner != nullptr; }
};

struct ComputePipelineDescriptor {
  std::string label;
  PipelineLayout layout;
  ShaderModule module;
  std::string entry_point;
  Constants constants;
};

class ComputePipeline {
 public:
  std::shared_ptr<ComputePipelineInner> inner;
  explicit operator bool() const { return inner != nullptr; }
};

// Only timestamps: nothing in the system counts samples.
enum class QueryType : std::uint8_t { timestamp };

struct QuerySetDescriptor {
  std::string label;
  QueryType type = QueryType::timestamp;
  std::uint32_t count = 0;
};

class QuerySet {
 public:
  std::uint32_t count() const;
  std::shared_ptr<QuerySetInner> inner;
  explicit operator bool() const { return inner != nullptr; }
};

// ---- Commands ---------------------------------------------------------------

struct Color {
  double r = 0, g = 0, b = 0, a = 0;
};

enum class LoadOp : std::uint8_t { clear, load };
enum class StoreOp : std::uint8_t { store, discard };

struct RenderPassColorAttachment {
  TextureView view;
  LoadOp load_op = LoadOp::clear;
  StoreOp store_op = StoreOp::store;
  Color clear_value;
};

struct RenderPassDepthStencilAttachment {
  TextureView view;
  LoadOp depth_load_op = LoadOp::clear;
  StoreOp depth_store_op = StoreOp::store;
  float depth_clear_value = 0.0f;
  bool depth_read_only = false;
  LoadOp stencil_load_op = LoadOp::clear;
  StoreOp stencil_store_op = StoreOp::store;
  std::uint32_t stencil_clear_value = 0;
  bool stencil_read_only = false;
};

struct PassTimestampWrites {
  QuerySet query_set;
  std::optional<std::uint32_t> beginning_of_pass_write_index;
  std::optional<std::uint32_t> end_of_pass_write_index;
};

struct RenderPassDescriptor {
  std::string label;
  // An attachment left without a view is a hole (its location is not drawn).
  std::vector<RenderPassColorAttachment> color_attachments;
  std::optional<RenderPassDepthStencilAttachment> depth_stencil_attachment;
  std::optional<PassTimestampWrites> timestamp_writes;
};

struct ComputePassDescriptor {
  std::string label;
  std::optional<PassTimestampWrites> timestamp_writes;
};

struct Origin3d {
  std::uint32_t x = 0, y = 0, z = 0;
};

struct TexelCopyTextureInfo {
  Texture texture;
  std::uint32_t mip_level = 0;
  Origin3d origin{};
  TextureAspect aspect = TextureAspect::all;
};

struct TexelCopyBufferLayout {
  std::uint64_t offset = 0;
  std::uint32_t bytes_per_row = 0;
  std::uint32_t rows_per_image = 0;  // 0: the copy's height
};

struct TexelCopyBufferInfo {
  Buffer buffer;
  TexelCopyBufferLayout layout;
};

struct EncoderState;

class RenderPass {
 public:
  void set_pipeline(const RenderPipeline& pipeline);
  void set_bind_group(std::uint32_t index, const BindGroup& group,
                      std::span<const std::uint32_t> dynamic_offsets = {});
  void set_vertex_buffer(std::uint32_t slot, const Buffer& buffer, std::uint64_t offset = 0);
  void set_index_buffer(const Buffer& buffer, IndexFormat format, std::uint64_t offset = 0);
  // In target pixels, y down from the top, as the standard has it.
  void set_viewport(float x, float y, float width, float height, float min_depth, float max_depth);
  void set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);
  void set_stencil_reference(std::uint32_t reference);
  void set_blend_constant(const Color& color);
  void draw(std::uint32_t vertex_count, std::uint32_t instance_count = 1,
            std::uint32_t first_vertex = 0, std::uint32_t first_instance = 0);
  void draw_indexed(std::uint32_t index_count, std::uint32_t instance_count = 1,
                    std::uint32_t first_index = 0, std::int32_t base_vertex = 0,
                    std::uint32_t first_instance = 0);
  void end();

  RenderPass() = default;
  RenderPass(RenderPass&& other) noexcept;
  RenderPass& operator=(RenderPass&& other) noexcept;
  ~RenderPass();

  EncoderState* state = nullptr;
};

class ComputePass {
 public:
  void set_pipeline(const ComputePipeline& pipeline);
  void set_bind_group(std::uint32_t index, const BindGroup& group,
                      std::span<const std::uint32_t> dynamic_offsets = {});
  void dispatch_workgroups(std::uint32_t x, std::uint32_t y = 1, std::uint32_t z = 1);
  void end();

  ComputePass() = default;
  ComputePass(ComputePass&& other) noexcept;
  ComputePass& operator=(ComputePass&& other) noexcept;
  ~ComputePass();

  EncoderState* state = nullptr;
};

class CommandBuffer {
 public:
  std::shared_ptr<CommandBufferInner> inner;
};

class CommandEncoder {
 public:
  // Only one pass may be open at a time; the pass must end before the
  // encoder records anything else.
  RenderPass begin_render_pass(const RenderPassDescriptor& descriptor);
  ComputePass begin_compute_pass(const ComputePassDescriptor& descriptor = {});
  void copy_buffer_to_buffer(const Buffer& source, std::uint64_t source_offset,
                             const Buffer& destination, std::uint64_t destination_offset,
                             std::uint64_t size);
  void copy_buffer_to_texture(const TexelCopyBufferInfo& source,
                              const TexelCopyTextureInfo& destination, const Extent3d& size);
  void copy_texture_to_buffer(const TexelCopyTextureInfo& source,
                              const TexelCopyBufferInfo& destination, const Extent3d& size);
  void copy_texture_to_texture(const TexelCopyTextureInfo& source,
                               const TexelCopyTextureInfo& destination, const Extent3d& size);
  // Copies a region of one colour texture into a region of another whose
  // format or size may differ: each texel converted (an sRGB destination
  // encodes the linear values), scaled with linear filtering when the sizes
  // differ. The source needs COPY_SRC, the destination COPY_DST.
  void blit_texture_to_texture(const TexelCopyTextureInfo& source, const Extent3d& source_size,
                               const TexelCopyTextureInfo& destination, const Extent3d& destination_size);
  void clear_buffer(const Buffer& buffer, std::uint64_t offset = 0, std::uint64_t size = 0);
  // Queries never written resolve to 0.
  void resolve_query_set(const QuerySet& set, std::uint32_t first, std::uint32_t count,
                         const Buffer& destination, std::uint64_t offset);
  CommandBuffer finish();

  std::shared_ptr<EncoderState> state;
};

// ---- Device and queue -------------------------------------------------------

enum class Maintain : std::uint8_t { poll, wait };

struct PollResult {
  bool queue_empty = false;
  std::optional<std::string> error;
};

class Queue {
 public:
  // Submits in order; returns the submission's number.
  std::uint64_t submit(std::vector<CommandBuffer> buffers) const;
  // Writes land before any command buffer submitted after the call.
  void write_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::byte> data) const;
  void write_texture(const TexelCopyTextureInfo& destination, std::span<const std::byte> data,
                     const TexelCopyBufferLayout& layout, const Extent3d& size) const;
  // The callback runs from a later poll, once the work submitted so far is done.
  void on_submitted_work_done(std::function<void()> callback) const;
  // Nanoseconds per timestamp tick.
  float get_timestamp_period() const;

  std::shared_ptr<DeviceShared> shared;
  // Shared by all Device and Queue copies of one device (see request_device).
  std::shared_ptr<void> hold;
};

class Device {
 public:
  Buffer create_buffer(const BufferDescriptor& descriptor) const;
  // A buffer made with its contents in one step.
  Buffer create_buffer_init(const std::string& label, std::uint32_t usage,
                            std::span<const std::byte> contents) const;
  Texture create_texture(const TextureDescriptor& descriptor) const;
  Sampler create_sampler(const SamplerDescriptor& descriptor) const;
  BindGroupLayout create_bind_group_layout(const BindGroupLayoutDescriptor& descriptor) const;
  BindGroup create_bind_group(const BindGroupDescriptor& descriptor) const;
  PipelineLayout create_pipeline_layout(const PipelineLayoutDescriptor& descriptor) const;
  ShaderModule create_shader_module(const ShaderModuleDescriptor& descriptor) const;
  RenderPipeline create_render_pipeline(const RenderPipelineDescriptor& descriptor) const;
  ComputePipeline create_compute_pipeline(const ComputePipelineDescriptor& descriptor) const;
  QuerySet create_query_set(const QuerySetDescriptor& descriptor) const;
  CommandEncoder create_command_encoder(const std::string& label = {}) const;

  // Runs the callbacks of finished work and lets go of objects the card is
  // done with. `wait` blocks until the work submitted so far is done.
  PollResult poll(Maintain maintain = Maintain::poll) const;

  // Errors of creation calls go to the innermost open error scope of the
  // calling thread; with none open they go to the device's error handler,
  // which logs "[gpu] the card: ..." and stops the program.
  void push_error_scope() const;
  std::optional<std::string> pop_error_scope() const;

  Features features() const;
  Limits limits() const;
  const std::string& label() const;

  std::shared_ptr<DeviceShared> shared;
  // Shared by all Device and Queue copies of one device (see request_device).
  std::shared_ptr<void> hold;
  explicit operator bool() const { return shared != nullptr; }
};

// ---- Surfaces (a window's pictures) -----------------------------------------

enum class PresentMode : std::uint8_t { fifo, fifo_relaxed, immediate, mailbox };

struct SurfaceConfiguration {
  std::uint32_t usage = TextureUsage::RENDER_ATTACHMENT;
  TextureFormat format = TextureFormat::bgra8unorm;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  PresentMode present_mode = PresentMode::fifo;
};

struct SurfaceCapabilities {
  std::vector<TextureFormat> formats;
  std::vector<PresentMode> present_modes;
};

struct SurfaceTexture {
  Texture texture;
  bool suboptimal = false;
  // Hands the picture over to be shown; the texture must not be used
  // afterwards. It is shown on the surface's own thread, once drawn on a
  // software card; nothing waits for it (Surface::on_its_way).
  void present();
  std::shared_ptr<SurfaceInner> surface;
  std::uint32_t image = 0;
};

// Surface::get_current_texture's failure while the last picture is on its
// way or the next is being taken: no fault, the next refresh asks again.
inline constexpr std::string_view ON_ITS_WAY = "the last picture is still on its way to the screen";

class Surface {
 public:
  SurfaceCapabilities get_capabilities(const Adapter& adapter) const;
  engine::Status configure(const Device& device, const SurfaceConfiguration& configuration) const;
  // The next picture to draw into, taken ahead on the surface's thread; none
  // while the last one is on its way or the next is still being taken.
  engine::Result<SurfaceTexture> get_current_texture() const;
  // Whether the picture handed to `present` is not yet shown or the next not
  // yet taken. Nothing waits for it, so the window serves its events meanwhile.
  bool on_its_way() const;
  // Waits, at most `bound`, until the picture is shown and the next taken;
  // true once they are (tests).
  bool settle(std::chrono::milliseconds bound) const;
  // Runs `run` on the surface's thread just before each picture is shown (tests).
  void before_show(std::function<void()> run) const;

  std::shared_ptr<SurfaceInner> inner;
};

}  // namespace gpu_backend
