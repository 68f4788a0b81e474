#pragma once

// Linked into an executable by tesmar_count_allocations() (tests/CMakeLists.txt), which replaces
// that program's global operators new and delete and wraps malloc, calloc and realloc.

/** How many heap allocations this program has made so far: operator new in every form but the
    over-aligned one (nothing on the audio path uses it), malloc, calloc and realloc (the
    framework's buffers allocate with malloc). Take the difference around the code under test. */
long allocationCount() noexcept;
