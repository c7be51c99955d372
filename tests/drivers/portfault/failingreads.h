#pragma once
// Makes the process's reads of chosen file descriptors fail, as a port can
// fail on a machine in trouble (no memory for the wait, a driver error):
// failures that a pseudo-terminal never shows by itself. Every other read
// goes to the system as usual.
#include <cstddef>
#include <string>

namespace porttest {

// The next `count` reads of every descriptor open on `path` fail with
// `error` (an errno value); a count below 0 fails them until Clear().
void FailReadsOf(const std::string& path, int error, int count);
// The next read of a descriptor open on `path` takes at most `bytes`, and the
// one after it fails with `error`: a read that fails part-way.
void FailReadPartWay(const std::string& path, int error, std::size_t bytes);
void ClearFailingReads();

}  // namespace porttest
