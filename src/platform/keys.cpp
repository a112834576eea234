// Reading keys: the input buffer, the escape sequences of a terminal, typed text.
#include "platform/keys.hpp"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "platform/signals.hpp"

namespace mokuji {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
// How long the rest of a special key's escape sequence may take to arrive; an ESC with nothing
// after it for this long is the Escape key, which the program ignores.
constexpr int kEscapeWaitMs = 50;
constexpr int kEnded = -2;

using Kind = KeyEvent::Kind;

// The key of a sequence's final byte (CSI or SS3 without parameters); false for no key.
bool finalKey(int b, KeyEvent& key) {
  switch (b) {
    case 'A':
      key = KeyEvent::of(Kind::Up);
      return true;
    case 'B':
      key = KeyEvent::of(Kind::Down);
      return true;
    case 'C':
      key = KeyEvent::of(Kind::Right);
      return true;
    case 'D':
      key = KeyEvent::of(Kind::Left);
      return true;
    case 'H':
      key = KeyEvent::of(Kind::Home);
      return true;
    case 'F':
      key = KeyEvent::of(Kind::End);
      return true;
    default:
      return false;
  }
}

// The key of "CSI n ~"; false for no key.
bool tildeKey(int number, KeyEvent& key) {
  switch (number) {
    case 1:
    case 7:
      key = KeyEvent::of(Kind::Home);
      return true;
    case 4:
    case 8:
      key = KeyEvent::of(Kind::End);
      return true;
    case 5:
      key = KeyEvent::of(Kind::PageUp);
      return true;
    case 6:
      key = KeyEvent::of(Kind::PageDown);
      return true;
    default:
      return false;
  }
}

}  // namespace

bool KeyReader::setUp(Encoding typed, bool terminal, KeyWaitHost& host, std::string& error) {
  host_ = &host;
  terminal_ = terminal;
  decodeTyped_ = typed != Encoding::ShiftJis;
  typed_ = typed;
  return !decodeTyped_ || decoder_.setUp(typed, error);
}

int KeyReader::nextByte(int timeoutMs) {
  // A resize or a continue that comes after the host has looked for one, but before the wait
  // begins, must still end the wait: both signals stay blocked from the look to the wait, which
  // lets them in atomically.
  sigset_t redraws;
  sigset_t open;
  sigemptyset(&redraws);
  sigaddset(&redraws, SIGWINCH);
  sigaddset(&redraws, SIGCONT);
  for (;;) {
    if (signals::interrupted() != 0) return kEnded;
    if (inputPos_ < inputEnd_) return input_[inputPos_++];
    if (ended_) return kEnded;
    sigprocmask(SIG_BLOCK, &redraws, &open);
    if (timeoutMs < 0 && host_->beforeWait()) {
      // The screen was drawn for a new size: that is said before any key.
      sigprocmask(SIG_SETMASK, &open, nullptr);
      resized_ = true;
      return -1;
    }
    pollfd ready{STDIN_FILENO, POLLIN, 0};
    timespec wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
    const int polled = ppoll(&ready, 1, timeoutMs < 0 ? nullptr : &wait, &open);
    const int pollError = errno;
    sigprocmask(SIG_SETMASK, &open, nullptr);
    errno = pollError;
    if (polled < 0 && errno == EINTR) continue;  // a redraw waits in the host
    if (polled == 0) return -1;
    ssize_t n = -1;
    if (polled > 0) n = read(STDIN_FILENO, input_, sizeof input_);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {  // end of file, a hang-up (EIO), a closed input
      ended_ = true;
      return kEnded;
    }
    inputPos_ = 0;
    inputEnd_ = static_cast<std::size_t>(n);
  }
}

// The keys that terminals send as escape sequences: the arrows, Page Up and Down, Home and End
// (unmodified, in their CSI and SS3 forms) become key events; every other one (function keys,
// modified keys, Alt with a key) is swallowed whole, so that none of its bytes can act as a
// letter. Returns false for a swallowed sequence (also when the input ends inside it).
bool KeyReader::escapeSequence(KeyEvent& key) {
  bool alt = false;
  for (;;) {
    const int next = nextByte(kEscapeWaitMs);
    if (next < 0) return false;  // the Escape key alone
    if (next == '[') {
      int b = nextByte(kEscapeWaitMs);
      if (b == '[') {  // the Linux console's function keys: ESC [ [ A
        (void)nextByte(kEscapeWaitMs);
        return false;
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
        b = nextByte(kEscapeWaitMs);
      }
      if (alt || !plain) return false;
      if (b == '~') return tildeKey(number, key);
      return number == 0 && finalKey(b, key);
    }
    if (next == 'O') {
      const int b = nextByte(kEscapeWaitMs);
      return !alt && finalKey(b, key);
    }
    if (next == kEsc && !alt) {  // Alt with a special key: ESC ESC [ A
      alt = true;
      continue;
    }
    // Alt with a key; a typed multi-byte character goes whole.
    if (next >= 0xC0) {
      while (inputPos_ < inputEnd_ && (input_[inputPos_] & 0xC0) == 0x80) ++inputPos_;
    }
    return false;
  }
}

void KeyReader::push(const TypedKeys& keys) {
  for (int i = 0; i < keys.count; ++i) {
    queued_[(queueHead_ + queueCount_) % kQueued] = keys.values[i];
    ++queueCount_;
  }
}

KeyEvent KeyReader::next() {
  for (;;) {
    const int signal = signals::interrupted();
    if (signal != 0) return KeyEvent::interrupted(signal);
    if (queueCount_ > 0) {
      const KeyEvent key = queued_[queueHead_];
      queueHead_ = (queueHead_ + 1) % kQueued;
      --queueCount_;
      return key;
    }
    const int got = nextByte(-1);
    if (resized_) {
      resized_ = false;
      return KeyEvent::of(Kind::Resize);
    }
    if (got == kEnded) {
      if (signals::interrupted() != 0) continue;
      return KeyEvent::of(Kind::EndOfInput);
    }
    if (got < 0) continue;
    int b = got;
    if (terminal_) {
      KeyEvent special;
      if (b == kEsc) {
        if (escapeSequence(special)) return special;
        continue;
      }
    } else {
      if (afterCR_ && b == kLF) {
        afterCR_ = false;
        continue;
      }
      afterCR_ = b == kCR;
    }
    if (b == kLF) b = kCR;
    if (!decodeTyped_) return KeyEvent::ofByte(static_cast<std::uint8_t>(b));
    push(decoder_.feed(static_cast<std::uint8_t>(b)));
  }
}

std::size_t KeyReader::typedForm(std::uint8_t* out, std::size_t room) const {
  return decodeTyped_ ? decoder_.lastForm(out, room) : 0;
}

std::size_t KeyReader::typedUtf8(std::uint8_t* out, std::size_t room) const {
  return decodeTyped_ && typed_ == Encoding::Utf8 ? decoder_.lastForm(out, room) : 0;
}

void KeyReader::keepTypedAhead() {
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

int KeyReader::takeCancelKey() {
  // One read takes one key press whole (with the bytes of an escape sequence or of a character).
  std::uint8_t pressed[64];
  const ssize_t n = read(STDIN_FILENO, pressed, sizeof pressed);
  if (n > 0) return 1;
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
  return -1;
}

int KeyReader::descriptor() const { return STDIN_FILENO; }

}  // namespace mokuji
