// A file of our own for what has to wait before it can go out (a reading list's pages, which
// follow a heading that holds their count): made unnamed in the temporary folder, so that it is
// gone when the program ends however it ends, written through a buffer and read back once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace mokuji {

class ScratchFile {
 public:
  ScratchFile() = default;
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Makes the file ($TMPDIR, else /tmp); false with a reason when it cannot.
  [[nodiscard]] bool open(std::string& error);
  bool isOpen() const { return fd_ >= 0; }
  // Empties the file for its next use.
  void clear();
  // errno of the first write that failed, or 0.
  int error() const { return error_; }
  void write(const std::uint8_t* bytes, std::size_t count);
  // Back to the start for reading; false with a reason when a write failed.
  [[nodiscard]] bool rewind(std::string& error);
  // The next bytes: their number, 0 at the end, -1 on a failure.
  [[nodiscard]] long read(std::uint8_t* into, std::size_t room);

 private:
  void drain();

  int fd_ = -1;
  int error_ = 0;  // errno of the first write that failed
  std::uint8_t buffer_[64 * 1024] = {};
  std::size_t used_ = 0;
};

}  // namespace mokuji
