#pragma once
// How many processors this process may run on: every pool of worker threads
// is sized by it. The machine's own count says nothing of a narrowed affinity
// or of a container given two processors on a large machine; this counts the
// processors of the process's affinity, bounded by its control group's
// processor quota when one is set.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace engine::processors {

// The processors this process may run on now: at least 1.
unsigned usable();

// ---- The rule's parts (tests) ----

// The processors a quota lets run at once: a "cpu.max" text ("max 100000",
// or "200000 100000": the time the group may run in each period) gives the
// quota over the period rounded up; none for no limit or a text that is not
// one.
std::optional<unsigned> quota_of(std::string_view cpu_max);

// The tightest quota on the way from the process's group to the root of the
// group tree under `root`; `membership` is the text of /proc/self/cgroup, of
// which only the unified tree's line ("0::/path") counts. None: no quota.
std::optional<unsigned> group_limit(const std::filesystem::path& root, std::string_view membership);

// The rule: the affinity's count (0 when the system does not tell, then
// `machine`, the machine's count), bounded by the group's limit, at least 1.
unsigned usable_of(unsigned affinity, std::optional<unsigned> limit, unsigned machine);

}  // namespace engine::processors
