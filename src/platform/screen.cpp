// The screen's translation, its buffer and its model.
#include "platform/screen.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

#include "platform/signals.hpp"
#include "platform/terminal.hpp"

namespace mokuji {

namespace {

constexpr std::uint8_t kClear[] = {0x1B, '[', '2', 'J'};

}  // namespace

bool Screen::setUp(Encoding console, bool terminal, bool keep, std::string& error) {
  if (!stream_.setUp(console, error)) return false;
  terminal_ = terminal;
  keep_ = keep;
  measure();
  return true;
}

void Screen::put(const std::uint8_t* bytes, std::size_t count) {
  if (keep_ && keeping_) {
    // Past the end of the model the redraw shows what fits.
    const std::size_t room = kKeptBytes - keptUsed_;
    const std::size_t kept = count < room ? count : room;
    std::memcpy(kept_ + keptUsed_, bytes, kept);
    keptUsed_ += kept;
  }
  while (count > 0) {
    // A redraw has written the whole piece already, from the model.
    if (outputUsed_ == sizeof output_ && flush()) return;
    const std::size_t room = sizeof output_ - outputUsed_;
    const std::size_t n = count < room ? count : room;
    std::memcpy(output_ + outputUsed_, bytes, n);
    outputUsed_ += n;
    bytes += n;
    count -= n;
  }
}

void Screen::write(const std::uint8_t* bytes, std::size_t count, OutputKind kind) {
  stream_.write(bytes, count, kind, *this);
}

void Screen::clear() {
  stream_.endCharacter(*this);
  keptUsed_ = 0;
  lineOneCount_ = 0;
  inLineOne_ = false;
  put(kClear, sizeof kClear);
  clearBytes_ = keptUsed_;
  if (!fits_ && noteUsed_ > 0) {
    // Every message that clears the screen positions the cursor next, so the note can stand
    // between the two; it is not kept, so that a redraw writes it as the size then is.
    keeping_ = false;
    put(note_, noteUsed_);
    keeping_ = true;
  }
}

void Screen::markLineOne(bool on) {
  if (!keep_ || on == inLineOne_) return;
  inLineOne_ = on;
  if (on) {
    if (lineOneCount_ == kLineOneStretches) {
      inLineOne_ = false;  // never so many on one screen; the rest stays in the redraw
      return;
    }
    lineOne_[lineOneCount_] = Stretch{keptUsed_, keptUsed_};
  } else {
    lineOne_[lineOneCount_++].to = keptUsed_;
  }
}

void Screen::setSmallScreenNote(const std::uint8_t* bytes, std::size_t count) {
  class Collect final : public ByteSink {
   public:
    explicit Collect(Screen& screen) : s_(screen) {}
    void put(const std::uint8_t* from, std::size_t n) override {
      for (std::size_t i = 0; i < n && s_.noteUsed_ < sizeof s_.note_; ++i) {
        s_.note_[s_.noteUsed_++] = from[i];
      }
    }

   private:
    Screen& s_;
  };
  Collect collect(*this);
  noteUsed_ = 0;
  stream_.write(bytes, count, OutputKind::Message, collect);
}

void Screen::measure() {
  fits_ = true;
  columns_ = kScreenColumns;
  rows_ = kScreenRows;
  if (!terminal_) return;
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return;  // a size nobody knows is taken to be the one the screens are laid out for
  }
  columns_ = size.ws_col;
  rows_ = size.ws_row;
  fits_ = columns_ >= kScreenColumns && rows_ >= kScreenRows;
  terminal::setScreenRows(rows_);
}

void Screen::redraw() {
  if (fits_ || noteUsed_ == 0 || clearBytes_ == 0) {
    writer_.write(kept_, keptUsed_);
    return;
  }
  writer_.write(kept_, clearBytes_);
  writer_.write(note_, noteUsed_);
  std::size_t from = clearBytes_;
  for (std::size_t i = 0; i < lineOneCount_; ++i) {
    if (lineOne_[i].from < from) continue;
    writer_.write(kept_ + from, lineOne_[i].from - from);
    from = lineOne_[i].to;
  }
  if (!inLineOne_ || lineOneCount_ == kLineOneStretches) {
    writer_.write(kept_ + from, keptUsed_ - from);
  } else {
    writer_.write(kept_ + from, lineOne_[lineOneCount_].from - from);
  }
}

bool Screen::flush() {
  const bool resumed = signals::takeResumed();
  const bool resized = signals::takeResized();
  if (resumed) terminal::reenterRawMode();
  if (resized) measure();
  if ((resumed || resized) && keep_) {
    // The model includes the buffered bytes, and starts with the clear of the screen.
    outputUsed_ = 0;
    redraw();
    redrawn_ = true;
    return true;
  }
  writer_.write(output_, outputUsed_);
  outputUsed_ = 0;
  return false;
}

void Screen::finish() {
  stream_.endCharacter(*this);
  writer_.write(output_, outputUsed_);
  outputUsed_ = 0;
}

}  // namespace mokuji
