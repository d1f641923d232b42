// Shader modules and the render and compute pipelines made from them.

// Vulkan's structures are made as `VkX x{VK_STRUCTURE_TYPE_X}` with the
// rest zero, which is what this warning is about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/core/src/log.hpp"
#include "engine/gpu/src/gpu_backend/inner.hpp"
#include "engine/gpu/src/gpu_backend/pipeline_cache.hpp"
#include "engine/gpu/src/gpu_backend/programs.hpp"
#include "engine/gpu/src/gpu_backend/vulkan.hpp"

namespace gpu_backend {

// ---- Shader modules ---------------------------------------------------------

ShaderModuleInner::~ShaderModuleInner() {
  // A module that was never given a device has no Vulkan objects to let go of, so it returns
  // before `device` is read.
  if (!device) return;
  VkDevice d = device->device;
  std::vector<VkShaderModule> modules;
  for (auto& s : stages) {
    if (s->module) modules.push_back(s->module);
  }
  // Carried stages live in the lookups, apart from `stages`, so both lists are walked. One entry
  // may have a Vulkan module in each: the carried one, and the one made from the text after a
  // fallback.
  for (auto& l : lookups) {
    if (l.carried && l.carried->module) modules.push_back(l.carried->module);
  }
  if (modules.empty()) return;
  // The work is handed to the device to run later, when this object may be gone. The lambda
  // therefore copies the device handle and the list and captures nothing of `this`.
  device->after_current([d, modules] {
    for (VkShaderModule m : modules) vkDestroyShaderModule(d, m, nullptr);
  });
}

namespace {

// Makes the stage's Vulkan module from its words; Vulkan's refusal as text.
std::optional<std::string> make_module(DeviceShared& device, CompiledStage& stage, const std::string& label) {
  VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  // Vulkan wants the size in bytes, while `spirv` counts 32-bit words: 300 words give 1200.
  info.codeSize = stage.spirv.size() * 4;
  info.pCode = stage.spirv.data();
  VkResult r = vkCreateShaderModule(device.device, &info, nullptr, &stage.module);
  if (r != VK_SUCCESS) {
    // A null module is how the rest of the file knows that nothing was loaded: compiled() tries
    // again at the next ask, and the destructor passes over it.
    stage.module = VK_NULL_HANDLE;
    return vk_text(r);
  }
  device.name(VK_OBJECT_TYPE_SHADER_MODULE, handle_bits(stage.module), fmt::format("{} {}", label, stage.entry));
  return std::nullopt;
}

// The stage's reads go into the module's once (mutex held).
void note_reads(ShaderModuleInner& module, const CompiledStage& stage) {
  // compiled() and look_up() can both bring in the same stage and entry, once from the text and
  // once from the programs file. The check keeps a second entry for it out of the list.
  if (!module.reads.find(stage.stage, stage.entry))
    module.reads.entries.push_back(reads::Reads::of(stage.spirv, stage.stage, stage.entry));
}

// One entry of a text compiled: what every module of that text shares.
struct Compiled {
  // Shared as const between modules and threads once compile_text() returns it, so each module
  // copies the fields into its own CompiledStage, and puts its own Vulkan module there.
  std::vector<std::uint32_t> spirv;
  std::map<std::uint32_t, shaders::ConstantKind> constants;
  programs::Facts facts;
  reads::Entry reads;
};

// Compiles one entry and derives from its words all that later steps ask for: the declared
// constants, the facts and the reads. It keeps nothing itself; compile_kept() and compiled()
// decide where the result stays. On failure it returns the compiler's message.
engine::Result<std::shared_ptr<const Compiled>> compile_text(const std::string& source, const std::string& label,
                                                             shaders::Stage which, const std::string& entry) {
  // Counted before compiling, so a failed compile counts too, as do both compiles when two threads
  // race for one key in compile_kept().
  pipeline_cache::COUNTS.compiled.fetch_add(1);
  auto words = shaders::compile(source, label, which, entry);
  if (!words) return engine::Error{words.error()};
  auto made = std::make_shared<Compiled>();
  made->spirv = std::move(words.value());
  made->constants = shaders::constants_of(made->spirv);
  made->facts = programs::Facts::of(made->spirv);
  made->reads = reads::Reads::of(made->spirv, which, entry);
  return std::shared_ptr<const Compiled>(std::move(made));
}

// Stages compiled while devices keep what they made, by program key, for
// the whole process (a failed compile is not kept: its message names the
// module that asked).
std::mutex compiled_mutex;
// Guarded by `compiled_mutex`. Entries are added by compile_kept() and not removed, so the map
// grows by one for each distinct program key that compiled.
std::map<programs::Key, std::shared_ptr<const Compiled>> compiled_once;

// Looks the key up, compiles on a miss, then files the result. The lock is let go while compiling,
// so that a long compile does not hold up threads asking for other stages. The price is that two
// threads may compile the same text at once; both then return the entry filed first.
engine::Result<std::shared_ptr<const Compiled>> compile_kept(programs::Key key, const std::string& source,
                                                             const std::string& label, shaders::Stage which,
                                                             const std::string& entry) {
  {
    std::lock_guard lock(compiled_mutex);
    if (auto found = compiled_once.find(key); found != compiled_once.end()) {
      pipeline_cache::COUNTS.stages.fetch_add(1);
      return found->second;
    }
  }
  auto made = compile_text(source, label, which, entry);
  if (!made) return made;
  std::lock_guard lock(compiled_mutex);
  // Another thread may have compiled it meanwhile: the first one stays.
  return compiled_once.emplace(key, std::move(*made)).first->second;
}

}  // namespace

// Gives the module's own stage for an entry, compiling it from the text at the first ask. The
// mutex is held throughout, so a second thread asking the same module waits and then finds the
// stage made. The pointer returned stays good for the module's life, since `stages` holds each
// stage by its own allocation and may grow around it. With `dry` the words are made but no Vulkan
// module.
engine::Result<const CompiledStage*> ShaderModuleInner::compiled(shaders::Stage which, const std::string& entry,
                                                                 bool dry) {
  std::lock_guard lock(mutex);
  CompiledStage* found = nullptr;
  for (auto& s : stages) {
    if (s->stage == which && s->entry == entry) found = s.get();
  }
  if (!found) {
    auto made = std::make_unique<CompiledStage>();
    made->stage = which;
    made->entry = entry;
    // The key is needed only for what is shared beyond this module, so hashing the source is put
    // off until a device keeps things. The hash is filled in here and not through module_hash(),
    // which would take the mutex already held.
    if (device->keeping) {
      if (!hash) hash = programs::module_hash(source);
      made->key = programs::program_key(*hash, which, entry);
    }
    auto compiled = device->keeping ? compile_kept(made->key, source, label, which, entry)
                                    : compile_text(source, label, which, entry);
    if (compiled) {
      const Compiled& c = **compiled;
      made->spirv = c.spirv;
      made->constants = c.constants;
      made->facts = c.facts;
      // look_up() may have noted this entry's reads already, when a carried stage was loaded first
      // and its pipeline then failed.
      if (!reads.find(which, entry)) reads.entries.push_back(c.reads);
    } else {
      // The message stays with the stage, so later asks of this module return the same error
      // without compiling the text again. Other modules of the same text do compile it again, as
      // compile_kept() files no failures.
      made->error = compiled.error();
    }
    stages.push_back(std::move(made));
    found = stages.back().get();
  }
  if (!found->error.empty()) return engine::Error{found->error};
  // Made separately from compiling, because the stage may have been compiled by a dry ask before,
  // or its module refused earlier. In both cases the words are there and only this step is
  // repeated.
  if (!dry && !found->module) {
    if (auto refused = make_module(*device, *found, label))
      return engine::fail("the shader \"{}\" entry {} was not loaded: {}", label, entry, *refused);
  }
  return found;
}

// Fills the hash at the first call and returns a copy, so the caller holds no reference into the
// module after the mutex is released. It must not be called with the mutex held.
programs::Key ShaderModuleInner::module_hash() {
  std::lock_guard lock(mutex);
  if (!hash) hash = programs::module_hash(source);
  return *hash;
}

// Only records the device, label and text. Nothing is compiled here, so an error in the text first
// shows when a pipeline asks for one of its entries.
ShaderModule Device::create_shader_module(const ShaderModuleDescriptor& descriptor) const {
  auto inner = std::make_shared<ShaderModuleInner>();
  inner->device = shared;
  inner->label = descriptor.label;
  inner->source = descriptor.source;
  return ShaderModule{inner};
}

const std::string& ShaderModule::label() const { return inner->label; }

// ---- Stage loading ----------------------------------------------------------

namespace {

// Looks the stage up in the programs file, once per module, stage and entry
// (mutex held); later pipelines of the stage count as the first did.
const Lookup& look_up(ShaderModuleInner& module, const programs::File& file, programs::Key key,
                      shaders::Stage stage, const std::string& entry) {
  // A miss or a refusal is remembered as well as a hit, so the file is asked and the words are
  // validated at most once per stage and entry of a module.
  for (const Lookup& l : module.lookups) {
    if (l.stage == stage && l.entry == entry) return l;
  }
  Lookup l{stage, entry};
  if (auto program = file.take(key)) {
    // Damaged words never reach the driver: the hit must validate first.
    if (auto refused = programs::invalid(program->words)) {
      l.outcome = Lookup::Outcome::not_loaded;
      l.why = *refused;
    } else {
      // Kept in the lookup and not in `stages`, so that compiled() does not find it. If the card
      // later refuses a pipeline made of it, the second try compiles a fresh stage from the text.
      auto carried = std::make_unique<CompiledStage>();
      carried->stage = stage;
      carried->entry = entry;
      carried->carried = true;
      carried->key = key;
      carried->spirv = std::move(program->words);
      carried->constants = shaders::constants_of(carried->spirv);
      carried->facts = std::move(program->facts);
      if (auto failed = make_module(*module.device, *carried, module.label)) {
        l.outcome = Lookup::Outcome::not_loaded;
        l.why = *failed;
      } else {
        note_reads(module, *carried);
        l.outcome = Lookup::Outcome::hit;
        l.carried = std::move(carried);
      }
    }
  }
  module.lookups.push_back(std::move(l));
  return module.lookups.back();
}

}  // namespace

// Picks where a stage comes from: the programs file when there is one and the caller passes
// `carried`, otherwise the text. A hit adds one to `*carried`, which tells make_with_fallback()
// whether a failed pipeline is worth a second try. A null `carried` means text only, and then no
// lookup is counted either.
engine::Result<const CompiledStage*> load_stage(ShaderModuleInner& module, shaders::Stage stage,
                                                const std::string& entry, std::uint32_t* carried) {
  const programs::Mode& mode = programs::mode();
  const bool dry = programs::DRY;
  if (std::holds_alternative<programs::Off>(mode)) return module.compiled(stage, entry, dry);

  const programs::Key key = programs::program_key(module.module_hash(), stage, entry);
  const programs::File* file = programs::file_of(mode);
  if (carried && !dry && file) {
    // The answer is copied out under the mutex because look_up() returns a reference into a
    // vector, which another thread's lookup may move once the lock is gone. The `hit` pointer
    // itself stays good: the stage has its own allocation and lives as long as the module.
    Lookup::Outcome outcome;
    std::string why;
    const CompiledStage* hit = nullptr;
    {
      std::lock_guard lock(module.mutex);
      const Lookup& l = look_up(module, *file, key, stage, entry);
      outcome = l.outcome;
      why = l.why;
      hit = l.carried.get();
    }
    if (outcome == Lookup::Outcome::hit) {
      programs::PROGRAM_COUNTS.from_file.fetch_add(1);
      *carried += 1;
      return hit;
    }
    // Reached by every lookup that gave no stage, whether the file lacked it or its words were
    // refused. Both go on to the text below, and the two counts beneath tell them apart.
    programs::OLD_WAY += 1;
    if (outcome == Lookup::Outcome::not_held) {
      programs::PROGRAM_COUNTS.not_held.fetch_add(1);
    } else if (programs::PROGRAM_COUNTS.not_loaded.fetch_add(1) == 0) {
      // Logged only by the thread that moves the count from 0 to 1, so many refused stages give
      // one line. fall_back() adds to the same count, so a fallback that came first keeps this
      // line out of the log.
      engine::log::line("programs", "this machine does not load the carried programs ({}): made as before", why);
    }
  }
  auto made = module.compiled(stage, entry, dry);
  if (!made) return made;
  // Dumping needs the words and the facts but no Vulkan module, so it works on a dry run too.
  if (std::holds_alternative<programs::Dump>(mode)) {
    programs::dump(key, shaders::text_for(module.source, stage, entry), (*made)->facts, (*made)->spirv);
  }
  return made;
}

// ---- Pipelines --------------------------------------------------------------

namespace {

// Why a pipeline was not made: its kind, the stages it concerns, its text.
struct Failure {
  // debug() goes into the log line of a fallback, while `text` alone is what reaches the device's
  // error report in make_with_fallback().
  std::string kind;
  std::string stages;
  std::string text;
  std::string debug() const { return fmt::format("{} {{ stages: [{}], text: \"{}\" }}", kind, stages, text); }
};

// The specialization of one stage: the constants it reads, by name through
// the shared table.
struct Specialization {
  // `info` points into `entries` and `data` of this same object. It must therefore stay alive and
  // uncopied until the pipeline is created; the make functions hold theirs as locals for that
  // reason. fill() appends, so each object is filled once.
  std::vector<VkSpecializationMapEntry> entries;
  std::vector<std::byte> data;
  VkSpecializationInfo info{};

  std::optional<Failure> fill(ShaderModuleInner& module, const CompiledStage& stage,
                              const Constants& constants, const std::string& pipeline) {
    // Every name is checked against the shared table before any is used, even names this stage
    // does not read. A misspelt constant is thus an error and not silently dropped, and the lookup
    // of the id further down can be dereferenced without a test.
    for (const auto& [name, value] : constants) {
      if (!shaders::constant_id(name))
        return Failure{"Constants", "", fmt::format("the pipeline \"{}\" sets the constant {}, which no shader knows",
                                                    pipeline, name)};
    }
    Constants read;
    {
      std::lock_guard lock(module.mutex);
      read = module.reads.filter(stage.stage, stage.entry, constants);
    }
    for (const auto& [name, value] : read) {
      auto id = *shaders::constant_id(name);
      auto kind = stage.constants.find(id);
      // A constant the stage does not declare is the other stage's.
      if (kind == stage.constants.end()) continue;
      auto bytes = shaders::constant_bytes(kind->second, value);
      // The offset is the length of the data before this value is appended. Two constants of four
      // bytes each get offsets 0 and 4, and `dataSize` ends at 8.
      entries.push_back({id, static_cast<std::uint32_t>(data.size()), bytes.size()});
      data.insert(data.end(), bytes.begin(), bytes.end());
    }
    // Taken after the loop, since growing the vectors may move what they hold. With no constants
    // read the counts are zero, and Vulkan then reads neither pointer.
    info.mapEntryCount = static_cast<std::uint32_t>(entries.size());
    info.pMapEntries = entries.data();
    info.dataSize = data.size();
    info.pData = data.data();
    return std::nullopt;
  }
};

// The card's render pipeline for a descriptor and its loaded stages.
VkResult create_render_state(DeviceShared& device, const RenderPipelineDescriptor& descriptor,
                             std::span<const VkPipelineShaderStageCreateInfo> stages, VkPipelineLayout layout,
                             VkPipeline* out) {
  // Binding numbers are the buffers' places in the descriptor, so a buffer without attributes
  // leaves a gap and does not shift the rest. With three buffers and the middle one empty,
  // bindings 0 and 2 are declared, and the attributes of the third still name 2.
  std::vector<VkVertexInputBindingDescription> bindings;
  std::vector<VkVertexInputAttributeDescription> attributes;
  for (std::uint32_t i = 0; i < descriptor.vertex.buffers.size(); ++i) {
    const auto& b = descriptor.vertex.buffers[i];
    if (b.attributes.empty()) continue;
    bindings.push_back({i, static_cast<std::uint32_t>(b.array_stride),
                        b.step_mode == VertexStepMode::instance ? VK_VERTEX_INPUT_RATE_INSTANCE
                                                                : VK_VERTEX_INPUT_RATE_VERTEX});
    for (const auto& a : b.attributes)
      attributes.push_back({a.shader_location, i, vk_vertex(a.format), static_cast<std::uint32_t>(a.offset)});
  }
  VkPipelineVertexInputStateCreateInfo vertex{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  vertex.vertexBindingDescriptionCount = static_cast<std::uint32_t>(bindings.size());
  vertex.pVertexBindingDescriptions = bindings.data();
  vertex.vertexAttributeDescriptionCount = static_cast<std::uint32_t>(attributes.size());
  vertex.pVertexAttributeDescriptions = attributes.data();

  VkPipelineInputAssemblyStateCreateInfo assembly{
      VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
  switch (descriptor.primitive.topology) {
    case PrimitiveTopology::point_list: assembly.topology = VK_PRIMITIVE_TOPOLOGY_POINT_LIST; break;
    case PrimitiveTopology::line_list: assembly.topology = VK_PRIMITIVE_TOPOLOGY_LINE_LIST; break;
    case PrimitiveTopology::line_strip: assembly.topology = VK_PRIMITIVE_TOPOLOGY_LINE_STRIP; break;
    case PrimitiveTopology::triangle_list: assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST; break;
    case PrimitiveTopology::triangle_strip:
      assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
      break;
  }

  // Only the counts are given. The rectangles are dynamic states below, so they are set while
  // recording and one pipeline serves targets of different sizes.
  VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
  viewport.viewportCount = 1;
  viewport.scissorCount = 1;

  VkPipelineRasterizationStateCreateInfo raster{
      VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
  // Unclipped depth: no clipping against near and far, depth held to the range.
  raster.depthClampEnable = descriptor.primitive.unclipped_depth && device.features.depth_clip_control;
  raster.polygonMode = VK_POLYGON_MODE_FILL;
  raster.cullMode = descriptor.primitive.cull_mode == CullMode::front  ? VK_CULL_MODE_FRONT_BIT
                    : descriptor.primitive.cull_mode == CullMode::back ? VK_CULL_MODE_BACK_BIT
                                                                       : VK_CULL_MODE_NONE;
  raster.frontFace = descriptor.primitive.front_face == FrontFace::ccw ? VK_FRONT_FACE_COUNTER_CLOCKWISE
                                                                       : VK_FRONT_FACE_CLOCKWISE;
  // Vulkan requires a width of 1.0 unless the wideLines feature is on, and the zero left by the
  // initializer would be invalid.
  raster.lineWidth = 1.0f;

  VkPipelineMultisampleStateCreateInfo multisample{
      VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
  multisample.rasterizationSamples =
      descriptor.multisample_count == 4 ? VK_SAMPLE_COUNT_4_BIT : VK_SAMPLE_COUNT_1_BIT;

  VkPipelineDepthStencilStateCreateInfo depth{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
  // Each stays undefined unless the format has that aspect. A format with both puts the same
  // Vulkan format in both; a depth-only one leaves the stencil format undefined, which tells
  // Vulkan there is no such attachment.
  VkFormat depth_format = VK_FORMAT_UNDEFINED, stencil_format = VK_FORMAT_UNDEFINED;
  if (const auto& ds = descriptor.depth_stencil) {
    if (has_depth(ds->format)) {
      depth_format = vk_format(ds->format);
      depth.depthTestEnable = VK_TRUE;
      depth.depthWriteEnable = ds->depth_write_enabled;
      depth.depthCompareOp = vk_compare(ds->depth_compare);
    }
    if (has_stencil(ds->format)) {
      stencil_format = vk_format(ds->format);
      depth.stencilTestEnable = VK_TRUE;
      // Both faces take their masks from the descriptor's single read and write mask. The
      // reference value is left at zero here because it is a dynamic state.
      auto face = [&](const StencilFaceState& s) {
        VkStencilOpState o{};
        o.failOp = vk_stencil(s.fail_op);
        o.passOp = vk_stencil(s.pass_op);
        o.depthFailOp = vk_stencil(s.depth_fail_op);
        o.compareOp = vk_compare(s.compare);
        o.compareMask = ds->stencil_read_mask;
        o.writeMask = ds->stencil_write_mask;
        return o;
      };
      depth.front = face(ds->stencil_front);
      depth.back = face(ds->stencil_back);
    }
  }
  if (descriptor.depth_stencil && descriptor.depth_stencil->depth_bias != 0) {
    raster.depthBiasEnable = VK_TRUE;
    raster.depthBiasConstantFactor = static_cast<float>(descriptor.depth_stencil->depth_bias);
    raster.depthBiasSlopeFactor = descriptor.depth_stencil->depth_bias_slope_scale;
    raster.depthBiasClamp = descriptor.depth_stencil->depth_bias_clamp;
  }

  std::vector<VkPipelineColorBlendAttachmentState> blends;
  std::vector<VkFormat> color_formats;
  // Without a fragment stage both lists stay empty and the pipeline has no colour attachments, as
  // for a pass that writes depth alone. Otherwise each target adds one item to both, so index i
  // means the same target in the formats and in the blends.
  if (descriptor.fragment) {
    for (const auto& t : descriptor.fragment->targets) {
      VkPipelineColorBlendAttachmentState b{};
      color_formats.push_back(vk_format(t.format));
      b.colorWriteMask = t.write_mask;
      // Without a blend the zeroed state leaves blending off, and the target takes the shader's
      // colour as it is, still under the write mask.
      if (t.blend) {
        b.blendEnable = VK_TRUE;
        b.srcColorBlendFactor = vk_blend(t.blend->color.src_factor);
        b.dstColorBlendFactor = vk_blend(t.blend->color.dst_factor);
        b.colorBlendOp = vk_blend_op(t.blend->color.operation);
        b.srcAlphaBlendFactor = vk_blend(t.blend->alpha.src_factor);
        b.dstAlphaBlendFactor = vk_blend(t.blend->alpha.dst_factor);
        b.alphaBlendOp = vk_blend_op(t.blend->alpha.operation);
      }
      blends.push_back(b);
    }
  }
  VkPipelineColorBlendStateCreateInfo blend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
  blend.attachmentCount = static_cast<std::uint32_t>(blends.size());
  blend.pAttachments = blends.data();

  // Whoever records with the pipeline must set these before drawing, where the draw uses them, as
  // the pipeline carries no value of its own for them. The count below must equal the length of
  // this array.
  VkDynamicState dynamic_states[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                     VK_DYNAMIC_STATE_STENCIL_REFERENCE,
                                     VK_DYNAMIC_STATE_BLEND_CONSTANTS};
  VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
  dynamic.dynamicStateCount = 4;
  dynamic.pDynamicStates = dynamic_states;

  // The pipeline is made for dynamic rendering: the formats are given here, chained through
  // `pNext`, and no render pass is named. They must match the attachments of the rendering it is
  // used in.
  VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
  rendering.colorAttachmentCount = static_cast<std::uint32_t>(color_formats.size());
  rendering.pColorAttachmentFormats = color_formats.data();
  rendering.depthAttachmentFormat = depth_format;
  rendering.stencilAttachmentFormat = stencil_format;

  VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
  info.pNext = &rendering;
  info.stageCount = static_cast<std::uint32_t>(stages.size());
  info.pStages = stages.data();
  info.pVertexInputState = &vertex;
  info.pInputAssemblyState = &assembly;
  info.pViewportState = &viewport;
  info.pRasterizationState = &raster;
  info.pMultisampleState = &multisample;
  info.pDepthStencilState = &depth;
  info.pColorBlendState = &blend;
  info.pDynamicState = &dynamic;
  info.layout = layout;
  // `info` holds pointers to the locals and vectors above, so the call has to be made before they
  // go out of scope. The cache is null when the device has none open, which Vulkan accepts.
  return vkCreateGraphicsPipelines(device.device, device.pipeline_cache, 1, &info, nullptr, out);
}


}  // namespace

// Makes the placeholder pipelines that dry runs hand out in place of real ones. They are made once
// per device at the first ask, with other threads waiting until they are done, and belong to the
// device: a PipelineInner holding one is marked `stand_in` so that it does not destroy it.
const programs::StandIn& stand_in(DeviceShared& device) {
  std::call_once(device.stand_in_once, [&] {
    programs::StandIn& s = device.stand_in;
    VkPipelineLayoutCreateInfo layout{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    vkCreatePipelineLayout(device.device, &layout, nullptr, &s.layout);
    auto module = [&](shaders::Stage stage, const char* entry) {
      auto words = shaders::compile(programs::STAND_IN_TEXT, "stand-in", stage, entry);
      VkShaderModule m = VK_NULL_HANDLE;
      // A text that does not compile gives a null module, as a refusal by Vulkan does, so the one
      // test below covers both.
      if (!words) return m;
      VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
      info.codeSize = words->size() * 4;
      info.pCode = words->data();
      vkCreateShaderModule(device.device, &info, nullptr, &m);
      return m;
    };
    VkShaderModule v = module(shaders::Stage::vertex, "stand_v");
    VkShaderModule f = module(shaders::Stage::fragment, "stand_f");
    VkShaderModule c = module(shaders::Stage::compute, "stand_c");
    if (!v || !f || !c) {
      engine::log::line("gpu", "the stand-in's programs were not made");
      std::abort();
    }
    VkPipelineShaderStageCreateInfo stages[2] = {{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO},
                                                 {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO}};
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = v;
    // The pipelines in this file ask for "main" whatever entry the descriptor named. The entry is
    // chosen when the words are compiled or looked up, not here.
    stages[0].pName = "main";
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = f;
    stages[1].pName = "main";
    // Everything at its default but one bgra8unorm colour target.
    RenderPipelineDescriptor d;
    d.fragment = FragmentState{ShaderModule{}, "stand_f", {}, {{TextureFormat::bgra8unorm, std::nullopt, ColorWrite::ALL}}};
    VkResult r = create_render_state(device, d, stages, s.layout, &s.render);
    VkComputePipelineCreateInfo compute{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
    compute.stage = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    compute.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    compute.stage.module = c;
    compute.stage.pName = "main";
    compute.layout = s.layout;
    VkResult rc = vkCreateComputePipelines(device.device, VK_NULL_HANDLE, 1, &compute, nullptr, &s.compute);
    // Vulkan needs a shader module only while a pipeline is being made from it, so these go at
    // once. They go before the results are looked at, and the results are kept in `r` and `rc` for
    // that.
    for (VkShaderModule m : {v, f, c}) vkDestroyShaderModule(device.device, m, nullptr);
    // The placeholders come from a fixed, valid text: a card that refuses
    // them is not one this program can go on with.
    if (r != VK_SUCCESS) {
      engine::log::line("gpu", "the stand-in's pipeline: {}", vk_text(r));
      std::abort();
    }
    if (rc != VK_SUCCESS) {
      engine::log::line("gpu", "the stand-in's compute pipeline: {}", vk_text(rc));
      std::abort();
    }
  });
  return device.stand_in;
}

namespace {

// Pipelines made of carried stages that the card refused are made again
// from their text; the first time says so.
std::atomic<bool> fell_back{false};

// Moves the stages of a failed try from one count to the other. If both stages of a render
// pipeline were carried, `from_file` drops by 2 and `not_loaded` and `OLD_WAY` rise by 2. A stage
// that missed the file was counted by load_stage() already and is not in `carried`.
void fall_back(std::uint32_t carried, const Failure& failure) {
  programs::PROGRAM_COUNTS.from_file.fetch_sub(carried);
  programs::PROGRAM_COUNTS.not_loaded.fetch_add(carried);
  programs::OLD_WAY += carried;
  // The exchange lets just one thread see false, so the line is written once per process.
  if (!fell_back.exchange(true)) {
    engine::log::line("programs",
                      "this machine makes no pipeline of the carried programs ({}): made from their text as before",
                      failure.debug());
  }
}

// Given as the failure's text when second_refused() asks for it. The card is not asked at all, and
// the pipeline then goes through the same fallback as after a real refusal.
constexpr const char* REFUSED = "refused for the check (QM_PROGRAMS_SECOND=refuse)";

// The key below feeds every field of these; a field added must join it.
static_assert(sizeof(DepthStencilState) == 32 && sizeof(StencilFaceState) == 4 && sizeof(PrimitiveState) == 4 &&
              sizeof(ColorTargetState) == 12 && sizeof(BlendState) == 6 && sizeof(VertexAttribute) == 24 &&
              sizeof(VertexBufferLayout) == 40 && sizeof(RenderPipelineDescriptor) == 296 &&
              sizeof(ComputePipelineDescriptor) == 120);

// The key of everything a pipeline is made of, for the pipelines a device
// keeps: each stage's words (by the key of what they were made of) with the
// constants handed to it, the layout as Vulkan defines it (a pipeline serves
// every layout defined alike), and every state the descriptor sets. None
// when a stage's words have no key.
struct Keyed {
  programs::Fnv f = programs::Fnv::basis();
  // Once cleared it stays cleared: one stage without a key makes key() give none, and the pipeline
  // is then made without being looked up or kept.
  bool whole = true;

  void u32(std::uint32_t v) { f.u32(v); }
  // The bits are fed and not the value, so 0.0 and -0.0 give different keys though they compare
  // equal. That costs at most one more pipeline, and never joins two that differ.
  void real(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    f.u32(bits);
  }
  // Each list is preceded by its length, so that different groupings do not read alike. Two groups
  // of one entry feed 2, 1, a, 1, b, while one group of two feeds 1, 2, a, b. Entries are fed in
  // their listed order, so the same bindings listed otherwise give another key.
  void layout(const PipelineLayoutInner& l) {
    u32(static_cast<std::uint32_t>(l.groups.size()));
    for (const BindGroupLayout& g : l.groups) {
      u32(static_cast<std::uint32_t>(g.inner->entries.size()));
      for (const BindGroupLayoutEntry& e : g.inner->entries) {
        u32(e.binding);
        u32(descriptor_type(e));
        u32(vk_stages(e.visibility));
      }
    }
  }
  void stage(const CompiledStage& s, const VkSpecializationInfo& spec) {
    if (s.key == 0) whole = false;
    const auto key = programs::key_bytes(s.key);
    f.bytes(key);
    // A carried stage and one compiled from the text have the same program key, though their words
    // may differ. This byte keeps a pipeline made after a fallback apart from one made of carried
    // words.
    f.byte(s.carried);
    u32(spec.mapEntryCount);
    for (std::uint32_t i = 0; i < spec.mapEntryCount; ++i) {
      u32(spec.pMapEntries[i].constantID);
      u32(spec.pMapEntries[i].offset);
      u32(static_cast<std::uint32_t>(spec.pMapEntries[i].size));
    }
    f.bytes({static_cast<const std::uint8_t*>(spec.pData), spec.dataSize});
  }
  void blend(const BlendComponent& c) {
    u32(static_cast<std::uint32_t>(c.operation));
    u32(static_cast<std::uint32_t>(c.src_factor));
    u32(static_cast<std::uint32_t>(c.dst_factor));
  }
  void stencil(const StencilFaceState& face) {
    u32(static_cast<std::uint32_t>(face.compare));
    u32(static_cast<std::uint32_t>(face.fail_op));
    u32(static_cast<std::uint32_t>(face.depth_fail_op));
    u32(static_cast<std::uint32_t>(face.pass_op));
  }
  std::optional<programs::Key> key() const { return whole ? std::optional(f.key()) : std::nullopt; }
};

// Feeds the parts in a fixed order, with a length before each list and a flag before each optional
// part, so that an absent part cannot be taken for the values after it. The label is left out on
// purpose of sharing: pipelines alike but for their label are one, and it keeps the name it was
// first made with.
std::optional<programs::Key> render_key(const RenderPipelineDescriptor& d, const CompiledStage& vertex,
                                        const VkSpecializationInfo& vertex_spec, const CompiledStage* fragment,
                                        const VkSpecializationInfo& fragment_spec) {
  Keyed k;
  k.f.text("render");
  k.layout(*d.layout.inner);
  k.stage(vertex, vertex_spec);
  k.u32(static_cast<std::uint32_t>(d.vertex.buffers.size()));
  for (const VertexBufferLayout& b : d.vertex.buffers) {
    k.f.u64(b.array_stride);
    k.u32(static_cast<std::uint32_t>(b.step_mode));
    k.u32(static_cast<std::uint32_t>(b.attributes.size()));
    for (const VertexAttribute& a : b.attributes) {
      k.u32(static_cast<std::uint32_t>(a.format));
      k.f.u64(a.offset);
      k.u32(a.shader_location);
    }
  }
  k.u32(static_cast<std::uint32_t>(d.primitive.topology));
  k.u32(static_cast<std::uint32_t>(d.primitive.front_face));
  k.u32(static_cast<std::uint32_t>(d.primitive.cull_mode));
  k.u32(d.primitive.unclipped_depth);
  k.u32(d.depth_stencil.has_value());
  if (const auto& ds = d.depth_stencil) {
    k.u32(static_cast<std::uint32_t>(ds->format));
    k.u32(ds->depth_write_enabled);
    k.u32(static_cast<std::uint32_t>(ds->depth_compare));
    k.stencil(ds->stencil_front);
    k.stencil(ds->stencil_back);
    k.u32(ds->stencil_read_mask);
    k.u32(ds->stencil_write_mask);
    // A negative bias wraps to its unsigned counterpart, -1 to 4294967295, so distinct biases stay
    // distinct.
    k.u32(static_cast<std::uint32_t>(ds->depth_bias));
    k.real(ds->depth_bias_slope_scale);
    k.real(ds->depth_bias_clamp);
  }
  k.u32(d.multisample_count);
  k.u32(fragment != nullptr);
  if (fragment) {
    k.stage(*fragment, fragment_spec);
    k.u32(static_cast<std::uint32_t>(d.fragment->targets.size()));
    for (const ColorTargetState& t : d.fragment->targets) {
      k.u32(static_cast<std::uint32_t>(t.format));
      k.u32(t.blend.has_value());
      if (t.blend) {
        k.blend(t.blend->color);
        k.blend(t.blend->alpha);
      }
      k.u32(t.write_mask);
    }
  }
  return k.key();
}

// The leading word keeps compute keys apart from render keys, since both kinds lie in the device's
// one map.
std::optional<programs::Key> compute_key(const ComputePipelineDescriptor& d, const CompiledStage& stage,
                                         const VkSpecializationInfo& spec) {
  Keyed k;
  k.f.text("compute");
  k.layout(*d.layout.inner);
  k.stage(stage, spec);
  return k.key();
}

// Takes the device's pipeline of the key, when it keeps one.
bool take_kept(DeviceShared& device, programs::Key key, PipelineInner& out) {
  // The mutex covers both the search and the copying of the handle. `kept` marks the handle as the
  // device's, so the PipelineInner leaves it alone when it ends and pipeline_cache::close()
  // destroys it.
  std::lock_guard lock(device.kept_mutex);
  auto found = device.kept.find(key);
  if (found == device.kept.end()) return false;
  out.pipeline = found->second;
  out.kept = true;
  pipeline_cache::COUNTS.taken.fetch_add(1);
  return true;
}

// The device keeps the pipeline just made; when another thread kept one of
// the key meanwhile, that one serves and this one (used by nothing yet) goes.
void keep(DeviceShared& device, programs::Key key, PipelineInner& out) {
  std::lock_guard lock(device.kept_mutex);
  // Counts pipelines the card made, so one that loses the race below is counted as well.
  pipeline_cache::COUNTS.made.fetch_add(1);
  auto [at, added] = device.kept.emplace(key, out.pipeline);
  if (!added) {
    vkDestroyPipeline(device.device, out.pipeline, nullptr);
    out.pipeline = at->second;
  }
  out.kept = true;
}

// The card's answer for a pipeline: named, or why it was not made.
std::optional<Failure> answered(DeviceShared& device, VkResult r, PipelineInner& out, const char* stages,
                                const char* kind, const std::string& label) {
  if (r != VK_SUCCESS) {
    // The caller must find a null handle after a failure, whatever the failed call left in it.
    out.pipeline = VK_NULL_HANDLE;
    return Failure{"Linkage", stages, fmt::format("the {} pipeline \"{}\" was not made: {}", kind, label, vk_text(r))};
  }
  device.name(VK_OBJECT_TYPE_PIPELINE, handle_bits(out.pipeline), label);
  return std::nullopt;
}

// The steps run from cheap to dear: load the stages, fill their constants, look for a kept
// pipeline, and only then ask the card. A failure at any step returns at once, and the caller
// decides whether to try again from the text.
std::optional<Failure> make_render(const std::shared_ptr<DeviceShared>& shared,
                                   const RenderPipelineDescriptor& descriptor, std::uint32_t* carried,
                                   RenderPipelineInner& out) {
  std::vector<VkPipelineShaderStageCreateInfo> stages;
  // Declared out here because the stage structures point at their `info` until the pipeline is
  // created; the fragment's would otherwise end with its block.
  Specialization vertex_spec, fragment_spec;
  const CompiledStage* fragment_stage = nullptr;
  ShaderModuleInner& vertex_module = *descriptor.vertex.module.inner;
  auto vs = load_stage(vertex_module, shaders::Stage::vertex, descriptor.vertex.entry_point, carried);
  if (!vs) return Failure{"Stage", "Vertex", vs.error()};
  if (auto f = vertex_spec.fill(vertex_module, **vs, descriptor.vertex.constants, descriptor.label)) return f;
  VkPipelineShaderStageCreateInfo stage{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
  stage.stage = VK_SHADER_STAGE_VERTEX_BIT;
  stage.module = (*vs)->module;
  stage.pName = "main";
  stage.pSpecializationInfo = &vertex_spec.info;
  stages.push_back(stage);
  if (descriptor.fragment) {
    ShaderModuleInner& fragment_module = *descriptor.fragment->module.inner;
    auto fs = load_stage(fragment_module, shaders::Stage::fragment, descriptor.fragment->entry_point, carried);
    if (!fs) return Failure{"Stage", "Fragment", fs.error()};
    fragment_stage = *fs;
    if (auto f = fragment_spec.fill(fragment_module, **fs, descriptor.fragment->constants, descriptor.label))
      return f;
    // push_back() copied the vertex stage, so the same structure is reused. The type and the entry
    // name carry over, and the three fields that differ are set anew.
    stage.stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stage.module = (*fs)->module;
    stage.pSpecializationInfo = &fragment_spec.info;
    stages.push_back(stage);
  }
  // Placed after the stages and constants, so that a dry run still reports a text that does not
  // compile or an unknown constant, and only the real pipeline is left out.
  if (programs::DRY) {
    out.pipeline = stand_in(*shared).render;
    out.stand_in = true;
    return std::nullopt;
  }
  if (carried && *carried > 0 && programs::second_refused()) return Failure{"Linkage", "Vertex, Fragment", REFUSED};
  std::optional<programs::Key> key;
  if (shared->keeping) key = render_key(descriptor, **vs, vertex_spec.info, fragment_stage, fragment_spec.info);
  if (key && take_kept(*shared, *key, out)) return std::nullopt;
  VkResult r = create_render_state(*shared, descriptor, stages, descriptor.layout.inner->layout, &out.pipeline);
  auto failure = answered(*shared, r, out, "Vertex, Fragment", "render", descriptor.label);
  // Only a pipeline that was made is kept. A refusal leaves the map as it was, so a later
  // identical ask goes to the card again.
  if (!failure && key) keep(*shared, *key, out);
  return failure;
}

// Follows the same order as make_render() with a single stage. `spec` has to outlive the create
// call below, since `info` points into it.
std::optional<Failure> make_compute(const std::shared_ptr<DeviceShared>& shared,
                                    const ComputePipelineDescriptor& descriptor, std::uint32_t* carried,
                                    ComputePipelineInner& out) {
  ShaderModuleInner& module = *descriptor.module.inner;
  auto cs = load_stage(module, shaders::Stage::compute, descriptor.entry_point, carried);
  if (!cs) return Failure{"Stage", "Compute", cs.error()};
  Specialization spec;
  if (auto f = spec.fill(module, **cs, descriptor.constants, descriptor.label)) return f;
  if (programs::DRY) {
    out.pipeline = stand_in(*shared).compute;
    out.stand_in = true;
    return std::nullopt;
  }
  if (carried && *carried > 0 && programs::second_refused()) return Failure{"Linkage", "Compute", REFUSED};
  VkComputePipelineCreateInfo info{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
  info.stage = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
  info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
  info.stage.module = (*cs)->module;
  info.stage.pName = "main";
  info.stage.pSpecializationInfo = &spec.info;
  info.layout = descriptor.layout.inner->layout;
  std::optional<programs::Key> key;
  if (shared->keeping) key = compute_key(descriptor, **cs, spec.info);
  if (key && take_kept(*shared, *key, out)) return std::nullopt;
  VkResult r = vkCreateComputePipelines(shared->device, shared->pipeline_cache, 1, &info, nullptr, &out.pipeline);
  auto failure = answered(*shared, r, out, "Compute", "compute", descriptor.label);
  if (!failure && key) keep(*shared, *key, out);
  return failure;
}

// Makes a pipeline with its stages looked up; when it fails holding carried
// stages, again from the text alone. The caller sees only the last result.
template <typename Inner, typename Descriptor, typename Make>
void make_with_fallback(const std::shared_ptr<DeviceShared>& shared, const Descriptor& descriptor, Inner& inner,
                        Make make) {
  // Starts at zero and is raised by load_stage() for each stage taken from the file. If the vertex
  // stage was carried and the fragment stage compiled, it is 1, and a failure leads to a second
  // try; at 0 the text was already used, so the first failure stands.
  std::uint32_t carried = 0;
  auto failure = make(shared, descriptor, &carried, inner);
  if (failure && carried > 0) {
    fall_back(carried, *failure);
    // Puts the object back as it was before the first try, so that no handle or ownership mark of
    // that try is left for the second.
    inner.pipeline = VK_NULL_HANDLE;
    inner.stand_in = false;
    inner.kept = false;
    failure = make(shared, descriptor, nullptr, inner);
  }
  // Failure goes to the device's error report and not to the caller, who gets the pipeline object
  // either way, with no handle in it.
  if (failure) shared->raise(failure->text);
}

}  // namespace

PipelineInner::~PipelineInner() {
  if (!stand_in && !kept) destroy_later<vkDestroyPipeline>(device, pipeline);
}

const std::string& RenderPipeline::label() const { return inner->label; }

RenderPipeline Device::create_render_pipeline(const RenderPipelineDescriptor& descriptor) const {
  auto inner = std::make_shared<RenderPipelineInner>();
  inner->device = shared;
  // The pipeline object holds on to the layout it was made with. When a kept pipeline serves, that
  // layout may be another object than the one it was first made with, but one defined alike.
  inner->layout = descriptor.layout.inner;
  inner->label = descriptor.label;
  make_with_fallback(shared, descriptor, *inner, make_render);
  return RenderPipeline{inner};
}

// Takes the same path as the render kind, with make_compute in place of make_render, so the
// fallback and the error report behave alike for both.
ComputePipeline Device::create_compute_pipeline(const ComputePipelineDescriptor& descriptor) const {
  auto inner = std::make_shared<ComputePipelineInner>();
  inner->device = shared;
  inner->layout = descriptor.layout.inner;
  inner->label = descriptor.label;
  make_with_fallback(shared, descriptor, *inner, make_compute);
  return ComputePipeline{inner};
}

}  // namespace gpu_backend
