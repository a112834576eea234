// Ending a print command together with everything it started.
//
// A print command leads a session and a process group of its own; ending it means ending that
// group: SIGTERM first, and SIGKILL two seconds later for whatever is still there. The code is
// async-signal-safe, because the handlers of the fatal signals end a running job the same way
// before the program goes.
#pragma once

#include <sys/types.h>

namespace mokuji::job_group {

// How long the group has after SIGTERM before SIGKILL.
inline constexpr int kGraceMs = 2000;

// Ends the group that `leader` leads (or is about to lead: the signals also go to the leader
// itself, in case it has not made its session yet) and reaps the leader unless `reaped` says it
// was reaped already. On return `reaped` is true and `status` holds the leader's wait status when
// it was reaped here (or -1 when someone else reaped it).
void end(pid_t leader, bool& reaped, int& status);

}  // namespace mokuji::job_group
