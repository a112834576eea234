// Gathering a printer's job.
#include "platform/job_buffer.hpp"

#include <errno.h>

namespace mokuji {

void JobBuffer::setUp(std::size_t memoryBytes) {
  memory_ = std::make_unique<std::uint8_t[]>(memoryBytes);
  capacity_ = memoryBytes;
}

void JobBuffer::clear() {
  used_ = 0;
  error_ = 0;
  if (spilled_) scratch_.clear();
  spilled_ = false;
}

void JobBuffer::spill() {
  if (error_ != 0) {
    used_ = 0;  // the job is failed already; nothing more of it is kept
    return;
  }
  if (!scratch_.isOpen()) {
    std::string reason;
    if (!scratch_.open(reason)) {
      error_ = errno != 0 ? errno : EIO;
      used_ = 0;
      return;
    }
  }
  spilled_ = true;
  scratch_.write(memory_.get(), used_);
  used_ = 0;
}

}  // namespace mokuji
