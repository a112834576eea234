// The printer behind handle 4: nothing, a file or device appended to, or a command run once for
// every printed record with the record on its standard input.
//
// A job is one printed record. A command starts at the job's first write, in its own process
// group (Ctrl-C at the program must not kill a job in progress) with its output kept off the
// screen; the job succeeds when every write went through, the command read all of it and exited
// with status 0. The program keeps a read end of the command's pipe of its own, so that what the
// command left unread can be counted when it has ended (a command such as `head -c 10` that stops
// reading early fails the job even when all the record fitted in the pipe).
// Text goes through the same translation as the screen's data: control bytes other than CR, LF
// and BEL become '?'.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/encoding.hpp"
#include "platform/sjis_stream.hpp"

namespace mokuji {

class Printer {
 public:
  // `target`: empty for the default ("|lp" when lp is on PATH, otherwise no printer), a path, or
  // "|COMMAND". Returns false with a reason when the encoding cannot be set up.
  bool setUp(const std::string& target, Encoding encoding, std::string& error);

  void beginJob();
  // Whether these bytes went out; the first write of a job also says whether it could start.
  bool write(const std::uint8_t* bytes, std::size_t count);
  // Whether the whole job went out: every write, and the command's exit status.
  bool endJob();

  // For the tests: whether there is a printer, and the command or path it uses.
  bool present() const { return kind_ != Kind::None; }
  const std::string& target() const { return target_; }

 private:
  enum class Kind : std::uint8_t { None, File, Command };

  class Sink final : public ByteSink {
   public:
    explicit Sink(Printer& printer) : printer_(printer) {}
    void put(const std::uint8_t* bytes, std::size_t count) override;

   private:
    Printer& printer_;
  };

  bool startJob();
  bool drain();  // writes the buffer to the file or the command
  // Waits until the command's pipe can take more; false when the command has ended meanwhile.
  bool waitWritable();
  // Reaps the command (at once, or waiting for it); true when it exited with status 0.
  bool reap(bool wait);

  Kind kind_ = Kind::None;
  std::string target_;
  SjisOutputStream stream_;
  int fd_ = -1;  // the file (kept for the run) or the command's pipe (for one job)
  pid_t child_ = -1;
  int unread_ = -1;      // our own read end of the command's pipe
  bool reaped_ = false;  // the command has ended and its status is in childOk_
  bool childOk_ = false;
  bool started_ = false;  // this job's first write came
  bool ready_ = false;    // and the file or command could take it
  bool failed_ = false;   // something in this job did not go out
  bool writeFailed_ = false;
  std::uint8_t buffer_[4096] = {};
  std::size_t used_ = 0;
};

}  // namespace mokuji
