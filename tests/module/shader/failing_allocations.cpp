// The replaced global operator new and delete behind FailLargeAllocations.
#include "failing_allocations.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> g_refuseFrom{SIZE_MAX};
std::atomic<std::size_t> g_refused{0};

}  // namespace

namespace allocation_test {

FailLargeAllocations::FailLargeAllocations(std::size_t bytes) {
  g_refused = 0;
  g_refuseFrom = bytes;
}

FailLargeAllocations::~FailLargeAllocations() { g_refuseFrom = SIZE_MAX; }

std::size_t FailLargeAllocations::Refused() { return g_refused.load(); }

}  // namespace allocation_test

void* operator new(std::size_t size) {
  if (size >= g_refuseFrom.load(std::memory_order_relaxed)) {
    ++g_refused;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
