/*
 * Checks the bytes sent to a DualSense against fixed reports, and checks how the device is found
 * and opened. The fake HID layer records each write in one list, in order, so the tests see both
 * what was sent and when nothing was. Checksums are compared with zlib's as well as with fixed
 * values. Most report tests build Reports directly through reports_on; the last one goes through
 * open and its firmware read.
 */
#include "engine/platform/src/controllers/dualsense.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include "engine/core/src/log.hpp"

namespace platform::controllers::dualsense {
namespace {

// A HID device that keeps what is written and fails when told to.
struct FakeDevice final : Device {
  // Both pointers lead into the FakeHid that opened the device, so it has to outlive the device.
  // In return a test can set failing after opening and the next write fails.
  std::vector<std::vector<std::uint8_t>>* written;
  std::vector<std::uint8_t> feature_bytes;
  bool* failing;
  FakeDevice(std::vector<std::vector<std::uint8_t>>* w, bool* f) : written(w), failing(f) {}
  engine::Status write(std::span<const std::uint8_t> report) override {
    if (*failing) return engine::fail("the device is gone");
    written->emplace_back(report.begin(), report.end());
    return {};
  }
  engine::Result<std::size_t> feature(std::span<std::uint8_t> buffer) override {
    if (feature_bytes.empty()) return engine::fail("no feature report");
    // Nothing compares the sizes, so the caller's buffer has to hold all of feature_bytes.
    std::copy(feature_bytes.begin(), feature_bytes.end(), buffer.begin());
    return feature_bytes.size();
  }
};

struct FakeHid final : Hid {
  std::vector<Info> devices;
  std::vector<std::uint8_t> feature_bytes;
  std::vector<std::vector<std::uint8_t>> written;
  bool failing = false;
  std::vector<std::string> opened;
  engine::Result<std::vector<Info>> list() override { return devices; }
  engine::Result<std::unique_ptr<Device>> open(const Info& info) override {
    opened.push_back(info.path);
    auto d = std::make_unique<FakeDevice>(&written, &failing);
    // The bytes are copied at opening: a later change to feature_bytes reaches only devices opened
    // after it.
    d->feature_bytes = feature_bytes;
    return std::unique_ptr<Device>(std::move(d));
  }
};

// The checksum runs over a leading 0xA2 that is not part of the report itself, then over the
// report's bytes.
std::uint32_t zlib_crc(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> all{0xA2};
  all.insert(all.end(), bytes.begin(), bytes.end());
  return static_cast<std::uint32_t>(crc32(0, all.data(), static_cast<uInt>(all.size())));
}

// Reads the last four bytes, lowest first: 0C A7 E6 2A is 0x2AE6A70C. The report needs at least
// four bytes. The top byte is made unsigned before the shift, as it could otherwise reach an int's
// sign bit.
std::uint32_t stored_crc(const std::vector<std::uint8_t>& r) {
  const std::size_t n = r.size() - 4;
  return r[n] | (r[n + 1] << 8) | (r[n + 2] << 16) | (static_cast<std::uint32_t>(r[n + 3]) << 24);
}

Reports reports_on(FakeHid& hid, bool bluetooth, bool v2) {
  Reports r;
  r.device = std::move(hid.open(Info{}).value());
  r.bluetooth = bluetooth;
  r.vibration_v2 = v2;
  return r;
}

// The first send with the light on writes two reports: one that releases the light, then the main
// one. Later sends write the main report alone, and only when a value has changed.
TEST(Reports, GoldenUsbReportAfterTheLightRelease) {
  FakeHid hid;
  Reports r = reports_on(hid, false, false);
  ReportState s{1, 1, 2, 3, 0, 0, 1, {0x21, 0xFE, 0x03, 0x00, 0x00, 0x00, 0x00}};
  ASSERT_TRUE(r.send(0x10, 0x20, s));
  ASSERT_EQ(hid.written.size(), 2u);
  std::vector<std::uint8_t> release(48, 0);
  release[0] = 0x02;
  release[39] = 0x02;
  release[42] = 0x02;
  EXPECT_EQ(hid.written[0], release);
  std::vector<std::uint8_t> main(48, 0);
  main[0] = 0x02;
  main[1] = 0x07;
  main[2] = 0x44;
  main[3] = 0x10;
  main[4] = 0x20;
  main[11] = 0x21;
  main[12] = 0xFE;
  main[13] = 0x03;
  main[45] = 1;
  main[46] = 2;
  main[47] = 3;
  EXPECT_EQ(hid.written[1], main);

  ASSERT_TRUE(r.send(0x10, 0x20, s));
  EXPECT_EQ(hid.written.size(), 2u) << "unchanged: nothing";
  s.green = 9;
  ASSERT_TRUE(r.send(0x10, 0x20, s));
  EXPECT_EQ(hid.written.size(), 3u) << "a colour change: the main report only";
  s.light = 0;
  ASSERT_TRUE(r.send(0x10, 0x20, s));
  ASSERT_EQ(hid.written.size(), 4u);
  // With the light off, bit 0x04 leaves byte 2 (0x44 becomes 0x40) and the colour goes out as
  // zeros, although the state still holds one. The OR below is zero only if all three colour bytes
  // are.
  EXPECT_EQ(hid.written[3][2], 0x40);
  EXPECT_EQ(hid.written[3][45] | hid.written[3][46] | hid.written[3][47], 0);
}

TEST(Reports, GoldenBluetoothReport) {
  FakeHid hid;
  Reports r = reports_on(hid, true, true);
  r.seq = 3;
  // Marking the light as released leaves one write, so the golden report is the first in the list.
  r.light_released = true;
  ReportState s{1, 1, 2, 3, 0, 1, 1, {0x25, 0x0C, 0x00, 0x03}};
  ASSERT_TRUE(r.send(0x10, 0x20, s));
  // The sequence number 3 sits in the high half of byte 1, as 0x30. The block that starts at byte
  // 1 over USB starts at byte 3 here, so the colour moves from bytes 45-47 to 47-49. The last four
  // bytes are the checksum of the 74 before them.
  const std::vector<std::uint8_t> golden{
      0x31, 0x30, 0x10, 0xA6, 0x44, 0x10, 0x20, 0x00, 0x64, 0x00, 0x30, 0x00, 0x00, 0x25, 0x0C, 0x00, 0x03, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0xA7, 0xE6, 0x2A};
  ASSERT_EQ(hid.written.size(), 1u);
  EXPECT_EQ(hid.written[0], golden);
  EXPECT_EQ(r.seq, 4);
}

TEST(Reports, SequenceWrapsAndEveryCrcChecks) {
  FakeHid hid;
  Reports r = reports_on(hid, true, false);
  // The changing first argument keeps each send from being dropped as unchanged. Twenty sends pass
  // the wrap of the four-bit counter: the 18th (i = 17) carries 1 << 4 = 0x10.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(r.send(static_cast<std::uint8_t>(i), 0, ReportState{}));
  ASSERT_EQ(hid.written.size(), 20u);
  for (std::size_t i = 0; i < 20; ++i) {
    const auto& w = hid.written[i];
    ASSERT_EQ(w.size(), 78u);
    EXPECT_EQ(w[1], (i % 16) << 4);
    EXPECT_EQ(stored_crc(w), zlib_crc(std::span(w).first(74)));
  }
}

TEST(Reports, FlagsTable) {
  struct Case {
    bool v2;
    std::uint8_t right, left;
    ReportState state;
    std::uint8_t flags0, flags38;
  };
  // The third and fifth rows differ in more than the motors, but both set the state's fifth value
  // to 1: with both motors at 0 no rumble flag is set, and with one at 1 the flags are 0x03. In
  // the last row that value is 0, and the rumble flags (0x02 and 0x04 with v2) are set although
  // both motors are at 0. The sixth value adds 0xA0 and the seventh 0x04.
  const std::vector<Case> cases{
      {false, 1, 0, ReportState{}, 0x03, 0x00},
      {true, 1, 0, ReportState{}, 0x02, 0x04},
      {true, 0, 0, ReportState{0, 0, 0, 0, 1, 0, 0, {}}, 0x00, 0x00},
      {false, 0, 0, ReportState{0, 0, 0, 0, 1, 1, 0, {}}, 0xA0, 0x00},
      {false, 0, 1, ReportState{0, 0, 0, 0, 1, 0, 0, {}}, 0x03, 0x00},
      {true, 0, 0, ReportState{0, 0, 0, 0, 0, 1, 1, {}}, 0xA6, 0x04},
  };
  for (const Case& c : cases) {
    const auto b = block(c.right, c.left, c.state, c.v2);
    EXPECT_EQ(b[0], c.flags0);
    EXPECT_EQ(b[38], c.flags38);
  }
}

// The last values change only after a write succeeds. If the failed send had stored 3 and 4, the
// retry would look unchanged and nothing would be written.
TEST(Reports, AFailedWriteKeepsTheLastValues) {
  FakeHid hid;
  Reports r = reports_on(hid, false, false);
  ASSERT_TRUE(r.send(1, 2, ReportState{}));
  hid.failing = true;
  EXPECT_FALSE(r.send(3, 4, ReportState{}));
  EXPECT_EQ(r.last_right, 1);
  hid.failing = false;
  ASSERT_TRUE(r.send(3, 4, ReportState{}));
  EXPECT_EQ(hid.written.size(), 2u) << "the same send writes again";
}

TEST(HapticReport, GoldenBytesAndCrc) {
  std::array<std::int8_t, 64> samples{};
  // Gives every sample its own value, so a shifted or swapped one shows. The first is -40, stored
  // as 0xD8 at byte 13; the last is 149, or 0x95, at byte 76. Zeros fill bytes 77 to 137, and the
  // checksum covers the first 138.
  for (int i = 0; i < 64; ++i) samples[i] = static_cast<std::int8_t>(static_cast<std::uint8_t>((i * 3 - 40) & 0xFF));
  const auto r = haptic_report(7, samples);
  const std::vector<std::uint8_t> head{0x32, 0, 0x91, 0x07, 0xFE, 0, 0, 0, 0, 0xFF, 7, 0x92, 0x40};
  EXPECT_TRUE(std::equal(head.begin(), head.end(), r.begin()));
  EXPECT_EQ(r[13], 0xD8);
  EXPECT_EQ(r[76], static_cast<std::uint8_t>(63 * 3 - 40));
  EXPECT_TRUE(std::all_of(r.begin() + 77, r.begin() + 138, [](std::uint8_t b) { return b == 0; }));
  const std::vector<std::uint8_t> all(r.begin(), r.end());
  EXPECT_EQ(stored_crc(all), 0x5BD6FFFFu);
  EXPECT_EQ(stored_crc(all), zlib_crc(std::span(all).first(138)));
}

TEST(Open, FindsEitherProductReadsTheFirmwareAndSaysHow) {
  engine::log::Capture log;
  FakeHid hid;
  hid.devices = {{0x054C, 0x09CC, "other", L"", false}, {0x054C, 0x0DF2, "edge", L"", false}};
  hid.feature_bytes.assign(64, 0);
  // The firmware version is read low byte first from bytes 44 and 45, so 0x24 and 0x02 make
  // 0x0224, the value from which the newer vibration flags are used.
  hid.feature_bytes[44] = 0x24;
  hid.feature_bytes[45] = 0x02;
  auto opened = open(hid);
  ASSERT_TRUE(opened);
  EXPECT_EQ(hid.opened, (std::vector<std::string>{"edge"}));
  EXPECT_EQ(opened->version, 0x0224);
  EXPECT_TRUE(opened->reports.vibration_v2);
  EXPECT_TRUE(log.contains("[rumble] DualSense over cable, firmware update 0224"));

  hid.feature_bytes[44] = 0x23;
  EXPECT_FALSE(open(hid)->reports.vibration_v2) << "0x0223: the classic flags";
  // Cutting to 45 bytes drops byte 45, the version's high half, so no version is read at all.
  hid.feature_bytes.resize(45);
  EXPECT_EQ(open(hid)->version, 0) << "under 46 bytes: version 0";
  hid.devices = {{0x054C, 0x09CC, "other", L"", true}};
  auto none = open(hid);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "no DualSense to open");
  hid.devices = {{0x054C, 0x0CE6, "bt", L"", true}};
  // With no bytes the feature read fails, yet the device still opens, with version 0.
  hid.feature_bytes.clear();
  EXPECT_TRUE(open(hid)->reports.bluetooth);
  EXPECT_TRUE(log.contains("[rumble] DualSense over Bluetooth, firmware update 0000"));
}

}  // namespace
}  // namespace platform::controllers::dualsense
