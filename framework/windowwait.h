#pragma once
// A call that may take many seconds (a node switching into its download mode
// and coming back) runs on a thread of its own while the window thread waits
// for it: the windows stay painted and the calls other threads hand to the
// window thread are served. What the user types or clicks meanwhile waits
// until the call is over, as the hourglass says it will, and so do a request
// to end the program and the close of a window that was open. A call that
// ends within a tenth of a second is waited for without serving events, as
// if made in place.
#include <functional>

// The call's result, with the last-error value the call left on its thread.
// Off the window thread, or without an application, the call runs in place.
int RunOffWindowThread(const std::function<int()>& call);
