// The data file: the one index file open at a time, read at positions the scan and the hit table
// choose.
//
// Each front end opens with its own policy. The dialogue takes only a regular file (a FIFO is
// refused without waiting for a writer). The batch search takes any file that can be read as a
// stream too (a pipe, standard input as "-", a device); a directory is refused. A regular file is
// read with positioned reads; a stream reads only forward, so the bytes of the last read are kept
// and a read may start again anywhere inside them (the scan re-reads a record cut off at a
// window's end from its own start), never further back.
//
// Nothing here waits where a signal could not end the wait: a file is opened without blocking (a
// FIFO does not wait for its writer in open), and a stream is read only once a poll, which lets
// the signals that end the program in, says it has bytes or has ended.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.hpp"
#include "text/limits.hpp"

namespace mokuji {

enum class FilePolicy : std::uint8_t {
  RegularOnly,  // the dialogue
  Streams,      // the batch search: pipes, devices and "-" (standard input) as well
};

class DataFile final : public FileReader {
 public:
  DataFile() = default;
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;
  ~DataFile() { close(); }

  // Opens a file by name (its bytes, no NUL among them). Returns the handle, or -1 with the
  // reason in words (the system's, untranslated). Opening closes the file opened before. "-"
  // (Streams) is standard input, an error when the program was started without one.
  [[nodiscard]] int open(const std::uint8_t* name, std::size_t length, FilePolicy policy,
                         const char*& reason);
  void close();

  // `stop`, when given, says the run is ending: a read it interrupts fails.
  void setStop(bool (*stop)()) { stop_ = stop; }

  [[nodiscard]] long readFile(int handle, std::uint8_t* buffer, std::size_t count) override;
  [[nodiscard]] bool seekFile(int handle, std::uint64_t offset) override;
  // A regular file's size and time of last change; false for a stream.
  [[nodiscard]] bool stampFile(int handle, FileStamp& stamp) override;

 private:
  static constexpr std::size_t kKeptBytes = kWindowCapacity;

  int fd_ = -1;
  bool ownFd_ = false;
  bool stream_ = false;         // read forward only
  std::uint64_t position_ = 0;  // where the next read starts
  std::uint64_t base_ = 0;      // a regular standard input's offset when opened
  std::uint64_t keptFrom_ = 0;  // stream: the file offset of kept_[0]
  std::size_t keptCount_ = 0;   // stream: bytes kept from the last read
  bool streamEnded_ = false;
  bool (*stop_)() = nullptr;
  // Written before it is read, and left uninitialised so that its pages cost nothing until used.
  std::uint8_t kept_[kKeptBytes];
};

}  // namespace mokuji
