// Allocation failure on demand, for tests of code that must survive a heap that cannot meet a
// request. While a FailLargeAllocations scope lives, every operator new of at least its size fails
// on any thread: the throwing forms throw std::bad_alloc, the nothrow forms answer null. The test
// executable that links failing_allocations.cpp replaces every global operator new and delete
// (malloc, aligned_alloc and free underneath); with no scope alive they behave as the standard ones.
#pragma once

#include <cstddef>

namespace allocation_test {

class FailLargeAllocations {
 public:
  explicit FailLargeAllocations(std::size_t bytes);
  ~FailLargeAllocations();
  FailLargeAllocations(const FailLargeAllocations&) = delete;
  FailLargeAllocations& operator=(const FailLargeAllocations&) = delete;

  // How many requests were refused since the scope began.
  static std::size_t Refused();
};

}  // namespace allocation_test
