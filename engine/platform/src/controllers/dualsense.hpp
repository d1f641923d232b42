#pragma once
// The DualSense's own output reports: the two rumble motors, the lightbar,
// the speaker switch, the right trigger's effect and the vibration flags,
// written through the controller's HID device only when something changed.
// Over Bluetooth the reports carry a sequence number and a CRC-32; the
// haptic audio reports of the grips are made here too. The HID library sits
// behind `Hid` so that tests drive a fake one.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/src/result.hpp"

namespace platform::controllers::dualsense {

inline constexpr std::uint16_t VENDOR = 0x054C;
inline constexpr std::uint16_t PRODUCT = 0x0CE6;
inline constexpr std::uint16_t PRODUCT_EDGE = 0x0DF2;

// What the caller wants shown beside the two motor bytes.
struct ReportState {
  std::uint8_t light = 0;  // 1: set the lightbar colour
  std::uint8_t red = 0, green = 0, blue = 0;
  std::uint8_t audio_haptics = 0;  // the actuators play the cable's audio
  std::uint8_t speaker = 0;
  std::uint8_t trigger_on = 0;
  std::array<std::uint8_t, 11> trigger{};
  bool operator==(const ReportState&) const = default;
};

// The right trigger's ending effect.
inline constexpr std::array<std::uint8_t, 11> TRIGGER_END{5};
// The lightbar's idle colour.
inline constexpr std::array<std::uint8_t, 3> IDLE_COLOUR{0, 0, 128};

// An opened HID device.
class Device {
 public:
  virtual ~Device() = default;
  virtual engine::Status write(std::span<const std::uint8_t> report) = 0;
  // Reads a feature report into `buffer` (its first byte the report id):
  // the bytes read, or an error.
  virtual engine::Result<std::size_t> feature(std::span<std::uint8_t> buffer) = 0;
};

// One HID device as listed.
struct Info {
  std::uint16_t vendor = 0, product = 0;
  std::string path;
  std::wstring serial;
  bool bluetooth = false;
};

// The HID library.
class Hid {
 public:
  virtual ~Hid() = default;
  virtual engine::Result<std::vector<Info>> list() = 0;
  virtual engine::Result<std::unique_ptr<Device>> open(const Info& info) = 0;
};

// The system's HID library (hidapi), initialised once per process.
Hid& system_hid();

// The 47-byte block of a main report.
std::array<std::uint8_t, 47> block(std::uint8_t right, std::uint8_t left, const ReportState& state, bool vibration_v2);
// The block that frees the lightbar from the controller's start-up light.
std::array<std::uint8_t, 47> release_block();
// CRC-32 over 0xA2 and the bytes.
std::uint32_t crc(std::span<const std::uint8_t> bytes);
// A 142-byte haptic audio report: 32 pairs of signed samples (left, right).
std::array<std::uint8_t, 142> haptic_report(std::uint8_t counter, std::span<const std::int8_t, 64> samples);

struct Reports {
  std::unique_ptr<Device> device;
  std::uint8_t last_right = 0, last_left = 0;
  std::uint8_t last_light = 2;  // 2: nothing written yet
  std::uint8_t last_red = 0, last_green = 0, last_blue = 0;
  std::uint8_t last_audio_haptics = 0, last_speaker = 0, last_trigger_on = 0;
  std::array<std::uint8_t, 11> last_trigger{};
  std::uint8_t seq = 0;
  bool bluetooth = false;
  bool vibration_v2 = false;
  bool light_released = false;

  // Writes what the change needs: nothing, the main report, or the lightbar
  // release and then the main report.
  engine::Status send(std::uint8_t right, std::uint8_t left, const ReportState& state);
  // Wraps a block into the transport's report and writes it.
  engine::Status write(const std::array<std::uint8_t, 47>& block);
};

// What opening found.
struct Opened {
  Reports reports;
  std::uint16_t version = 0;  // the firmware update version, 0 when unread
};

// Opens the first DualSense the HID library lists, reads its firmware
// update version and prints which transport it came by.
engine::Result<Opened> open(Hid& hid);

}  // namespace platform::controllers::dualsense
