#pragma once
// Runs out of memory on purpose: while armed, the n-th allocation of at
// least a given size on the arming thread throws std::bad_alloc. The test
// binary that links allocationfailure.cpp gets its global operator new.
#include <cstddef>

namespace allocationfailure {

class TArmed {
 public:
  TArmed(int nth, std::size_t minBytes);
  ~TArmed();
  TArmed(const TArmed&) = delete;
  TArmed& operator=(const TArmed&) = delete;
  // Whether the failing allocation came.
  bool Fired() const;
};

}  // namespace allocationfailure
