// The POSIX platform: its parts put together, its start and its end.
#include "platform/posix_platform.hpp"

#include <limits.h>
#include <unistd.h>

#include <cstring>

#include "platform/colour.hpp"
#include "platform/signals.hpp"
#include "platform/standard_streams.hpp"
#include "platform/terminal.hpp"

namespace mokuji {

bool PosixPlatform::start(const PosixOptions& options, std::string& error) {
  const Encoding console = setUpLocale(options.encoding);
  console_ = console;
  const bool keysFromTerminal = isatty(STDIN_FILENO) == 1;
  const bool screenIsTerminal = isatty(STDOUT_FILENO) == 1;
  if (!screen_.setUp(console, screenIsTerminal, keysFromTerminal && screenIsTerminal, error) ||
      !keys_.setUp(console, keysFromTerminal, *this, error) ||
      !printer_.setUp(options.printer, console, this, error)) {
    return false;
  }
  terminal::endScreenOnExit(STDOUT_FILENO);
  // The handlers come first, so that no signal can leave the terminal raw.
  signals::installDialogueHandlers(keysFromTerminal);
  if (keysFromTerminal && !terminal::enterRawMode(STDIN_FILENO, error)) {
    terminal::restore();
    return false;
  }
  colour_ = coloursWantedOnStandardOutput(options.colour);
  // Marks are closed wherever output stops, but a signal may end the program inside one.
  terminal::resetAttributesOnExit(colour_);
  started_ = true;
  return true;
}

PosixPlatform::~PosixPlatform() { finish(); }

void PosixPlatform::finish() {
  if (!started_ || finished_) return;
  finished_ = true;
  // A program that a signal is ending waits for nothing: what the terminal does not take at once
  // is dropped.
  const terminal::Waiting waiting =
      signals::interrupted() != 0 ? terminal::Waiting::DontWait : terminal::Waiting::Wait;
  screen_.finish();
  terminal::restore();
  terminal::resetAttributes(waiting);
  terminal::leave(waiting);
  standard_streams::restoreFlags();
}

ScreenTraits PosixPlatform::screenTraits() const {
  ScreenTraits traits;
  traits.terminal = screen_.terminal();
  traits.colour = colour_;
  traits.fits = screen_.fits();
  traits.columns = screen_.columns();
  traits.rows = screen_.rows();
  return traits;
}

bool PosixPlatform::beforeWait() {
  // A screen drawn again from the model may not be all of it (the model holds what fits), and
  // its layout was made for the old size: the screens that know better draw themselves anew.
  // A redraw may also have come while the data file was read, since the last wait.
  screen_.flush();
  return screen_.takeRedrawn();
}

int PosixPlatform::openFile(const std::uint8_t* name, std::size_t length, NameOrigin) {
  // A typed name comes as the terminal sent it, like one from the command line.
  const char* reason = nullptr;
  const int handle = file_.open(name, length, FilePolicy::RegularOnly, reason);
  if (handle >= 0) return handle;
  OpenFailure& failure = openFailure_;
  failure.reason = reason != nullptr ? reason : "";
  failure.nameLength = shownAsShiftJis(console_, name, length, failure.name, sizeof failure.name);
  failure.folderLength = 0;
  char folder[PATH_MAX];
  if ((length == 0 || name[0] != '/') && getcwd(folder, sizeof folder) != nullptr) {
    failure.folderLength =
        shownAsShiftJis(console_, reinterpret_cast<const std::uint8_t*>(folder),
                        std::strlen(folder), failure.folder, sizeof failure.folder);
  }
  return -1;
}

long PosixPlatform::readFile(int handle, std::uint8_t* buffer, std::size_t count) {
  // What the screen should show while the file is read (the searching message) goes out first.
  if (screen_.buffered()) screen_.flush();
  return file_.readFile(handle, buffer, count);
}

bool PosixPlatform::mapFile(int handle, std::uint64_t offset, MappedBytes& bytes) {
  if (screen_.buffered()) screen_.flush();
  return file_.mapFile(handle, offset, bytes);
}

void PosixPlatform::beginPrintJob(const PrintWaitNotes& notes, const std::uint8_t* title,
                                  std::size_t titleLength, OutputKind titleKind) {
  waitNotes_ = notes;
  printer_.beginJob(title, titleLength, titleKind);
}

void PosixPlatform::showWaitNote(bool printer) {
  const std::uint8_t* note = printer ? waitNotes_.printer : waitNotes_.command;
  const std::size_t length = printer ? waitNotes_.printerLength : waitNotes_.commandLength;
  if (note != nullptr) screen_.write(note, length, OutputKind::Message);
  screen_.flush();
  // What was typed before the note is there stays for browsing.
  keys_.keepTypedAhead();
}

}  // namespace mokuji
