/*
 * Turns motor levels and a ReportState into the bytes of a DualSense output report and sends them
 * through hidapi. `open` picks a controller and records the transport and vibration mode that
 * later writes depend on. From then on `send` compares a request with the last one written,
 * `block` lays out its 47 bytes and `write` frames them for cable or Bluetooth. Haptic audio takes
 * a shorter path: `haptic_report` builds the bytes and its caller writes them to the device.
 * Failures come back as results carrying hidapi's own error text.
 */
#include "engine/platform/src/controllers/dualsense.hpp"

#include <cwchar>
#include <mutex>

#include <hidapi.h>
#include <zlib.h>

#include "engine/core/src/log.hpp"

namespace platform::controllers::dualsense {

namespace {

// Converts hidapi's wide text to the C locale's multibyte encoding. A character the locale cannot
// express becomes '?', and the conversion state is then reset because it is unspecified after such
// an error.
std::string said(hid_device* device) {
  const wchar_t* text = hid_error(device);
  if (!text) return "an unknown HID error";
  std::string out;
  std::mbstate_t state{};
  for (const wchar_t* p = text; *p; ++p) {
    char bytes[MB_LEN_MAX];
    const std::size_t n = std::wcrtomb(bytes, *p, &state);
    if (n == static_cast<std::size_t>(-1)) {
      out += '?';
      state = {};
    } else {
      out.append(bytes, n);
    }
  }
  return out;
}

// Owns the hidapi handle: the destructor closes it, so nothing else may close it.
class SystemDevice final : public Device {
 public:
  explicit SystemDevice(hid_device* device) : device_(device) {}
  ~SystemDevice() override { hid_close(device_); }
  engine::Status write(std::span<const std::uint8_t> report) override {
    if (hid_write(device_, report.data(), report.size()) < 0) return engine::fail("{}", said(device_));
    return {};
  }
  engine::Result<std::size_t> feature(std::span<std::uint8_t> buffer) override {
    const int n = hid_get_feature_report(device_, buffer.data(), buffer.size());
    if (n < 0) return engine::fail("{}", said(device_));
    return static_cast<std::size_t>(n);
  }

 private:
  hid_device* device_;
};

class SystemHid final : public Hid {
 public:
  engine::Result<std::vector<Info>> list() override {
    {
      std::lock_guard lock(mutex_);
      // `ready_` is set after hid_init succeeds, so a failed start is tried again at the next
      // listing. The mutex keeps two threads from initialising at once.
      if (!ready_) {
        if (hid_init() != 0) return engine::fail("{}", said(nullptr));
        ready_ = true;
      }
    }
    std::vector<Info> out;
    hid_device_info* all = hid_enumerate(0, 0);
    for (hid_device_info* d = all; d; d = d->next) {
      // The strings are copied because the enumeration is freed below. A null path or serial
      // becomes empty, which `open` treats as absent.
      Info info{d->vendor_id, d->product_id, d->path ? d->path : "", d->serial_number ? d->serial_number : L"",
                d->bus_type == HID_API_BUS_BLUETOOTH};
      out.push_back(std::move(info));
    }
    hid_free_enumeration(all);
    return out;
  }
  engine::Result<std::unique_ptr<Device>> open(const Info& info) override {
    // A path names one exact device. Without it the ids are used, and a null serial lets hidapi
    // take the first match.
    hid_device* device = !info.path.empty()
                             ? hid_open_path(info.path.c_str())
                             : hid_open(info.vendor, info.product, info.serial.empty() ? nullptr : info.serial.c_str());
    if (!device) return engine::fail("{}", said(nullptr));
    return std::unique_ptr<Device>(std::make_unique<SystemDevice>(device));
  }

 private:
  std::mutex mutex_;
  bool ready_ = false;
};

}  // namespace

Hid& system_hid() {
  static SystemHid hid;
  return hid;
}

// Bytes not set here stay 0. With audio haptics on and both motors at 0, bytes 0 and 38 carry no
// vibration bits; a right motor of 10 brings them back, as 0x02 and 0x04 with `vibration_v2`, or
// as 0x03 and 0 without it.
std::array<std::uint8_t, 47> block(std::uint8_t right, std::uint8_t left, const ReportState& state, bool vibration_v2) {
  std::array<std::uint8_t, 47> b{};
  // With the actuators on the cable's audio and both motors still, the
  // report leaves the vibration to the audio.
  const bool audio_only = state.audio_haptics && right == 0 && left == 0;
  std::uint8_t flags = audio_only ? 0 : (vibration_v2 ? 0x02 : 0x03);
  if (state.trigger_on) flags |= 0x04;
  if (state.speaker) flags |= 0xA0;
  b[0] = flags;
  b[1] = state.light ? 0x44 : 0x40;
  b[2] = right;
  b[3] = left;
  b[5] = state.speaker ? 100 : 0;
  b[7] = state.speaker ? 0x30 : 0;
  if (state.trigger_on)
    for (std::size_t i = 0; i < 11; ++i) b[10 + i] = state.trigger[i];
  b[38] = vibration_v2 && !audio_only ? 0x04 : 0;
  if (state.light) {
    b[44] = state.red;
    b[45] = state.green;
    b[46] = state.blue;
  }
  return b;
}

std::array<std::uint8_t, 47> release_block() {
  std::array<std::uint8_t, 47> b{};
  b[38] = 0x02;
  b[41] = 0x02;
  return b;
}

std::uint32_t crc(std::span<const std::uint8_t> bytes) {
  const unsigned char lead = 0xA2;
  uLong c = crc32(0L, Z_NULL, 0);
  c = crc32(c, &lead, 1);
  c = crc32(c, bytes.data(), static_cast<uInt>(bytes.size()));
  return static_cast<std::uint32_t>(c);
}

namespace {
// Fills the last four bytes, low byte first, with the CRC of all bytes before them, so it must run
// after the rest of the report is final. In a 78-byte report it covers bytes 0–73 and fills 74–77.
void put_crc(std::span<std::uint8_t> report) {
  const std::size_t n = report.size() - 4;
  const std::uint32_t c = crc(report.first(n));
  for (std::size_t i = 0; i < 4; ++i) report[n + i] = static_cast<std::uint8_t>(c >> (8 * i));
}
}  // namespace

// The samples take bytes 13–76, the CRC 138–141, and the bytes between stay 0.
std::array<std::uint8_t, 142> haptic_report(std::uint8_t counter, std::span<const std::int8_t, 64> samples) {
  std::array<std::uint8_t, 142> r{};
  r[0] = 0x32;
  r[2] = 0x91;
  r[3] = 0x07;
  r[4] = 0xFE;
  r[9] = 0xFF;
  r[10] = counter;
  r[11] = 0x92;
  r[12] = 0x40;
  for (std::size_t i = 0; i < 64; ++i) r[13 + i] = static_cast<std::uint8_t>(samples[i]);
  put_crc(r);
  return r;
}

engine::Status Reports::write(const std::array<std::uint8_t, 47>& b) {
  if (bluetooth) {
    std::array<std::uint8_t, 78> r{};
    r[0] = 0x31;
    // The sequence number sits in the high four bits and runs 0–15, so 15 gives 0xF0 and the next
    // report starts again at 0. It advances even when the device write fails.
    r[1] = static_cast<std::uint8_t>(seq << 4);
    r[2] = 0x10;
    for (std::size_t i = 0; i < 47; ++i) r[3 + i] = b[i];
    put_crc(r);
    seq = static_cast<std::uint8_t>((seq + 1) & 15);
    return device->write(r);
  }
  std::array<std::uint8_t, 48> r{};
  r[0] = 0x02;
  for (std::size_t i = 0; i < 47; ++i) r[1 + i] = b[i];
  seq = static_cast<std::uint8_t>((seq + 1) & 15);
  return device->write(r);
}

engine::Status Reports::send(std::uint8_t right, std::uint8_t left, const ReportState& s) {
  // Colours and trigger bytes count as a change only while their switch is on; with the light off
  // before and now, a different colour causes no write.
  const bool light_same = (last_light == 0 && s.light == 0) ||
                          (last_light == 1 && s.light == 1 && last_red == s.red && last_green == s.green &&
                           last_blue == s.blue);
  const bool trigger_same =
      (last_trigger_on == 0 && s.trigger_on == 0) || (last_trigger_on == 1 && s.trigger_on == 1 && last_trigger == s.trigger);
  if (last_light != 2 && right == last_right && left == last_left && s.audio_haptics == last_audio_haptics &&
      s.speaker == last_speaker && light_same && trigger_same)
    return {};
  // The release goes out once, ahead of the first report that sets a colour. The flag is set after
  // a successful write, so a failure repeats it on the next call.
  if (s.light == 1 && !light_released) {
    if (auto r = write(release_block()); !r) return r;
    light_released = true;
  }
  if (auto r = write(block(right, left, s, vibration_v2)); !r) return r;
  // The memory is updated only after the write succeeded; a failed report still differs from it
  // and is sent again by the next equal request.
  last_right = right;
  last_left = left;
  last_light = s.light;
  last_red = s.red;
  last_green = s.green;
  last_blue = s.blue;
  last_audio_haptics = s.audio_haptics;
  last_speaker = s.speaker;
  last_trigger_on = s.trigger_on;
  last_trigger = s.trigger;
  return {};
}

engine::Result<Opened> open(Hid& hid) {
  auto listed = hid.list();
  if (!listed) return std::move(listed).take_error();
  const Info* found = nullptr;
  for (const Info& info : *listed) {
    if (info.vendor == VENDOR && (info.product == PRODUCT || info.product == PRODUCT_EDGE)) {
      found = &info;
      break;
    }
  }
  if (!found) return engine::fail("no DualSense to open");
  auto device = hid.open(*found);
  if (!device) return std::move(device).take_error();
  Opened out;
  std::array<std::uint8_t, 64> feature{};
  feature[0] = 0x20;
  auto got = (*device)->feature(feature);
  // Bytes 44 and 45 count only if the device returned at least 46 bytes. Otherwise the version
  // stays 0 and `vibration_v2` false, but opening still succeeds. Bytes 0x24, 0x02 give 0x0224,
  // the lowest version that turns it on.
  if (got && *got >= 46) out.version = static_cast<std::uint16_t>(feature[44] | (feature[45] << 8));
  out.reports.device = std::move(*device);
  out.reports.bluetooth = found->bluetooth;
  out.reports.vibration_v2 = out.version > 0x0223;
  engine::log::line("rumble", "DualSense over {}, firmware update {:04X}", found->bluetooth ? "Bluetooth" : "cable",
                    out.version);
  return out;
}

}  // namespace platform::controllers::dualsense
