// The scripted platform: keys from a script, captured output, files in memory.
#include "support/scripted_platform.hpp"

#include <limits.h>

#include <algorithm>
#include <cstring>

namespace mokuji {

namespace {

// Appends a shown character's Shift-JIS bytes.
void append(std::string& out, const ShownCharacter& shown) {
  out += static_cast<char>(shown.byte);
  // A pair adds two bytes and any other kind adds one, so the captured text is Shift-JIS with one
  // column per byte.
  if (shown.kind == ShownCharacter::Kind::Pair) out += static_cast<char>(shown.trail);
}

}  // namespace

void ScriptedPlatform::typeKeys(std::string_view bytes) {
  // Each byte is a key of its own, so a two-byte character takes two readKey calls. Repeated calls
  // add to the end of the queue.
  for (char c : bytes) keys_.push_back(KeyEvent::ofByte(static_cast<std::uint8_t>(c)));
}

void ScriptedPlatform::typeUnrepresentable(char32_t character) {
  keys_.push_back(KeyEvent::unrepresentable(character));
}

void ScriptedPlatform::addFile(const std::string& name, std::string contents) {
  File file;
  // The size is taken before the contents are moved away. An empty file gets no piece at all and
  // reads as end of file at once.
  file.size = contents.size();
  if (!contents.empty()) file.pieces.emplace(0, std::move(contents));
  files_[name] = std::move(file);
}

void ScriptedPlatform::replaceFile(const std::string& name, std::string contents) {
  // addFile puts a fresh entry in place of the old one, so the change count has to be saved first
  // and put back one higher. That makes the stamp differ even when the new contents have the same
  // size.
  const std::int64_t changed = files_[name].changed;
  addFile(name, std::move(contents));
  files_[name].changed = changed + 1;
}

void ScriptedPlatform::replaceFileKeepingStamp(const std::string& name, std::string contents) {
  // Keeps size and change count, so stampFile cannot tell the swap. With 10 old bytes and 4 new
  // ones, bytes 4 to 9 read as zeros; with 12 new ones, the last two are never read.
  const File old = files_[name];
  addFile(name, std::move(contents));
  files_[name].size = old.size;
  files_[name].changed = old.changed;
  // The bytes beyond the new contents, up to the size the stamp keeps, read as zeros.
}

void ScriptedPlatform::addSparseFile(
    const std::string& name, std::uint64_t size,
    const std::vector<std::pair<std::uint64_t, std::string>>& pieces) {
  File file;
  // The size stands apart from the pieces, so a huge file costs only the memory of its pieces;
  // gaps between them read as zeros.
  file.size = size;
  for (const auto& [offset, bytes] : pieces) file.pieces.emplace(offset, bytes);
  files_[name] = std::move(file);
}

void ScriptedPlatform::addDirectory(const std::string& name) {
  File file;
  // The entry exists but is not regular, which lets openFile answer "Is a directory" instead of
  // reporting a missing name.
  file.regular = false;
  files_[name] = std::move(file);
}

std::uint64_t ScriptedPlatform::position(int handle) const {
  return open_.at(static_cast<std::size_t>(handle)).position;
}

void ScriptedPlatform::writeConsole(const std::uint8_t* bytes, std::size_t count, OutputKind kind) {
  auto showOne = [this, kind](const ShownCharacter& shown) {
    const std::size_t before = screen_.size();
    append(screen_, shown);
    // One letter per byte keeps screenKinds_ as long as screen_, so the same index gives a byte
    // and its kind; a pair from a message adds "mm".
    screenKinds_.append(screen_.size() - before, kind == OutputKind::Message ? 'm' : 'd');
  };
  auto showUtf8 = [&](const ShownUtf8& shown) {
    if (!shown.none) showOne(shown.legacy);
  };
  if (kind == OutputKind::Utf8Data) {
    // Half a character left by the other rule must come out before the new bytes, or it would
    // appear after text written later.
    screenRule_.endCharacter(showOne);
    screenUtf8Rule_.write(bytes, count, showUtf8);
    return;
  }
  screenUtf8Rule_.endCharacter(showUtf8);
  screenRule_.write(bytes, count, kind, showOne);
}

void ScriptedPlatform::clearScreen() {
  // As on a terminal, half a character is shown as the stand-in before the screen is cleared.
  auto showOne = [this](const ShownCharacter& shown) {
    const std::size_t before = screen_.size();
    append(screen_, shown);
    screenKinds_.append(screen_.size() - before, 'd');
  };
  screenRule_.endCharacter(showOne);
  screenUtf8Rule_.endCharacter([&](const ShownUtf8& shown) {
    if (!shown.none) showOne(shown.legacy);
  });
  screen_ += "\x1b[2J";
  // The erase sequence is four bytes, hence four letters. Earlier output stays in screen_, which
  // is a running record and not a picture of the screen.
  screenKinds_ += "mmmm";
}

KeyEvent ScriptedPlatform::readKey() {
  // The hook runs before the queue is looked at, with the number of earlier calls (0 at first), so
  // keys it adds can be returned by this same call.
  if (keyHook_ != nullptr) keyHook_(*this, keysTaken_, keyHookContext_);
  ++keysTaken_;
  // Once the input has ended (or a signal came), it stays so.
  if (ended_ || keys_.empty()) {
    ended_ = true;
    return KeyEvent::of(KeyEvent::Kind::EndOfInput);
  }
  const KeyEvent key = keys_.front();
  keys_.pop_front();
  // Each resize key takes the next queued traits; with none queued, the current traits stay.
  if (key.kind == KeyEvent::Kind::Resize && !resizes_.empty()) {
    traits_ = resizes_.front();
    resizes_.pop_front();
  }
  if (key.kind == KeyEvent::Kind::Interrupted) {
    keys_.clear();
    // The event goes back as the only key, so every later call returns it again and the end of
    // input is not reached.
    keys_.push_back(key);
  }
  return key;
}

int ScriptedPlatform::openFile(const std::uint8_t* name, std::size_t length, NameOrigin origin) {
  lastOpenName_.assign(reinterpret_cast<const char*>(name), length);
  lastOpenOrigin_ = origin;
  // The real platform opens no name holding NUL or longer than any path, and says why as the
  // system would.
  auto fail = [&](const char* reason) {
    openFailure_.reason = reason;
    // A name longer than the buffer keeps its last bytes, so the file name itself survives; the
    // folder below keeps its first bytes, and a name from the root gets none.
    openFailure_.nameLength = std::min(length, sizeof openFailure_.name);
    std::memcpy(openFailure_.name, name + (length - openFailure_.nameLength),
                openFailure_.nameLength);
    const bool relative = length == 0 || name[0] != '/';
    openFailure_.folderLength =
        relative ? std::min(workingFolder_.size(), sizeof openFailure_.folder) : 0;
    std::memcpy(openFailure_.folder, workingFolder_.data(), openFailure_.folderLength);
    return -1;
  };
  if (length >= PATH_MAX) return fail("File name too long");
  if (std::memchr(name, 0, length) != nullptr) return fail("No such file or directory");
  // Refusals are looked up before the files, so a refused name fails with its own reason whether
  // or not such a file was added.
  const auto refused = refused_.find(lastOpenName_);
  if (refused != refused_.end()) return fail(refused->second);
  const auto found = files_.find(lastOpenName_);
  if (found == files_.end()) return fail("No such file or directory");
  if (!found->second.regular) return fail("Is a directory");
  open_.push_back(OpenFile{lastOpenName_, 0});
  // A handle is an index into open_. Only the newest one can be read, sought or stamped; position
  // still answers for older ones.
  readable_ = static_cast<int>(open_.size() - 1);
  return readable_;
}

long ScriptedPlatform::readFile(int handle, std::uint8_t* buffer, std::size_t count) {
  // The hook can replace the file before this read. Contents are looked up by name each time, so
  // an open handle sees the new bytes at its old position.
  if (readHook_ != nullptr) readHook_(*this, reads_, readHookContext_);
  ++reads_;
  if (failingReads_ > 0) {
    --failingReads_;
    return -1;
  }
  if (handle < 0 || handle != readable_) return -1;
  OpenFile& open = open_[static_cast<std::size_t>(handle)];
  const auto found = files_.find(open.name);
  if (found == files_.end()) return -1;
  const File& file = found->second;
  // Seeking past the end is allowed, so this test also keeps the subtraction below from wrapping
  // round.
  if (open.position >= file.size) return 0;
  const std::uint64_t n = std::min<std::uint64_t>(count, file.size - open.position);
  std::memset(buffer, 0, n);
  const std::uint64_t begin = open.position;
  const std::uint64_t end = begin + n;
  for (const auto& [offset, bytes] : file.pieces) {
    const std::uint64_t pieceEnd = offset + bytes.size();
    // Ranges exclude their end. Reading 8 bytes from 4 gives 4 to 12; a 5-byte piece at 10 ends at
    // 15, so its first 2 bytes land at buffer + 6.
    if (pieceEnd <= begin || offset >= end) continue;
    const std::uint64_t from = std::max(begin, offset);
    const std::uint64_t to = std::min(end, pieceEnd);
    std::memcpy(buffer + (from - begin), bytes.data() + (from - offset), to - from);
  }
  open.position = end;
  return static_cast<long>(n);
}

bool ScriptedPlatform::seekFile(int handle, std::uint64_t offset) {
  if (handle < 0 || handle != readable_ || offset > static_cast<std::uint64_t>(INT64_MAX)) {
    return false;
  }
  open_[static_cast<std::size_t>(handle)].position = offset;
  return true;
}

bool ScriptedPlatform::stampFile(int handle, FileStamp& stamp) {
  if (handle < 0 || handle != readable_) return false;
  const auto found = files_.find(open_[static_cast<std::size_t>(handle)].name);
  if (found == files_.end()) return false;
  stamp = FileStamp{found->second.size, found->second.changed};
  return true;
}

void ScriptedPlatform::beginPrintJob(const PrintWaitNotes& notes, const std::uint8_t* title,
                                     std::size_t titleLength, OutputKind titleKind) {
  ++printJobs_;
  jobTitle_.assign(reinterpret_cast<const char*>(title), titleLength);
  jobTitleKind_ = titleKind;
  jobFailed_ = false;
  // Resetting drops any half character of an earlier job, while printer_ keeps its text, so the
  // output of successive jobs adds up.
  printerRule_.reset();
  printerUtf8Rule_.reset();
  waitNote_.assign(reinterpret_cast<const char*>(notes.command), notes.commandLength);
  printerWaitNote_.assign(reinterpret_cast<const char*>(notes.printer), notes.printerLength);
}

bool ScriptedPlatform::writePrinter(const std::uint8_t* bytes, std::size_t count, OutputKind kind) {
  if (failingPrinterWrites_ > 0) {
    --failingPrinterWrites_;
    // The mark lasts until the next beginPrintJob: later writes may succeed and be captured, yet
    // endPrintJob still reports the job as not written.
    jobFailed_ = true;
    return false;
  }
  if (!printerReady_) {
    jobFailed_ = true;
    return false;
  }
  auto showOne = [&](const ShownCharacter& shown) { append(printer_, shown); };
  auto showUtf8 = [&](const ShownUtf8& shown) {
    if (!shown.none) append(printer_, shown.legacy);
  };
  if (kind == OutputKind::Utf8Data) {
    printerRule_.endCharacter(showOne);
    printerUtf8Rule_.write(bytes, count, showUtf8);
  } else {
    printerUtf8Rule_.endCharacter(showUtf8);
    printerRule_.write(bytes, count, kind, showOne);
  }
  return true;
}

PrintResult ScriptedPlatform::endPrintJob() {
  // A half character still pending is shown even when the job failed; the scripted result is
  // returned only if no write failed.
  printerRule_.endCharacter([&](const ShownCharacter& shown) { append(printer_, shown); });
  printerUtf8Rule_.endCharacter([&](const ShownUtf8& shown) {
    if (!shown.none) append(printer_, shown.legacy);
  });
  if (!jobFailed_) return jobResult_;
  PrintResult failed;
  failed.failure = PrintFailure::NotWritten;
  return failed;
}

}  // namespace mokuji
