#pragma once
// Test support: the road's disc prepared as a first open prepares it (the
// disc checked with its own release facts, converted, grounding baked),
// each progress report passed on. Header-only, for the programs that link
// the application: the road test, its benchmark and road-records.

#include <filesystem>
#include <functional>

#include "app/src/records.hpp"
#include "testing/src/road/disc.hpp"

namespace testing::road {

inline quellmoor_vantorel::records::Ended prepare(
    const Disc& disc, const std::filesystem::path& data,
    const std::function<engine::Status(const quellmoor_vantorel::records::Now&)>& now =
        [](const quellmoor_vantorel::records::Now&) -> engine::Status { return {}; }) {
  namespace qv = quellmoor_vantorel;
  qv::records::Work work = qv::records::real_work();
  const convert::facts::Release release = disc.made.release;
  work.open = [release](const std::filesystem::path& image) { return convert::disc::open(image, release); };
  return qv::records::prepare_with(work, disc.made.cue, data, now);
}

}  // namespace testing::road
