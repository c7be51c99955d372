#include "tests/grid/allocationfailure.h"

#include <cstdlib>
#include <new>

namespace {

// Only the arming thread fails; the countdown is 0 while nothing is armed.
thread_local int countdown = 0;
thread_local std::size_t smallest = 0;

}  // namespace

namespace allocationfailure {

TArmed::TArmed(int nth, std::size_t minBytes) {
  smallest = minBytes;
  countdown = nth;
}

TArmed::~TArmed() { countdown = 0; }

bool TArmed::Fired() const { return countdown == 0; }

}  // namespace allocationfailure

void* operator new(std::size_t size) {
  if (countdown > 0 && size >= smallest && --countdown == 0) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

// The allocations that may fail quietly (a stable sort's scratch buffer) come
// from the same heap, so that whichever delete frees them matches them.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }

void operator delete(void* p) noexcept { std::free(p); }

void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

void operator delete(void* p, std::size_t) noexcept { std::free(p); }
