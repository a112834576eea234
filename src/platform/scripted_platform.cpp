// The scripted platform: keys from a script, captured output, files in memory.
#include "platform/scripted_platform.hpp"

#include <algorithm>
#include <cstring>

namespace mokuji {

// Stands in for the platform with queued keys, in-memory files and strings that collect screen and
// printer output. A handle is an index into open_, which holds a name and a position; each read
// looks the name up again in files_, so contents replaced under that name show through handles
// already open. Counters make the next reads or printer writes fail, and the end of the program is
// an exception.
void ScriptedPlatform::typeKeys(std::string_view bytes) {
  for (char c : bytes) keys_.push_back(static_cast<std::uint8_t>(c));
}

void ScriptedPlatform::typeUnrepresentable() { keys_.push_back(kUnrepresentableKey); }

void ScriptedPlatform::addFile(const std::string& name, std::string contents) {
  File file;
  file.size = contents.size();
  // Empty contents leave no piece, only a size of 0.
  if (!contents.empty()) file.pieces.emplace(0, std::move(contents));
  files_[name] = std::move(file);
}

void ScriptedPlatform::addSparseFile(
    const std::string& name, std::uint64_t size,
    const std::vector<std::pair<std::uint64_t, std::string>>& pieces) {
  File file;
  file.size = size;
  for (const auto& [offset, bytes] : pieces) file.pieces.emplace(offset, bytes);
  files_[name] = std::move(file);
}

void ScriptedPlatform::addDirectory(const std::string& name) {
  File file;
  // The entry exists, but openFile refuses it like a missing name.
  file.regular = false;
  files_[name] = std::move(file);
}

std::uint64_t ScriptedPlatform::position(int handle) const {
  return open_.at(static_cast<std::size_t>(handle)).position;
}

void ScriptedPlatform::writeConsole(const std::uint8_t* bytes, std::size_t count, OutputKind) {
  screen_.append(reinterpret_cast<const char*>(bytes), count);
}

int ScriptedPlatform::readKeyByte() {
  // terminate throws, so front() is not reached with an empty queue.
  if (keys_.empty()) terminate(kExitEndOfInput);
  const int key = keys_.front();
  keys_.pop_front();
  return key;
}

int ScriptedPlatform::openFile(const std::uint8_t* name, std::size_t length, NameOrigin origin) {
  // Noted before the lookup, so that failed opens are recorded too.
  lastOpenName_.assign(reinterpret_cast<const char*>(name), length);
  lastOpenOrigin_ = origin;
  const auto found = files_.find(lastOpenName_);
  if (found == files_.end() || !found->second.regular) return -1;
  open_.push_back(OpenFile{lastOpenName_, 0});
  return static_cast<int>(open_.size() - 1);
}

long ScriptedPlatform::readFile(int handle, std::uint8_t* buffer, std::size_t count) {
  // The hook runs before the handle and file are looked up, so what it changes counts for this
  // read; it gets the number of reads made before this one.
  if (readHook_ != nullptr) readHook_(*this, reads_, readHookContext_);
  ++reads_;
  if (failingReads_ > 0) {
    --failingReads_;
    return -1;
  }
  if (handle < 0 || static_cast<std::size_t>(handle) >= open_.size()) return -1;
  OpenFile& open = open_[static_cast<std::size_t>(handle)];
  const auto found = files_.find(open.name);
  if (found == files_.end()) return -1;
  const File& file = found->second;
  if (open.position >= file.size) return 0;
  const std::uint64_t n = std::min<std::uint64_t>(count, file.size - open.position);
  // Bytes that no piece covers read as zeros. With a piece of 20 bytes at 100, a read of 50 from
  // 90 copies bytes 100 to 119 to buffer + 10.
  std::memset(buffer, 0, n);
  const std::uint64_t begin = open.position;
  const std::uint64_t end = begin + n;
  for (const auto& [offset, bytes] : file.pieces) {
    const std::uint64_t pieceEnd = offset + bytes.size();
    if (pieceEnd <= begin || offset >= end) continue;
    const std::uint64_t from = std::max(begin, offset);
    const std::uint64_t to = std::min(end, pieceEnd);
    std::memcpy(buffer + (from - begin), bytes.data() + (from - offset), to - from);
  }
  open.position = end;
  return static_cast<long>(n);
}

bool ScriptedPlatform::seekFile(int handle, std::uint64_t offset) {
  if (handle < 0 || static_cast<std::size_t>(handle) >= open_.size()) return false;
  // An offset past the end is accepted; the next read there returns 0.
  open_[static_cast<std::size_t>(handle)].position = offset;
  return true;
}

void ScriptedPlatform::beginPrintJob(const std::uint8_t* waitNote, std::size_t noteLength) {
  ++printJobs_;
  jobFailed_ = false;
  waitNote_.assign(reinterpret_cast<const char*>(waitNote), noteLength);
}

bool ScriptedPlatform::writePrinter(const std::uint8_t* bytes, std::size_t count) {
  // One refused write fails the whole job, though later writes may still be appended to printer_.
  if (failingPrinterWrites_ > 0) {
    --failingPrinterWrites_;
    jobFailed_ = true;
    return false;
  }
  if (!printerReady_) {
    jobFailed_ = true;
    return false;
  }
  printer_.append(reinterpret_cast<const char*>(bytes), count);
  return true;
}

PrintResult ScriptedPlatform::endPrintJob() {
  if (!jobFailed_) return jobResult_;
  PrintResult failed;
  failed.failure = PrintFailure::NotWritten;
  return failed;
}

void ScriptedPlatform::terminate(int code) { throw ProgramEnded{code}; }

}  // namespace mokuji
