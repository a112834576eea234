// The POSIX platform: the terminal (or a pipe of keys) in the console's encoding, the data file,
// the printer, and the end of the program with the terminal restored.
//
// Screen output is translated to the console's encoding and buffered; the buffer goes out before
// every blocking key read and at the end. While standard output is a terminal, the bytes written
// since the last screen clear are kept as well, so that the screen can be drawn again when the
// program is continued after Ctrl-Z or the terminal is resized. While the terminal is smaller than
// the screens need, line 1 is the small-screen note's: it follows every screen clear (and is not
// kept, so that a redraw writes it as the size then is), and a redraw leaves out what the program
// wrote on line 1 before.
#include "platform/posix_platform.hpp"

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <limits.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/encoding.hpp"
#include "platform/printer.hpp"
#include "platform/read_at.hpp"
#include "platform/sjis_stream.hpp"
#include "platform/terminal.hpp"
#include "platform/typed_text.hpp"
#include "text/sjis.hpp"

namespace mokuji {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
// How long the rest of a special key's escape sequence may take to arrive; an ESC with nothing
// after it for this long is the Escape key, which the program ignores.
constexpr int kEscapeWaitMs = 50;
constexpr std::size_t kKeptScreenBytes = 256 * 1024;
constexpr char kClearScreen[] = "\x1b[2J";

}  // namespace

class PosixPlatform final : public Platform, private PrintWaitHost {
 public:
  PosixPlatform() : screen_(*this) {}

  bool start(const PosixOptions& options, std::string& error);

  void writeConsole(const std::uint8_t* bytes, std::size_t count, OutputKind kind) override;
  ScreenTraits screenTraits() const override {
    ScreenTraits traits = traits_;
    traits.fits = fits_;
    return traits;
  }
  void setSmallScreenNote(const std::uint8_t* bytes, std::size_t count) override;
  int readKeyByte() override;
  std::size_t typedForm(std::uint8_t* out, std::size_t room) override;
  int openFile(const std::uint8_t* name, std::size_t length, NameOrigin origin) override;
  long readFile(int handle, std::uint8_t* buffer, std::size_t count) override;
  bool seekFile(int handle, std::uint64_t offset) override;
  void beginPrintJob(const std::uint8_t* waitNote, std::size_t noteLength) override {
    waitNote_ = waitNote;
    waitNoteLength_ = noteLength;
    printer_.beginJob();
  }
  bool writePrinter(const std::uint8_t* bytes, std::size_t count) override {
    return printer_.write(bytes, count);
  }
  PrintResult endPrintJob() override { return printer_.endJob(); }
  [[noreturn]] void terminate(int code) override;

 private:
  // Translated screen bytes: into the output buffer, and into the kept screen.
  class Screen final : public ByteSink {
   public:
    explicit Screen(PosixPlatform& platform) : platform_(platform) {}
    void put(const std::uint8_t* bytes, std::size_t count) override;

   private:
    PosixPlatform& platform_;
  };

  // The next byte of standard input, or -1 when none came within timeoutMs (-1: wait for one).
  // When the input has ended the program ends.
  int nextInputByte(int timeoutMs);
  int readEscapeSequence();
  static int finalKey(int b);
  void pushKeys(const TypedKeys& keys);
  // Writes the output buffer; after the program was continued, redraws the kept screen instead
  // (and returns true: the kept screen already holds everything written so far).
  bool flushOutput();
  // Writes the kept screen again, with the note on line 1 when the terminal is too small.
  void redrawKept();
  void measureScreen();
  static void writeAll(const std::uint8_t* bytes, std::size_t count);

  // While a print job keeps the program waiting.
  void showWaitNote() override;
  int keyDescriptor() const override { return STDIN_FILENO; }
  int takeCancelKey() override;

  Encoding console_ = Encoding::Utf8;
  SjisOutputStream screenStream_;
  Screen screen_;
  bool decodeTyped_ = false;
  TypedTextDecoder decoder_;
  Printer printer_;
  const std::uint8_t* waitNote_ = nullptr;
  std::size_t waitNoteLength_ = 0;

  ScreenTraits traits_;
  bool fits_ = true;
  bool keeping_ = true;          // translated screen bytes also go into the kept screen
  std::uint8_t note_[256] = {};  // the small-screen note, translated
  std::size_t noteUsed_ = 0;
  bool keysFromTerminal_ = false;
  bool keepScreen_ = false;
  bool afterCR_ = false;  // from a pipe, an LF right after a CR belongs to that Enter

  std::uint8_t input_[256] = {};
  std::size_t inputPos_ = 0;
  std::size_t inputEnd_ = 0;
  int keys_[4] = {};  // keys decoded but not yet delivered
  std::size_t keyHead_ = 0;
  std::size_t keyCount_ = 0;

  std::uint8_t output_[16 * 1024] = {};
  std::size_t outputUsed_ = 0;
  std::uint8_t kept_[kKeptScreenBytes] = {};
  std::size_t keptUsed_ = 0;

  char path_[PATH_MAX] = {};

  // The data file is read with positioned reads: seekFile only records where the next read
  // starts, which saves a system call for every window the scan repositions.
  int positioned_ = -1;
  std::uint64_t position_ = 0;
};

bool PosixPlatform::start(const PosixOptions& options, std::string& error) {
  setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  console_ = resolveEncoding(options.encoding, codeset);

  if (!screenStream_.setUp(console_, error)) return false;
  decodeTyped_ = console_ != Encoding::ShiftJis;
  if (decodeTyped_) {
    if (!decoder_.setUp(console_, error)) return false;
  }
  PrinterSettings printer;
  if (options.printerGiven) printer.target = options.printer;
  printer.encoding = options.printerEncoding;
  printer.lineEnds = options.printerLineEnds;
  printer.console = console_;
  printer.timeoutSeconds = options.printerTimeoutSeconds;
  if (!printer_.setUp(printer, this, error)) return false;

  keysFromTerminal_ = isatty(STDIN_FILENO) == 1;
  terminal::endScreenOnExit(STDOUT_FILENO);
  // The handlers come first, so that no signal can leave the terminal raw.
  terminal::installSignalHandlers(keysFromTerminal_);
  if (keysFromTerminal_ && !terminal::enterRawMode(STDIN_FILENO, error)) return false;
  keepScreen_ = keysFromTerminal_ && isatty(STDOUT_FILENO) == 1;
  traits_.terminal = isatty(STDOUT_FILENO) == 1;
  measureScreen();
  traits_.colour = coloursWantedOnStandardOutput(options.colour);
  // Marks are closed wherever output stops, but a signal may end the program inside one.
  terminal::resetAttributesOnExit(traits_.colour);
  return true;
}

void PosixPlatform::Screen::put(const std::uint8_t* bytes, std::size_t count) {
  PosixPlatform& p = platform_;
  if (p.keepScreen_ && p.keeping_) {
    // Past the end of the kept screen the redraw shows what fits.
    const std::size_t room = kKeptScreenBytes - p.keptUsed_;
    const std::size_t kept = count < room ? count : room;
    std::memcpy(p.kept_ + p.keptUsed_, bytes, kept);
    p.keptUsed_ += kept;
  }
  while (count > 0) {
    // A redraw has written the whole piece already, from the kept screen.
    if (p.outputUsed_ == sizeof p.output_ && p.flushOutput()) return;
    const std::size_t room = sizeof p.output_ - p.outputUsed_;
    const std::size_t n = count < room ? count : room;
    std::memcpy(p.output_ + p.outputUsed_, bytes, n);
    p.outputUsed_ += n;
    bytes += n;
    count -= n;
  }
}

void PosixPlatform::writeConsole(const std::uint8_t* bytes, std::size_t count, OutputKind kind) {
  if (kind == OutputKind::Message && count >= 4 && std::memcmp(bytes, kClearScreen, 4) == 0) {
    screenStream_.endCharacter(screen_);
    keptUsed_ = 0;
    if (!fits_ && noteUsed_ > 0) {
      // Every message that clears the screen positions the cursor next, so the note can stand
      // between the two.
      screenStream_.write(bytes, 4, kind, screen_);
      keeping_ = false;
      screen_.put(note_, noteUsed_);
      keeping_ = true;
      bytes += 4;
      count -= 4;
    }
  }
  screenStream_.write(bytes, count, kind, screen_);
}

void PosixPlatform::setSmallScreenNote(const std::uint8_t* bytes, std::size_t count) {
  class Collect final : public ByteSink {
   public:
    explicit Collect(PosixPlatform& p) : p_(p) {}
    void put(const std::uint8_t* from, std::size_t n) override {
      for (std::size_t i = 0; i < n && p_.noteUsed_ < sizeof p_.note_; ++i) {
        p_.note_[p_.noteUsed_++] = from[i];
      }
    }

   private:
    PosixPlatform& p_;
  };
  Collect collect(*this);
  noteUsed_ = 0;
  screenStream_.write(bytes, count, OutputKind::Message, collect);
}

void PosixPlatform::measureScreen() {
  fits_ = true;
  if (!traits_.terminal) return;
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return;  // a size nobody knows is taken to fit
  }
  fits_ = size.ws_col >= 80 && size.ws_row >= 24;
}

void PosixPlatform::redrawKept() {
  if (fits_ || noteUsed_ == 0 || keptUsed_ < 4 || std::memcmp(kept_, kClearScreen, 4) != 0) {
    writeAll(kept_, keptUsed_);
    return;
  }
  writeAll(kept_, 4);
  writeAll(note_, noteUsed_);
  // Left out: from each CUP to line 1 up to the next CUP to another line. The kept bytes are
  // translated, but escape sequences are ASCII in every encoding and no character holds ESC.
  std::size_t from = 4;
  bool onLineOne = false;
  for (std::size_t i = 4; i < keptUsed_;) {
    if (kept_[i] != kEsc || i + 1 >= keptUsed_ || kept_[i + 1] != '[') {
      ++i;
      continue;
    }
    std::size_t j = i + 2;
    unsigned row = 0;
    bool column = false;
    for (; j < keptUsed_ && kept_[j] >= 0x30 && kept_[j] <= 0x3F; ++j) {
      if (kept_[j] == ';') {
        column = true;
      } else if (!column && row < 1000) {
        row = row * 10 + (kept_[j] - '0');
      }
    }
    if (j < keptUsed_ && kept_[j] == 'H') {
      if (row == 1 && !onLineOne) {
        writeAll(kept_ + from, i - from);
        onLineOne = true;
      } else if (row != 1 && onLineOne) {
        from = i;
        onLineOne = false;
      }
    }
    i = j + 1;
  }
  if (!onLineOne) writeAll(kept_ + from, keptUsed_ - from);
}

void PosixPlatform::writeAll(const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t n = write(STDOUT_FILENO, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd ready{STDOUT_FILENO, POLLOUT, 0};
      poll(&ready, 1, -1);
      continue;
    }
    if (n <= 0) return;  // nobody reads the screen any more; the program goes on
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
}

bool PosixPlatform::flushOutput() {
  const bool resumed = terminal::takeResumed();
  const bool resized = terminal::takeResized();
  if (resumed) terminal::reenterRawMode();
  if (resized) measureScreen();
  if ((resumed || resized) && keepScreen_) {
    // The kept bytes include the buffered ones, and start with the clear of the screen.
    outputUsed_ = 0;
    redrawKept();
    return true;
  }
  writeAll(output_, outputUsed_);
  outputUsed_ = 0;
  return false;
}

int PosixPlatform::nextInputByte(int timeoutMs) {
  // A resize or a continue that comes after flushOutput has looked for one, but before the wait
  // begins, must still end the wait: both signals stay blocked from the look to the wait, which
  // lets them in atomically.
  sigset_t redraws;
  sigset_t open;
  sigemptyset(&redraws);
  sigaddset(&redraws, SIGWINCH);
  sigaddset(&redraws, SIGCONT);
  for (;;) {
    if (inputPos_ < inputEnd_) return input_[inputPos_++];
    sigprocmask(SIG_BLOCK, &redraws, &open);
    if (timeoutMs < 0) flushOutput();
    pollfd ready{STDIN_FILENO, POLLIN, 0};
    timespec wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
    const int polled = ppoll(&ready, 1, timeoutMs < 0 ? nullptr : &wait, &open);
    const int pollError = errno;
    sigprocmask(SIG_SETMASK, &open, nullptr);
    errno = pollError;
    if (polled < 0 && errno == EINTR) continue;  // a redraw after Ctrl-Z waits in flushOutput
    if (polled == 0) return -1;
    ssize_t n = -1;
    if (polled > 0) n = read(STDIN_FILENO, input_, sizeof input_);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) terminate(kExitEndOfInput);  // end of file, a hang-up (EIO), a closed input
    inputPos_ = 0;
    inputEnd_ = static_cast<std::size_t>(n);
  }
}

// The keys that terminals send as escape sequences: the arrows up and down, Page Up and Down,
// Home and End (unmodified, in their CSI and SS3 forms) become key values; every other one
// (function keys, modified keys, Alt with a key) is swallowed whole, so that none of its bytes can
// act as a letter. Returns the key value, or -1 for a swallowed sequence.
int PosixPlatform::readEscapeSequence() {
  bool alt = false;
  for (;;) {
    const int next = nextInputByte(kEscapeWaitMs);
    if (next < 0) return -1;  // the Escape key alone
    if (next == '[') {
      int b = nextInputByte(kEscapeWaitMs);
      if (b == '[') {  // the Linux console's function keys: ESC [ [ A
        (void)nextInputByte(kEscapeWaitMs);
        return -1;
      }
      // Parameter and intermediate bytes up to the final byte; only a lone number is kept.
      int number = 0;
      bool plain = true;
      while (b >= 0x20 && b <= 0x3F) {
        if (b >= '0' && b <= '9' && number < 100) {
          number = number * 10 + (b - '0');
        } else {
          plain = false;
        }
        b = nextInputByte(kEscapeWaitMs);
      }
      if (alt || !plain) return -1;
      if (b == '~') {
        switch (number) {
          case 1:
          case 7:
            return kKeyHome;
          case 4:
          case 8:
            return kKeyEnd;
          case 5:
            return kKeyPageUp;
          case 6:
            return kKeyPageDown;
          default:
            return -1;
        }
      }
      return number == 0 ? finalKey(b) : -1;
    }
    if (next == 'O') {
      const int b = nextInputByte(kEscapeWaitMs);
      return alt ? -1 : finalKey(b);
    }
    if (next == kEsc && !alt) {  // Alt with a special key: ESC ESC [ A
      alt = true;
      continue;
    }
    // Alt with a key; a typed multi-byte character goes whole.
    if (next >= 0xC0) {
      while (inputPos_ < inputEnd_ && (input_[inputPos_] & 0xC0) == 0x80) ++inputPos_;
    }
    return -1;
  }
}

int PosixPlatform::finalKey(int b) {
  switch (b) {
    case 'A':
      return kKeyUp;
    case 'B':
      return kKeyDown;
    case 'H':
      return kKeyHome;
    case 'F':
      return kKeyEnd;
    default:
      return -1;
  }
}

void PosixPlatform::pushKeys(const TypedKeys& keys) {
  for (int i = 0; i < keys.count; ++i) {
    keys_[(keyHead_ + keyCount_) % 4] = keys.values[i];
    ++keyCount_;
  }
}

int PosixPlatform::readKeyByte() {
  for (;;) {
    if (keyCount_ > 0) {
      const int key = keys_[keyHead_];
      keyHead_ = (keyHead_ + 1) % 4;
      --keyCount_;
      return key;
    }
    int b = nextInputByte(-1);
    if (keysFromTerminal_) {
      if (b == kEsc) {
        const int special = readEscapeSequence();
        if (special < 0) continue;
        return special;
      }
    } else {
      if (afterCR_ && b == kLF) {
        afterCR_ = false;
        continue;
      }
      afterCR_ = b == kCR;
    }
    if (b == kLF) b = kCR;
    if (!decodeTyped_) return b;
    pushKeys(decoder_.feed(static_cast<std::uint8_t>(b)));
  }
}

std::size_t PosixPlatform::typedForm(std::uint8_t* out, std::size_t room) {
  return decodeTyped_ ? decoder_.lastForm(out, room) : 0;
}

int PosixPlatform::openFile(const std::uint8_t* name, std::size_t length, NameOrigin) {
  // A typed name comes as the terminal sent it, like one from the command line.
  if (std::memchr(name, 0, length) != nullptr) return -1;
  if (length >= sizeof path_) return -1;  // longer than any path the system opens
  std::memcpy(path_, name, length);
  path_[length] = '\0';

  // Not blocking, so that a FIFO does not wait for a writer before it is refused.
  int fd;
  do {
    fd = open(path_, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat info;
  const int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return -1;
  }
  positioned_ = fd;
  position_ = 0;
  return fd;
}

long PosixPlatform::readFile(int handle, std::uint8_t* buffer, std::size_t count) {
  if (handle < 0 || handle != positioned_) return -1;
  // What the screen should show while the file is read (the searching message) goes out first.
  if (outputUsed_ > 0) flushOutput();
  const long got = readAt(handle, buffer, count, position_);
  if (got > 0) position_ += static_cast<std::uint64_t>(got);
  return got;
}

bool PosixPlatform::seekFile(int handle, std::uint64_t offset) {
  if (handle < 0 || handle != positioned_ || offset > static_cast<std::uint64_t>(INT64_MAX)) {
    return false;
  }
  position_ = offset;
  return true;
}

void PosixPlatform::showWaitNote() {
  if (waitNote_ != nullptr) writeConsole(waitNote_, waitNoteLength_, OutputKind::Message);
  flushOutput();
  // What was typed before the note is there stays for browsing: into the input buffer with it,
  // as far as there is room.
  if (inputPos_ > 0) {
    std::memmove(input_, input_ + inputPos_, inputEnd_ - inputPos_);
    inputEnd_ -= inputPos_;
    inputPos_ = 0;
  }
  while (inputEnd_ < sizeof input_) {
    pollfd ready{STDIN_FILENO, POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0) return;
    const ssize_t n = read(STDIN_FILENO, input_ + inputEnd_, sizeof input_ - inputEnd_);
    if (n <= 0) return;  // an end of the input is seen again by the key loop
    inputEnd_ += static_cast<std::size_t>(n);
  }
}

int PosixPlatform::takeCancelKey() {
  // One read takes one key press whole (with the bytes of an escape sequence or of a character).
  std::uint8_t pressed[64];
  const ssize_t n = read(STDIN_FILENO, pressed, sizeof pressed);
  if (n > 0) return 1;
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
  return -1;
}

void PosixPlatform::terminate(int code) {
  screenStream_.endCharacter(screen_);
  writeAll(output_, outputUsed_);
  outputUsed_ = 0;
  terminal::resetAttributes();
  terminal::leave();
  std::exit(code);
}

PosixPlatform* startPosixPlatform(const PosixOptions& options, std::string& error) {
  static PosixPlatform* started = nullptr;
  if (started != nullptr) {
    error = "the platform is already set up";
    return nullptr;
  }
  // The one allocation of the platform, for the whole run.
  auto* platform = new PosixPlatform();
  if (!platform->start(options, error)) {
    terminal::restore();
    delete platform;
    return nullptr;
  }
  started = platform;
  return platform;
}

Platform& asPlatform(PosixPlatform& platform) { return platform; }

}  // namespace mokuji
