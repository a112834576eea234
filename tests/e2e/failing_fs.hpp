// A file system whose device fails: one folder with one regular file, served from memory through
// the kernel's FUSE device by a thread of the test, which fails a write with EIO once a number of
// bytes has gone in, or fails every fsync with EIO. It speaks only as much of the protocol as
// opening, appending to, stating, syncing and truncating that file take, and needs the right to
// mount (root) and /dev/fuse; mounted() says whether it could be had.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <linux/fuse.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mokuji::testing {

class FailingFs {
 public:
  struct Faults {
    std::size_t room = SIZE_MAX;  // bytes the file takes before a write fails with EIO
    bool failSync = false;        // every fsync fails with EIO
  };

  // Mounts on `folder` (which must exist and be empty), the file named `name` holding `contents`.
  FailingFs(const std::string& folder, const std::string& name, std::string contents, Faults faults)
      : folder_(folder), name_(name), contents_(std::move(contents)), faults_(faults) {
    device_ = open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (device_ < 0) return;
    const std::string options = "fd=" + std::to_string(device_) +
                                ",rootmode=40000,user_id=" + std::to_string(getuid()) +
                                ",group_id=" + std::to_string(getgid());
    if (mount("mokuji-test", folder_.c_str(), "fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      close(device_);
      device_ = -1;
      return;
    }
    mounted_ = true;
    server_ = std::thread([this] { serve(); });
  }
  ~FailingFs() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    if (server_.joinable()) server_.join();
    if (device_ >= 0) close(device_);
  }
  FailingFs(const FailingFs&) = delete;
  FailingFs& operator=(const FailingFs&) = delete;

  bool mounted() const { return mounted_; }
  std::string contents() {
    std::lock_guard<std::mutex> lock(mutex_);
    return contents_;
  }

 private:
  static constexpr std::uint64_t kFileNode = 2;

  void serve() {
    std::vector<char> request(FUSE_MIN_READ_BUFFER + 1024 * 1024);
    for (;;) {
      const ssize_t n = read(device_, request.data(), request.size());
      if (n < 0 && (errno == EINTR || errno == ENOENT)) continue;    // ENOENT: an interrupted one
      if (n < static_cast<ssize_t>(sizeof(fuse_in_header))) return;  // unmounted
      fuse_in_header in;
      std::memcpy(&in, request.data(), sizeof in);
      answer(in, request.data() + sizeof in);
    }
  }

  void reply(const fuse_in_header& in, int error, const void* body = nullptr,
             std::size_t size = 0) {
    fuse_out_header out{};
    out.len = static_cast<std::uint32_t>(sizeof out + (error == 0 ? size : 0));
    out.error = -error;
    out.unique = in.unique;
    std::vector<char> bytes(out.len);
    std::memcpy(bytes.data(), &out, sizeof out);
    if (error == 0 && size > 0) std::memcpy(bytes.data() + sizeof out, body, size);
    (void)!write(device_, bytes.data(), bytes.size());
  }

  fuse_attr attrOf(std::uint64_t node) {
    fuse_attr attr{};
    attr.ino = node;
    attr.nlink = 1;
    attr.uid = getuid();
    attr.gid = getgid();
    attr.blksize = 4096;
    if (node == FUSE_ROOT_ID) {
      attr.mode = S_IFDIR | 0755;
    } else {
      attr.mode = S_IFREG | 0644;
      attr.size = contents_.size();
    }
    return attr;
  }

  void answer(const fuse_in_header& in, const char* body) {
    std::lock_guard<std::mutex> lock(mutex_);
    switch (in.opcode) {
      case FUSE_INIT: {
        fuse_init_in init;
        std::memcpy(&init, body, sizeof init);
        fuse_init_out out{};
        out.major = FUSE_KERNEL_VERSION;
        out.minor = std::min<std::uint32_t>(init.minor, FUSE_KERNEL_MINOR_VERSION);
        out.max_write = 4096;
        out.time_gran = 1;
        out.max_pages = 1;
        return reply(in, 0, &out, sizeof out);
      }
      case FUSE_LOOKUP: {
        if (in.nodeid != FUSE_ROOT_ID || name_ != body) return reply(in, ENOENT);
        fuse_entry_out out{};
        out.nodeid = kFileNode;
        out.attr = attrOf(kFileNode);
        return reply(in, 0, &out, sizeof out);
      }
      case FUSE_GETATTR:
      case FUSE_SETATTR: {
        if (in.opcode == FUSE_SETATTR) {
          fuse_setattr_in set;
          std::memcpy(&set, body, sizeof set);
          if ((set.valid & FATTR_SIZE) != 0) contents_.resize(set.size);
        }
        fuse_attr_out out{};
        out.attr = attrOf(in.nodeid);
        return reply(in, 0, &out, sizeof out);
      }
      case FUSE_OPEN:
      case FUSE_OPENDIR: {
        fuse_open_out out{};
        out.fh = 1;
        out.open_flags = in.opcode == FUSE_OPEN ? FOPEN_DIRECT_IO : 0;
        return reply(in, 0, &out, sizeof out);
      }
      case FUSE_WRITE: {
        fuse_write_in write;
        std::memcpy(&write, body, sizeof write);
        const std::size_t room =
            faults_.room > contents_.size() ? faults_.room - contents_.size() : 0;
        if (room == 0) return reply(in, EIO);
        const std::size_t size = std::min<std::size_t>(write.size, room);
        const char* data = body + sizeof write;
        if (contents_.size() < write.offset + size) contents_.resize(write.offset + size);
        contents_.replace(write.offset, size, data, size);
        fuse_write_out out{};
        out.size = static_cast<std::uint32_t>(size);
        return reply(in, 0, &out, sizeof out);
      }
      case FUSE_FSYNC:
        return reply(in, faults_.failSync ? EIO : 0);
      case FUSE_FLUSH:
      case FUSE_RELEASE:
      case FUSE_RELEASEDIR:
      case FUSE_ACCESS:
      case FUSE_DESTROY:
        return reply(in, 0);
      case FUSE_STATFS: {
        fuse_statfs_out out{};
        out.st.bsize = 4096;
        out.st.namelen = 255;
        return reply(in, 0, &out, sizeof out);
      }
      case FUSE_FORGET:
      case FUSE_BATCH_FORGET:
      case FUSE_INTERRUPT:
        return;  // no answer is awaited
      default:
        return reply(in, ENOSYS);
    }
  }

  std::string folder_;
  std::string name_;
  std::mutex mutex_;
  std::string contents_;
  Faults faults_;
  int device_ = -1;
  bool mounted_ = false;
  std::thread server_;
};

}  // namespace mokuji::testing
