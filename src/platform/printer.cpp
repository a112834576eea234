// The printer: what every job shares (the set-up, the translation of its text, the wait for a
// printer that keeps the program waiting, its result). The command's job is in print_command.cpp,
// the file's or device's in print_file.cpp.
#include "platform/printer.hpp"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/signals.hpp"
#include "text/limits.hpp"
#include "text/sjis.hpp"

namespace mokuji {

namespace {

// Counted from the job's start: a job whose waits are over sooner shows no note, and no key can
// cancel it, as keys are watched only once the note is out.
constexpr long long kNoteAfterMs = 2000;
// The value iconv_open returns on failure, used here also for a console whose text needs no
// conversion.
const iconv_t kNoConversion = reinterpret_cast<iconv_t>(-1);

// lp with the job's title, which the print system shows in its queue.
constexpr char kLpWithTitle[] = "lp -t \"$MOKUJI_JOB_TITLE\"";

// Room for the largest printed record: each byte of a record takes at most three bytes in any
// output encoding, and its labels, indents and line ends come to far less than the record's
// size again.
constexpr std::size_t kJobReserve = 4 * kWindowCapacity;

// Whether an executable `name` is found in a directory of PATH.
bool onPath(const char* name) {
  const char* path = getenv("PATH");
  if (path == nullptr) path = "/usr/local/bin:/usr/bin:/bin";
  // An empty element means the current directory, also at either end: ":/bin" tries "./lp" and
  // then "/bin/lp" for the name lp.
  for (const char* p = path;; ++p) {
    const char* end = p;
    while (*end != '\0' && *end != ':') ++end;
    std::string candidate = end == p ? std::string(".") : std::string(p, end);
    candidate += '/';
    candidate += name;
    struct stat info;
    // The regular-file test matters because a directory can pass the X_OK check too.
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return true;
    }
    if (*end == '\0') return false;
    p = end;
  }
}

}  // namespace

// Monotonic, so setting the system's clock neither shortens nor stretches a job's time limit.
long long Printer::nowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

Printer::~Printer() {
  // A command still running is ended before its pipes are closed. closeCommand then sets fd_ to
  // -1, so the close after it is only for a file or device kept open between jobs.
  if (child_ > 0) stopCommand(PrintFailure::Cancelled);
  closeCommand();
  if (fd_ >= 0) close(fd_);
  if (null_ >= 0) close(null_);
  if (saidConversion_ != kNoConversion) iconv_close(saidConversion_);
}

// With lf_ set, CR LF becomes LF while a lone CR stays: a CR is held back until the next byte is
// known. A, CR, CR, LF comes out as A, CR, LF. The held CR lives in the printer, not in the sink,
// so a pair split between two writes is still joined.
void Printer::Sink::put(const std::uint8_t* bytes, std::size_t count) {
  Printer& p = printer_;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t b = bytes[i];
    if (p.lf_) {
      if (p.crWaiting_) {
        p.crWaiting_ = false;
        if (b != kLF) p.buffer(kCR);
      }
      if (b == kCR) {
        p.crWaiting_ = true;
        continue;
      }
    }
    p.buffer(b);
  }
}

// A file's job is gathered whole for deliver. A command's goes through a fixed buffer, which drain
// leaves empty even when it fails, so there is room for the byte either way.
void Printer::buffer(std::uint8_t byte) {
  if (kind_ == Kind::File) {
    job_.put(byte);
    return;
  }
  if (used_ == sizeof buffer_) drain();
  buffer_[used_++] = byte;
}

bool Printer::setUp(const PrinterSettings& settings, Encoding console, PrintWaitHost* host,
                    std::string& error) {
  const bool paps = onPath("paps");
  if (settings.target.empty()) {
    // Having no lp is not an error here; the first write of a job then fails with NoPrinter.
    kind_ = onPath("lp") ? Kind::Command : Kind::None;
  } else {
    kind_ = settings.target[0] == '|' ? Kind::Command : Kind::File;
  }
  // Print systems take UTF-8; a file or device is taken to be a printer that wants the bytes
  // the terminal gets.
  encoding_ = settings.encoding     ? *settings.encoding
              : kind_ == Kind::File ? console
                                    : Encoding::Utf8;
  switch (settings.lineEnds) {
    case PrinterLineEnds::Auto:
      lf_ = kind_ != Kind::File;
      break;
    case PrinterLineEnds::CrLf:
      lf_ = false;
      break;
    case PrinterLineEnds::Lf:
      lf_ = true;
      break;
  }
  // Only the default lp command counts as the print system; for it finishCommand asks about the
  // scheduler after a failed exit.
  printSystem_ = settings.target.empty() && kind_ == Kind::Command;
  if (settings.target.empty()) {
    if (kind_ == Kind::Command && paps) {
      target_ = std::string(kPapsCommand) + iconvName(encoding_) + " | " + kLpWithTitle;
    } else {
      target_ = kind_ == Kind::Command ? kLpWithTitle : "";
      converterMissing_ = kind_ == Kind::Command;
    }
  } else {
    // The bar only marks a command: "|lp -d x" runs "lp -d x".
    target_ = kind_ == Kind::Command ? settings.target.substr(1) : settings.target;
  }
  if (!stream_.setUp(encoding_, error)) return false;

  host_ = host;
  timeoutMs_ = static_cast<long long>(settings.timeoutSeconds) * 1000;
  if (kind_ == Kind::File) job_.setUp(kJobReserve);
  if (kind_ == Kind::Command) {
    // Standard input and output for the lpstat child that schedulerNotRunning starts.
    null_ = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_ < 0) {
      error = std::string("cannot open /dev/null: ") + strerror(errno);
      return false;
    }
    if (!environment_.setUp(error)) return false;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
      // The bound of the loop in execCommand that closes descriptors one by one when close_range
      // fails.
      descriptorLimit_ = limit.rlim_cur < 65536 ? static_cast<int>(limit.rlim_cur) : 65536;
    }
    if (console != Encoding::ShiftJis) {
      saidConversion_ = iconv_open("CP932", iconvName(console));
      if (saidConversion_ == kNoConversion) {
        error = std::string("cannot convert from ") + iconvName(console);
        return false;
      }
    }
  }
  return true;
}

void Printer::beginJob(const std::uint8_t* title, std::size_t titleLength, OutputKind titleKind) {
  // A job left open is finished first, its result dropped, so its text cannot run into the new
  // one.
  if (started_) (void)endJob();
  stream_.reset();
  started_ = false;
  ready_ = false;
  crWaiting_ = false;
  failure_ = PrintFailure::None;
  error_ = 0;
  saidLine_.clear();
  toldLine_.clear();
  // Set before the first write, since the fork hands these variables to the command.
  if (kind_ == Kind::Command) environment_.setTitle(title, titleLength, titleKind);
  job_.clear();
}

bool Printer::startJob() {
  switch (kind_) {
    case Kind::None:
      failure_ = PrintFailure::NoPrinter;
      return false;
    case Kind::File:
      return openFile();
    case Kind::Command:
      break;
  }
  if (startCommand()) return true;
  failure_ = PrintFailure::NotStarted;
  return false;
}

// The failures that waitForJob returns. Other failures do not count here: a job that could not
// start is held back by ready_ instead.
bool Printer::ended() const {
  return failure_ == PrintFailure::TimedOut || failure_ == PrintFailure::NotTaken ||
         failure_ == PrintFailure::Cancelled || failure_ == PrintFailure::Interrupted;
}

// One turn of a wait, called in a loop. None means only "look again": the caller checks revents or
// retries its own call. Time runs from startedMs_, which startCommand and deliver set.
PrintFailure Printer::waitForJob(pollfd* own, nfds_t count, long long lookMs) {
  if (signals::interrupted() != 0) return PrintFailure::Interrupted;
  const long long elapsed = nowMs() - startedMs_;
  if (elapsed >= timeoutMs_) {
    return kind_ == Kind::File ? PrintFailure::NotTaken : PrintFailure::TimedOut;
  }
  if (!noted_ && elapsed >= kNoteAfterMs) {
    noted_ = true;
    if (host_ != nullptr) {
      host_->showWaitNote(kind_ == Kind::File);
      // Set only when there is a host, which is why the poll below can use host_ unchecked.
      watchKeys_ = true;
    }
  }
  // A command's standard error, its standard output and the pipe it reads.
  constexpr nfds_t kOwnAtMost = 3;
  pollfd ready[kOwnAtMost + 1];
  nfds_t used = 0;
  for (; used < count && used < kOwnAtMost; ++used) ready[used] = own[used];
  const nfds_t keyAt = used;
  if (watchKeys_) ready[used++] = pollfd{host_->keyDescriptor(), POLLIN, 0};
  long long wait = lookMs;
  // The wait is cut so that the limit and the note come on time: with 1980 ms gone and a look of
  // 50 ms, it lasts 20 ms.
  if (timeoutMs_ - elapsed < wait) wait = timeoutMs_ - elapsed;
  if (!noted_ && kNoteAfterMs - elapsed < wait) wait = kNoteAfterMs - elapsed;
  const int polled = signals::pollLettingSignalsIn(ready, used, static_cast<int>(wait));
  // The poll ran on a copy; waitCommand reads the answer for its data pipe from its own array.
  for (nfds_t i = 0; i < count && i < kOwnAtMost; ++i) own[i].revents = ready[i].revents;
  if (polled < 0) {
    return signals::interrupted() != 0 ? PrintFailure::Interrupted : PrintFailure::None;
  }
  if (watchKeys_ && ready[keyAt].revents != 0) {
    const int key = host_->takeCancelKey();
    if (key > 0) return PrintFailure::Cancelled;
    // The job goes on without the keys; a descriptor that stayed ready would end every later poll
    // at once.
    if (key < 0) watchKeys_ = false;
  }
  return PrintFailure::None;
}

bool Printer::write(const std::uint8_t* bytes, std::size_t count, OutputKind kind) {
  if (!started_) {
    // Set even if the start fails, so later writes of the same job do not try again.
    started_ = true;
    ready_ = startJob();
  }
  // A job ended for its time, a key or a signal takes nothing more.
  if (!ready_ || ended()) return false;
  writeFailed_ = false;
  Sink sink(*this);
  stream_.write(bytes, count, kind, sink);
  // A file's text is only gathered at this point, so its write errors first show in endJob.
  if (kind_ == Kind::Command) drain();
  return !writeFailed_;
}

PrintResult Printer::endJob() {
  if (ready_ && !ended()) {
    writeFailed_ = false;
    Sink sink(*this);
    // The stream's last bytes go through the sink before the held CR is let out, which keeps them
    // in order.
    stream_.endCharacter(sink);
    if (crWaiting_) {
      crWaiting_ = false;
      buffer(kCR);
    }
    if (kind_ == Kind::Command) {
      drain();
    } else {
      deliver();
    }
  }
  // Taken now because finishCommand resets child_.
  const bool commandRan = child_ > 0;
  if (commandRan) finishCommand();

  PrintResult result;
  result.failure = failure_;
  if (failure_ == PrintFailure::ExitStatus || failure_ == PrintFailure::Signal) {
    result.number = error_;
  }
  if (result.ok()) {
    result.converterMissing = converterMissing_;
    // Told once, with the first job that succeeds.
    converterMissing_ = false;
    if (commandRan) result.toldLength = lineToShiftJis(toldLine_, result.told);
    result.madeFile = madeFile_;
    madeFile_ = false;
  } else if (commandRan) {
    result.detailLength = lineToShiftJis(saidLine_, result.detail);
  } else if (error_ != 0 &&
             (failure_ == PrintFailure::NotOpened || failure_ == PrintFailure::NotWritten)) {
    // The system's reason, untranslated: no message catalogue is loaded while the program runs.
    const char* reason = strerrordesc_np(error_);
    const std::size_t n = reason == nullptr ? 0 : strnlen(reason, kPrintDetailBytes);
    memcpy(result.detail, reason, n);
    result.detailLength = n;
  }
  // The next write starts a new job even without beginJob; an open regular file stays open for it.
  started_ = false;
  ready_ = false;
  failure_ = PrintFailure::None;
  error_ = 0;
  job_.clear();
  return result;
}

}  // namespace mokuji
