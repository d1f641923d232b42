/*
 * Adds refresh timings to running totals; a target at or before the callback adds a zero lead,
 * which still counts in the spread.
 */
#include "engine/platform/src/counters.hpp"

#include <algorithm>

namespace platform::counters {

void Spread::add(Duration d) {
  if (count == 0) {
    smallest = d;
    largest = d;
  } else {
    smallest = std::min(smallest, d);
    largest = std::max(largest, d);
  }
  count += 1;
  sum += d;
  last = d;
}

void Counters::callback(Instant now, Instant target) {
  callbacks += 1;
  last_target = target;
  lead.add(target > now ? target - now : Duration{0});
}

}  // namespace platform::counters
