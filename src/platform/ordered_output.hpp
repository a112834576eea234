// Standard output and standard error of a batch search of several files at once, each file
// searched by one of several workers. What a file's search writes comes out as the search of that
// file alone would have written it, piece for piece (a piece is one flush of the worker's
// TextOutput, and goes out in one write): the files in the order they were given, each file's
// output whole, then its error lines. While every file before it has gone out, a file's output
// goes straight to standard output; until then it waits, in memory up to a bound shared by all
// the files, past it in an unnamed temporary file, and where that cannot take it, its worker
// waits for the file's turn.
//
// Standard output is written by one thread at a time: the worker of the first file that has not
// gone out (while its search runs), or the thread that finished it, which then sends out every
// finished file after it too. Once a write to standard output fails, nothing more goes out: the
// file whose output failed still has its error lines written, as a search by one worker would
// have stopped after that file.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/batch_io.hpp"
#include "platform/output_writer.hpp"

namespace mokuji {

class OrderedOutput {
 public:
  // `files` files; at most `memoryBytes` of output waits in memory, all files together.
  OrderedOutput(std::size_t files, std::size_t memoryBytes);
  ~OrderedOutput();
  OrderedOutput(const OrderedOutput&) = delete;
  OrderedOutput& operator=(const OrderedOutput&) = delete;

  // Where file i's TextOutput writes, from the file's start to its finish.
  OutputTarget& target(std::size_t file) { return targets_[file]; }
  // An error line of file i (errorLine's), to follow the file's output.
  void error(std::size_t file, std::string line);
  // File i's search is over (its TextOutput flushed): once its turn has come, its output and
  // error lines go out, and those of every finished file after it. A file whose search a signal
  // ended is never finished: neither it nor any file after it goes out.
  void finish(std::size_t file);

  bool failed() const { return failed_.load(std::memory_order_acquire); }
  // The file in whose output standard output failed (the number of files when it has not).
  std::size_t failedIn() const { return failedIn_.load(std::memory_order_acquire); }
  int error() const { return error_.load(std::memory_order_acquire); }  // errno of that write

 private:
  // A piece of output waiting: its bytes in memory, or `length` bytes at `at` in the temporary
  // file.
  struct Piece {
    std::vector<std::uint8_t> bytes;
    std::uint64_t at = 0;
    std::size_t length = 0;
    bool inFile = false;
  };
  struct Slot {
    std::vector<Piece> pieces;
    std::vector<std::string> errors;
    bool finished = false;
  };
  class FileTarget final : public OutputTarget {
   public:
    FileTarget(OrderedOutput& owner, std::size_t file) : owner_(owner), file_(file) {}
    bool write(const std::uint8_t* bytes, std::size_t count) override {
      return owner_.write(file_, bytes, count);
    }
    bool failed() const override { return owner_.failed(); }
    int error() const override { return owner_.error(); }

   private:
    OrderedOutput& owner_;
    std::size_t file_;
  };

  bool write(std::size_t file, const std::uint8_t* bytes, std::size_t count);
  // Pieces of the file to standard output, by the one thread that writes it now; false once it
  // has failed.
  bool send(std::size_t file, std::vector<Piece>& pieces);
  bool sendBytes(std::size_t file, const std::uint8_t* bytes, std::size_t count);
  // Takes the file's waiting pieces out of its slot (with the mutex held).
  std::vector<Piece> takePieces(std::size_t file);
  // Puts the bytes into the temporary file (made on first use) as a piece; false when it cannot
  // take them. Called with the mutex held, which it lets go while it writes.
  bool spill(std::unique_lock<std::mutex>& lock, std::size_t file, const std::uint8_t* bytes,
             std::size_t count);

  std::mutex mutex_;
  std::condition_variable turn_;  // the first file that has not gone out moved on
  std::vector<Slot> slots_;
  std::vector<FileTarget> targets_;
  std::size_t head_ = 0;     // the first file that has not gone out
  bool draining_ = false;    // a thread is sending out finished files
  std::size_t kept_ = 0;     // bytes waiting in memory
  std::size_t memoryBytes_;  // the most that may
  int spillFd_ = -1;
  bool spillTried_ = false;
  bool spillFailed_ = false;
  std::uint64_t spillEnd_ = 0;

  // Standard output, and a piece read back from the temporary file, used by the thread that
  // writes standard output alone.
  OutputWriter out_{1};
  std::vector<std::uint8_t> readBack_;
  std::atomic<bool> failed_{false};
  std::atomic<std::size_t> failedIn_;
  std::atomic<int> error_{0};
};

}  // namespace mokuji
