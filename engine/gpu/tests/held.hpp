/*
 * Moves texels between host floats and the card's 16-bit halves through an rgba16float texture.
 * make creates the texture and its view and hands the texels to fill, which packs them; read
 * copies the texture back and unpacks it. as_held sends an expected value through the same
 * rounding, so it can be compared with what read returns.
 */
#pragma once
// Small float pictures for the held looks' tests: filled from the host, drawn
// over by a look's pass, read back as floats.

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/gpu/src/device.hpp"
#include "engine/gpu/src/gpu_backend.hpp"
#include "engine/gpu/tests/support.hpp"

namespace gpu::testing {

using Texel = std::array<float, 4>;

struct FloatPicture {
  gpu_backend::Texture texture;
  gpu_backend::TextureView view;
  std::uint32_t width = 0, height = 0;

  static FloatPicture make(gpu::device::Gpu& gpu, std::uint32_t width, std::uint32_t height,
                           const std::vector<Texel>& texels) {
    using namespace gpu_backend;
    FloatPicture p;
    p.width = width;
    p.height = height;
    // Copying in serves fill, copying out serves read, and the attachment use lets a pass draw
    // over the picture.
    p.texture = gpu.device.create_texture(
        {"test picture", {width, height, 1}, 1, 1, TextureDimension::d2, TextureFormat::rgba16float,
         TextureUsage::COPY_SRC | TextureUsage::COPY_DST | TextureUsage::TEXTURE_BINDING |
             TextureUsage::RENDER_ATTACHMENT});
    p.view = p.texture.create_view();
    p.fill(gpu, texels);
    return p;
  }
  void fill(gpu::device::Gpu& gpu, const std::vector<Texel>& texels) const {
    std::vector<std::uint16_t> halves;
    for (const Texel& t : texels)
      for (float v : t) halves.push_back(half(v));
    // Four halves of 2 bytes make a texel 8 bytes, hence 8 * width to a row. texels must hold
    // width * height entries, row by row.
    gpu.queue.write_texture({texture}, std::as_bytes(std::span(halves)), {0, 8 * width, 0}, {width, height, 1});
  }
  std::vector<Texel> read(gpu::device::Gpu& gpu) const {
    const auto back = gpu::device::read_texture(gpu, texture, gpu_backend::TextureFormat::rgba16float, width, height);
    std::vector<Texel> out(width * height);
    for (std::size_t i = 0; i < out.size(); ++i)
      for (std::size_t k = 0; k < 4; ++k) {
        std::uint16_t h;
        // Texel i starts at byte 8 * i, which takes the rows in back.bytes to be packed without
        // padding.
        std::memcpy(&h, back.bytes.data() + 8 * i + 2 * k, 2);
        out[i][k] = half_value(h);
      }
    return out;
  }
};

// A texel as the card holds it (through a half float).
inline Texel as_held(const Texel& t) {
  return {half_value(half(t[0])), half_value(half(t[1])), half_value(half(t[2])), half_value(half(t[3]))};
}

}  // namespace gpu::testing
