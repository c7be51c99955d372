// Whether a kernel event that a library keeps under a name is set, as a
// program that opens it by name sees it (a missing event fails the test).
#pragma once

#include <gtest/gtest.h>

#include "platform/sync.h"

namespace benchtest {

inline bool NamedEventIsSet(const char* name) {
  const platform::Handle event = platform::OpenEvent(name);
  EXPECT_NE(event, platform::kNullHandle) << name;
  if (event == platform::kNullHandle) return false;
  const bool set = platform::WaitForSingleObject(event, 0) == platform::kWaitObject0;
  platform::CloseHandle(event);
  return set;
}

}  // namespace benchtest
