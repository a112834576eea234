// A file or device printer's job, gathered whole before it goes out (a printout is whole or
// absent): in memory set aside once at set-up, room for any printed record; a larger job (a whole
// reading list) goes on in an unnamed scratch file, so that memory stays as it was set up
// however long the job.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/scratch_file.hpp"

namespace mokuji {

class JobBuffer {
 public:
  // Sets the memory aside.
  void setUp(std::size_t memoryBytes);

  void clear();
  void put(std::uint8_t byte) {
    if (used_ == capacity_) spill();
    if (used_ < capacity_) memory_[used_++] = byte;
  }
  bool empty() const { return used_ == 0 && !spilled_; }
  // errno of a failure to keep the job in the scratch file, or 0.
  int error() const { return error_ != 0 ? error_ : scratch_.error(); }

  // Hands the job to `write` in order, the whole job in one piece when it fits in memory; stops at
  // the first piece `write` refuses (returns false). Returns errno when the job could not be read
  // back from the scratch file, else 0.
  template <typename Write>
  int forEachPiece(Write&& write) {
    if (!spilled_) {
      if (used_ > 0) (void)write(memory_.get(), used_);
      return 0;
    }
    std::string reason;
    scratch_.write(memory_.get(), used_);
    used_ = 0;
    if (!scratch_.rewind(reason)) return error();
    for (;;) {
      const long n = scratch_.read(memory_.get(), capacity_);
      if (n < 0) return errno;
      if (n == 0) return 0;
      if (!write(memory_.get(), static_cast<std::size_t>(n))) return 0;
    }
  }

 private:
  void spill();

  std::unique_ptr<std::uint8_t[]> memory_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  bool spilled_ = false;
  int error_ = 0;
  ScratchFile scratch_;
};

}  // namespace mokuji
