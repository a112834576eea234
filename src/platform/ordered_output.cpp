// The ordered output of a search of several files at once.
#include "platform/ordered_output.hpp"

#include <errno.h>
#include <unistd.h>

#include <chrono>

#include "platform/scratch_file.hpp"
#include "platform/signals.hpp"

namespace mokuji {

namespace {

// How often a worker waiting for its file's turn looks whether a signal is ending the run (a
// handler cannot wake it).
constexpr std::chrono::milliseconds kTurnPoll{20};

bool writeAt(int fd, std::uint64_t at, const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t n = pwrite(fd, bytes, count, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<std::size_t>(n);
    at += static_cast<std::uint64_t>(n);
  }
  return true;
}

bool readAt(int fd, std::uint64_t at, std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t n = pread(fd, bytes, count, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<std::size_t>(n);
    at += static_cast<std::uint64_t>(n);
  }
  return true;
}

}  // namespace

OrderedOutput::OrderedOutput(std::size_t files, std::size_t memoryBytes)
    : slots_(files), memoryBytes_(memoryBytes), failedIn_(files) {
  targets_.reserve(files);
  for (std::size_t i = 0; i < files; ++i) targets_.emplace_back(*this, i);
}

OrderedOutput::~OrderedOutput() {
  if (spillFd_ >= 0) close(spillFd_);
}

void OrderedOutput::error(std::size_t file, std::string line) {
  const std::lock_guard<std::mutex> lock(mutex_);
  slots_[file].errors.push_back(std::move(line));
}

std::vector<OrderedOutput::Piece> OrderedOutput::takePieces(std::size_t file) {
  std::vector<Piece> pieces;
  pieces.swap(slots_[file].pieces);
  for (const Piece& piece : pieces) {
    if (!piece.inFile) kept_ -= piece.length;
  }
  return pieces;
}

bool OrderedOutput::write(std::size_t file, const std::uint8_t* bytes, std::size_t count) {
  if (count == 0 || failed()) return !failed();
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (head_ == file && !draining_) {
      // The file's turn: what it left waiting goes first, then this piece, straight out. No
      // other thread writes standard output until the file is finished.
      std::vector<Piece> waiting = takePieces(file);
      lock.unlock();
      return send(file, waiting) && sendBytes(file, bytes, count);
    }
    if (failed()) return false;
    if (kept_ + count <= memoryBytes_) {
      Piece piece;
      piece.bytes.assign(bytes, bytes + count);
      piece.length = count;
      kept_ += count;
      slots_[file].pieces.push_back(std::move(piece));
      return true;
    }
    if (spill(lock, file, bytes, count)) return true;
    // No room anywhere: the worker waits for its file's turn.
    if (signals::interrupted() != 0) return false;
    turn_.wait_for(lock, kTurnPoll);
  }
}

bool OrderedOutput::spill(std::unique_lock<std::mutex>& lock, std::size_t file,
                          const std::uint8_t* bytes, std::size_t count) {
  if (!spillTried_) {
    spillTried_ = true;
    std::string reason;
    spillFd_ = openUnnamedFile(reason);
  }
  if (spillFd_ < 0 || spillFailed_) return false;
  const std::uint64_t at = spillEnd_;
  spillEnd_ += count;
  lock.unlock();
  const bool written = writeAt(spillFd_, at, bytes, count);
  lock.lock();
  if (!written) {
    // A full disk: from here on the workers wait for their turns instead.
    spillFailed_ = true;
    return false;
  }
  Piece piece;
  piece.at = at;
  piece.length = count;
  piece.inFile = true;
  slots_[file].pieces.push_back(std::move(piece));
  return true;
}

bool OrderedOutput::sendBytes(std::size_t file, const std::uint8_t* bytes, std::size_t count) {
  if (failed()) return false;
  if (out_.write(bytes, count)) return true;
  error_.store(out_.error(), std::memory_order_release);
  failedIn_.store(file, std::memory_order_release);
  failed_.store(true, std::memory_order_release);
  return false;
}

bool OrderedOutput::send(std::size_t file, std::vector<Piece>& pieces) {
  for (Piece& piece : pieces) {
    if (!piece.inFile) {
      if (!sendBytes(file, piece.bytes.data(), piece.length)) return false;
      continue;
    }
    readBack_.resize(piece.length);
    if (!readAt(spillFd_, piece.at, readBack_.data(), piece.length)) {
      // What the temporary file no longer gives back is lost as a failed write would lose it.
      error_.store(EIO, std::memory_order_release);
      failedIn_.store(file, std::memory_order_release);
      failed_.store(true, std::memory_order_release);
      return false;
    }
    if (!sendBytes(file, readBack_.data(), piece.length)) return false;
  }
  return true;
}

void OrderedOutput::finish(std::size_t file) {
  std::unique_lock<std::mutex> lock(mutex_);
  slots_[file].finished = true;
  if (draining_ || head_ != file) return;
  draining_ = true;
  while (head_ < slots_.size() && slots_[head_].finished && signals::interrupted() == 0) {
    const std::size_t k = head_;
    std::vector<Piece> pieces = takePieces(k);
    std::vector<std::string> errors;
    errors.swap(slots_[k].errors);
    lock.unlock();
    // Once standard output failed in a file, no file after it is reported; that file is.
    const bool afterFailure = failed() && failedIn() != k;
    const bool sent = !failed() && send(k, pieces);
    if (!afterFailure) {
      for (const std::string& line : errors) writeErrorLine(line);
    }
    lock.lock();
    if (!sent) break;
    ++head_;
    turn_.notify_all();
  }
  draining_ = false;
  turn_.notify_all();
}

}  // namespace mokuji
