// The printer behind handle 4: nothing, a file or device appended to, or a command run once for
// every printed record with the record on its standard input. What the user sees of it (the
// default print path through paps and lp, the encodings and line ends, the wait notes, the time
// limit and the reasons of a failure) is in the README's Printing section and the manual.
//
// A command runs in a session of its own, with descriptor 0 the record, 1 and 2 pipes of ours,
// nothing else open, and the job's title in its environment (job_environment.hpp). It succeeds
// when every write went through, it read all of the record (a read end of our own counts what it
// left) and exited with status 0; its first line of standard error, read to the end as it comes,
// is the reason given for a failure, and its first line of standard output what it says of a job
// that went (print_command.cpp). When the print system's lp fails, `lpstat -r` is asked, the same
// way, whether the scheduler runs: lp's own words do not tell a scheduler that is down from a
// missing default destination.
//
// A file or device gets the whole job at its end, assembled first (print_file.cpp). A regular
// file takes it in one write under an exclusive lock, with the signals that end the program held
// off, and is synced; a write or sync that fails cuts the file back to its size before the job,
// still under the lock, so that a printout is whole or absent and two programs printing to one
// file never mix their records. A device or FIFO is written without blocking.
//
// Whatever keeps the program waiting (a command that runs, a device or FIFO that takes no more,
// a lock someone else holds) waits with the signals let in; after two seconds the wait note
// shows and a key cancels the job, and the time limit ends it in any case (a command by SIGTERM to
// its group, SIGKILL two seconds later), as does a signal that ends the program.
//
// Text goes through the same translation as the screen's data: control bytes other than CR, LF
// and BEL become '?'. With LF line ends the CR of every CR LF is left out.
#pragma once

#include <iconv.h>
#include <poll.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/encoding.hpp"
#include "platform/job_buffer.hpp"
#include "platform/job_environment.hpp"
#include "platform/platform.hpp"
#include "platform/sjis_stream.hpp"

namespace mokuji {

// The line ends of printed text. Auto: LF for a command, CR LF for a file or device.
enum class PrinterLineEnds : std::uint8_t { Auto, CrLf, Lf };

inline constexpr int kDefaultPrinterTimeout = 60;  // seconds

// paps lays the text out; 11 points of IPAGothic put 79 columns in about 435 of the 523 points
// between A4's default margins, and five lines to the inch 53 lines on a page. The encoding's
// name follows.
inline constexpr char kPapsCommand[] = "paps --font='IPAGothic 11' --lpi=5 --paper=a4 --encoding=";

// What the printer needs from the platform while a job keeps the program waiting.
class PrintWaitHost {
 public:
  // Shows the job's wait note: the print command's, or the file's or device's (`printer`). Keys
  // typed before it are kept for browsing.
  virtual void showWaitNote(bool printer) = 0;
  // The descriptor on which keys arrive.
  virtual int keyDescriptor() const = 0;
  // Called when keys can be read: takes them. 1: a key came (the job is cancelled), 0: none after
  // all, -1: the input has ended (keys are no longer watched; the key loop will see the end).
  virtual int takeCancelKey() = 0;

 protected:
  ~PrintWaitHost() = default;
};

// What the command line says of the printer.
struct PrinterSettings {
  // Empty for the print system; "PATH" appends to a file or device; "|COMMAND" runs the command
  // once per printed record.
  std::string target;
  std::optional<Encoding> encoding;  // none: UTF-8 for a command, the console's for a file
  PrinterLineEnds lineEnds = PrinterLineEnds::Auto;
  int timeoutSeconds = kDefaultPrinterTimeout;  // how long a print command may run
};

class Printer {
 public:
  Printer() = default;
  ~Printer();
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // Returns false with a reason when the encodings cannot be set up. `console`: the encoding a
  // command's messages are written in. `host` may be null (no note, no keys: only the time limit
  // ends a slow job).
  [[nodiscard]] bool setUp(const PrinterSettings& settings, Encoding console, PrintWaitHost* host,
                           std::string& error);

  // `title` (Shift-JIS, or UTF-8 when titleKind is Utf8Data; may be empty) names the job: a
  // command finds it in MOKUJI_JOB_TITLE, in UTF-8, and the default print path hands it to lp -t.
  void beginJob(const std::uint8_t* title = nullptr, std::size_t titleLength = 0,
                OutputKind titleKind = OutputKind::Data);
  // Whether these bytes were taken; the first write of a job also says whether it could start.
  // Data (Shift-JIS, or Utf8Data: UTF-8) goes through the stand-in rule; messages (the program's
  // own pieces) as they are.
  [[nodiscard]] bool write(const std::uint8_t* bytes, std::size_t count,
                           OutputKind kind = OutputKind::Data);
  // Whether the whole job went out (every write, and the command's exit status), and why not.
  [[nodiscard]] PrintResult endJob();

 private:
  enum class Kind : std::uint8_t { None, File, Command };

  class Sink final : public ByteSink {
   public:
    explicit Sink(Printer& printer) : printer_(printer) {}
    void put(const std::uint8_t* bytes, std::size_t count) override;

   private:
    Printer& printer_;
  };

  void buffer(std::uint8_t byte);
  bool startJob();
  // Whether the job has been ended for its time, a key or a signal.
  bool ended() const;
  // Waits at most lookMs for one of the job's own descriptors (`own`, whose revents it fills),
  // showing the wait note once the job has kept the program waiting long enough and from then on
  // watching the keys. Returns why the job is to end (the time limit, a key, a signal that ends
  // the program), or None to go on.
  PrintFailure waitForJob(pollfd* own, nfds_t count, long long lookMs);
  static long long nowMs();

  // The command (print_command.cpp).
  bool startCommand();
  void drain();  // writes the buffer to the command
  // Waits while the command runs: until its pipe can take more (forWrite) or until it has ended.
  // False when it ended before the pipe could take more, or was ended for the time or a key.
  bool waitCommand(bool forWrite);
  // Reaps the command if it has ended.
  void reap();
  // Ends the command and its group for `why`.
  void stopCommand(PrintFailure why);
  // The first line of what a command wrote to one of its outputs that is not empty.
  struct FirstLine {
    std::uint8_t bytes[256] = {};
    std::size_t length = 0;
    bool complete = false;
    void clear() {
      length = 0;
      complete = false;
    }
    void keep(const std::uint8_t* from, std::size_t count);
  };
  // Reads what the command wrote to standard error and standard output so far, each to its end;
  // keeps the first line of each.
  void readSaid();
  void readOutput(int& fd, FirstLine& line);
  // A kept line in Shift-JIS, into `out` (room for kPrintDetailBytes); its length.
  std::size_t lineToShiftJis(const FirstLine& line, std::uint8_t* out);
  // After the last write: the command's end and what it says of the job.
  void finishCommand();
  // Whether lpstat says that the print system's scheduler is not running (no answer in time, or
  // no lpstat, is no).
  bool schedulerNotRunning();
  void closeCommand();

  // The file or device (print_file.cpp).
  bool openFile();
  // Writes the assembled job.
  void deliver();
  void deliverToRegularFile();
  void deliverToDevice();
  // Takes the file's lock, waiting as for any job; false when the wait was ended.
  bool lockFile();
  void failWrite(int error);

  Kind kind_ = Kind::None;
  bool printSystem_ = false;  // the default: lp (after paps), which a failure asks lpstat about
  std::string target_;
  Encoding encoding_ = Encoding::Utf8;
  bool lf_ = false;
  SjisOutputStream stream_;
  PrintWaitHost* host_ = nullptr;
  long long timeoutMs_ = 0;
  bool converterMissing_ = false;  // lp without paps, not said yet
  int descriptorLimit_ = 1024;     // for closing every other descriptor in the command
  int null_ = -1;                  // /dev/null, for what lpstat is asked
  iconv_t saidConversion_ = reinterpret_cast<iconv_t>(-1);  // the console's encoding to CP932

  int fd_ = -1;           // the file (kept for the run) or the command's pipe (for one job)
  bool regular_ = false;  // the file is a regular file
  pid_t child_ = -1;
  int unread_ = -1;          // our own read end of the command's pipe
  int said_ = -1;            // the read end of the command's standard error
  int told_ = -1;            // the read end of its standard output
  long long startedMs_ = 0;  // when the command started, or the file's delivery began
  bool noted_ = false;       // the wait note is shown
  bool watchKeys_ = false;
  bool reaped_ = false;
  int status_ = 0;  // the command's wait status once reaped (-1: unknown)

  bool started_ = false;  // this job's first write came
  bool ready_ = false;    // and the file or command could take it
  bool writeFailed_ = false;
  bool crWaiting_ = false;  // with LF line ends: a CR held back until the next byte shows
  PrintFailure failure_ = PrintFailure::None;
  int error_ = 0;       // errno of a failed open, lock, write or sync of the file
  FirstLine saidLine_;  // of the command's standard error: why it failed
  FirstLine toldLine_;  // of its standard output: what it says of a job that went (lp's id)
  JobEnvironment environment_;
  bool madeFile_ = false;  // the file did not exist before the printer opened it: not said yet
  std::uint8_t scratch_[4096] = {};
  // A command's bytes on their way, written whenever the buffer is full.
  std::uint8_t buffer_[4096] = {};
  std::size_t used_ = 0;
  // A file's or device's whole job (memory for any printed record set aside at set-up; a whole
  // list goes on in a scratch file).
  JobBuffer job_;
};

}  // namespace mokuji
