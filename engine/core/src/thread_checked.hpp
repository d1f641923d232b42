#pragma once
// Whether this build runs under the thread checker (ThreadSanitizer), decided
// from the compiler itself: what the checker cannot share a process with
// (the memory's holder, a driver's own raster threads) is left out where it
// is 1. See docs/sanitizers.md.

#if defined(__SANITIZE_THREAD__)
#define QM_THREAD_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QM_THREAD_CHECKED 1
#endif
#endif
#ifndef QM_THREAD_CHECKED
#define QM_THREAD_CHECKED 0
#endif
