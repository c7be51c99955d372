#pragma once
// Makes the process's reads of chosen file descriptors fail, as a port can
// fail on a machine in trouble (no memory for the wait, a driver error):
// failures that a pseudo-terminal never shows by itself. Every other read
// goes to the system as usual.
#include <string>

namespace porttest {

// The next `count` reads of every descriptor open on `path` fail with
// `error` (an errno value); a count below 0 fails them until Clear().
void FailReadsOf(const std::string& path, int error, int count);
void ClearFailingReads();

}  // namespace porttest
