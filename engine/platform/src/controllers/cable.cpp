/*
 * Plays a `feel::Sound` through the first audio output whose name contains "DualSense". `open`
 * tries four channels, then two, and returns a running `Stream` that SDL's audio thread drives
 * through `callback`. SDL's audio subsystem is counted: `open` holds it once for its own work and
 * each stream once more, so every way out of `open` gives back its own hold.
 */
#include "engine/platform/src/controllers/cable.hpp"

#include <cstring>
#include <string_view>

#include "engine/core/src/log.hpp"

namespace platform::controllers::cable {

namespace {

struct Stream final : Cable {
  feel::CablePlay play;
  SDL_AudioDeviceID device = 0;
  bool gone = false;

  ~Stream() override {
    // Closing ends the callbacks first, so `play` is not destroyed while the audio thread uses it.
    // Device 0 means none was opened, but the subsystem hold still has to be returned.
    if (device) SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  std::uint32_t channels() const override { return play.channels; }
  bool disconnected() override {
    // SDL shows a lost device by stopping it.
    if (!gone && SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_STOPPED) {
      SDL_PauseAudioDevice(device, 1);
      engine::log::line("feel", "the DualSense's sound: {}", "the device is gone");
      gone = true;
    }
    return gone;
  }
  static void callback(void* self, Uint8* bytes, int length) {
    auto* s = static_cast<Stream*>(self);
    // SDL gives the length in bytes: 8192 bytes at 4 channels of 4-byte floats are 512 frames.
    const std::size_t frames = static_cast<std::size_t>(length) / (sizeof(float) * s->play.channels);
    s->play.fill(reinterpret_cast<float*>(bytes), frames);
  }
};

}  // namespace

engine::Result<std::unique_ptr<Cable>> open(std::shared_ptr<feel::Sound> sound) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return engine::fail("{}", SDL_GetError());
  const char* name = nullptr;
  const int count = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < count && !name; ++i) {
    const char* n = SDL_GetAudioDeviceName(i, 0);
    if (n && std::string_view(n).find("DualSense") != std::string_view::npos) name = n;
  }
  if (!name) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return engine::fail("no DualSense sound device");
  }
  // Copied because SDL owns the name and may drop it when the device list changes.
  const std::string chosen = name;
  for (std::uint32_t channels : {4u, 2u}) {
    auto stream = std::make_unique<Stream>();
    SDL_InitSubSystem(SDL_INIT_AUDIO);  // each stream holds the subsystem once
    stream->play.sound = sound;
    stream->play.channels = channels;
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(channels);
    want.samples = 512;
    want.callback = &Stream::callback;
    // SDL keeps this raw pointer; moving the unique_ptr later leaves the stream at the same
    // address.
    want.userdata = stream.get();
    stream->device = SDL_OpenAudioDevice(chosen.c_str(), 0, &want, nullptr, 0);
    // Leaving the loop body destroys the failed stream, which returns its subsystem hold.
    if (stream->device == 0) continue;
    SDL_PauseAudioDevice(stream->device, 0);
    engine::log::line("feel", "the DualSense's sound: {} channels at 48 kHz (1-2 the speaker, 3-4 the grips)", channels);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return std::unique_ptr<Cable>(std::move(stream));
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return engine::fail("the DualSense's sound device did not start");
}

}  // namespace platform::controllers::cable
