// Ending a print command's process group: SIGTERM, a grace period, SIGKILL.
#include "platform/job_group.hpp"

#include <errno.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>

namespace mokuji::job_group {

namespace {

void signalGroup(pid_t leader, int signal) {
  killpg(leader, signal);
  kill(leader, signal);
}

// Reaps the leader if it has ended; true once it is reaped.
bool reapLeader(pid_t leader, bool& reaped, int& status) {
  if (reaped) return true;
  int got = 0;
  pid_t waited;
  do {
    waited = waitpid(leader, &got, WNOHANG);
  } while (waited < 0 && errno == EINTR);
  if (waited == 0) return false;
  reaped = true;
  status = waited == leader ? got : -1;  // -1: reaped elsewhere (ECHILD)
  return true;
}

}  // namespace

void end(pid_t leader, bool& reaped, int& status) {
  if (leader <= 0) return;
  signalGroup(leader, SIGTERM);
  const timespec step{0, 10 * 1000 * 1000};
  for (int waited = 0; waited < kGraceMs; waited += 10) {
    // Done when the leader is reaped and no process of its group is left.
    if (reapLeader(leader, reaped, status) && killpg(leader, 0) != 0 && errno == ESRCH) return;
    nanosleep(&step, nullptr);
  }
  signalGroup(leader, SIGKILL);
  if (reaped) return;
  int got = 0;
  pid_t waited;
  do {
    waited = waitpid(leader, &got, 0);
  } while (waited < 0 && errno == EINTR);
  reaped = true;
  status = waited == leader ? got : -1;
}

}  // namespace mokuji::job_group
