// Writing bytes to a descriptor whole: the one write loop behind the screen and the batch search's
// standard output.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mokuji {

class OutputWriter {
 public:
  explicit OutputWriter(int fd);

  // Writes every byte: a write cut short by a signal is made again, and one that would block (a
  // non-blocking descriptor) waits until the descriptor takes more, with the signals that end the
  // program let in. Once such a signal has arrived nothing waits any more: what the descriptor
  // does not take at once is dropped (a line may then stay cut) and the writer counts as failed.
  // Returns false once a write has failed: the output is gone, and nothing more is written.
  bool write(const std::uint8_t* bytes, std::size_t count);

  bool failed() const { return failed_; }
  int error() const { return error_; }  // errno of the write that failed

 private:
  int fd_;
  bool failed_ = false;
  int error_ = 0;
  // The descriptor was closed when the program started (and now holds /dev/null): every write
  // fails as it would have.
  bool closed_ = false;
};

}  // namespace mokuji
