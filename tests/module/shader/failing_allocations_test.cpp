// The test heap of FailLargeAllocations: every form of operator new refuses a request of the scope's
// size or more (throwing or answering null) and counts it, and serves smaller ones, which the
// matching delete frees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>
#include <vector>

#include "failing_allocations.h"

namespace {

struct Form {
  const char* name;
  // Allocates `size` bytes with the form and frees them with its delete; false when refused.
  std::function<bool(std::size_t)> allocate;
};

template <typename New, typename Delete>
Form Throwing(const char* name, New newForm, Delete deleteForm) {
  return {name, [=](std::size_t size) {
            try {
              void* p = newForm(size);
              EXPECT_NE(p, nullptr);
              deleteForm(p, size);
              return true;
            } catch (const std::bad_alloc&) {
              return false;
            }
          }};
}

template <typename New, typename Delete>
Form Nothrow(const char* name, New newForm, Delete deleteForm) {
  return {name, [=](std::size_t size) {
            void* p = newForm(size);
            if (!p) return false;
            deleteForm(p, size);
            return true;
          }};
}

constexpr std::align_val_t kWide{64};

std::vector<Form> Forms() {
  const std::nothrow_t& nt = std::nothrow;
  return {
      Throwing("new", [](std::size_t n) { return ::operator new(n); }, [](void* p, std::size_t) { ::operator delete(p); }),
      Throwing("new[]", [](std::size_t n) { return ::operator new[](n); },
               [](void* p, std::size_t n) { ::operator delete[](p, n); }),
      Nothrow("new nothrow", [&](std::size_t n) { return ::operator new(n, nt); },
              [&](void* p, std::size_t) { ::operator delete(p, nt); }),
      Nothrow("new[] nothrow", [&](std::size_t n) { return ::operator new[](n, nt); },
              [](void* p, std::size_t) { ::operator delete[](p); }),
      Throwing("new aligned", [](std::size_t n) { return ::operator new(n, kWide); },
               [](void* p, std::size_t n) {
                 EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u);
                 ::operator delete(p, n, kWide);
               }),
      Throwing("new[] aligned", [](std::size_t n) { return ::operator new[](n, kWide); },
               [](void* p, std::size_t) { ::operator delete[](p, kWide); }),
      Nothrow("new aligned nothrow", [&](std::size_t n) { return ::operator new(n, kWide, nt); },
              [&](void* p, std::size_t) { ::operator delete(p, kWide, nt); }),
      Nothrow("new[] aligned nothrow", [&](std::size_t n) { return ::operator new[](n, kWide, nt); },
              [](void* p, std::size_t n) { ::operator delete[](p, n, kWide); }),
  };
}

}  // namespace

TEST(FailingAllocationsTest, EveryFormRefusesTheScopesSizeAndServesSmallerOnes) {
  for (const Form& form : Forms()) {
    allocation_test::FailLargeAllocations heap(4096);
    EXPECT_TRUE(form.allocate(4095)) << form.name;
    EXPECT_EQ(allocation_test::FailLargeAllocations::Refused(), 0u) << form.name;
    EXPECT_FALSE(form.allocate(4096)) << form.name;
    EXPECT_FALSE(form.allocate(100000)) << form.name;
    EXPECT_EQ(allocation_test::FailLargeAllocations::Refused(), 2u) << form.name;
  }
  // Without a scope nothing is refused.
  for (const Form& form : Forms()) EXPECT_TRUE(form.allocate(100000)) << form.name;
}

// The standard library's temporary buffers come from the nothrow form: a refused buffer leaves a
// stable sort to its slower way, which still sorts, and a served one goes back to the same heap.
TEST(FailingAllocationsTest, StableSortSortsWithAndWithoutItsBuffer) {
  std::vector<std::pair<int, int>> values;
  for (int i = 0; i < 5000; ++i) values.emplace_back((i * 7919) % 101, i);
  for (const std::size_t refuseFrom : {std::size_t{1024}, SIZE_MAX}) {
    std::vector<std::pair<int, int>> sorted = values;
    {
      allocation_test::FailLargeAllocations heap(refuseFrom);
      std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      EXPECT_EQ(allocation_test::FailLargeAllocations::Refused() > 0, refuseFrom != SIZE_MAX) << refuseFrom;
    }
    std::vector<std::pair<int, int>> expected = values;
    std::sort(expected.begin(), expected.end());  // equal keys in their first order: by index
    EXPECT_EQ(sorted, expected) << refuseFrom;
  }
}
