// Helpers for the matching tests: Shift-JIS bytes from readable text, a prepared keyword that
// keeps its keyword line alive, and bytes placed against unreadable pages so that a read outside
// them faults.
#pragma once

#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "match/matcher.hpp"

namespace mokuji::test {

// The CP932 bytes of UTF-8 text, by iconv: an independent source for every Shift-JIS string of
// the tests (half-width katakana included).
inline std::string sjis(std::string_view utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932 in iconv");
  std::string in(utf8);
  std::string out(in.size() * 2 + 4, '\0');
  char* from = in.data();
  std::size_t fromLeft = in.size();
  char* to = out.data();
  std::size_t toLeft = out.size();
  const std::size_t done = iconv(cd, &from, &fromLeft, &to, &toLeft);
  iconv_close(cd);
  if (done == static_cast<std::size_t>(-1)) throw std::runtime_error("not CP932: " + in);
  out.resize(out.size() - toLeft);
  return out;
}

inline const std::uint8_t* bytesOf(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

// A keyword line and the matcher prepared from it (the WorkingKeyword lives in the line).
struct PreparedKeyword {
  LineInput line{kKeywordLineCapacity, 0, {}};
  Matcher matcher;
  bool prepared = false;

  PreparedKeyword(std::string_view typed, MatchMode mode) {
    if (typed.size() > kKeywordLineCapacity - 1u) throw std::length_error("keyword too long");
    std::memcpy(line.text, typed.data(), typed.size());
    line.text[typed.size()] = kCR;
    line.count = static_cast<std::uint8_t>(typed.size());
    prepared = matcher.prepareKeyword(line, mode);
  }
  PreparedKeyword(const PreparedKeyword&) = delete;
  PreparedKeyword& operator=(const PreparedKeyword&) = delete;

  // The WorkingKeyword without its CR.
  std::string working() const {
    const void* cr = std::memchr(line.text, kCR, sizeof line.text);
    const std::size_t length = cr ? static_cast<const std::uint8_t*>(cr) - line.text : 0;
    return std::string(reinterpret_cast<const char*>(line.text), length);
  }
};

// Bytes with an unreadable page right after them (Against::End) or right before them
// (Against::Start). place() puts other bytes there, up to the capacity it was made with.
class GuardedBytes {
 public:
  enum class Against { End, Start };

  GuardedBytes(const std::string& bytes, Against against) : GuardedBytes(bytes.size()) {
    place(bytes, against);
  }
  explicit GuardedBytes(std::size_t capacity) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t dataPages = (capacity + page - 1) / page + 1;
    mappedSize_ = (dataPages + 2) * page;
    void* map =
        mmap(nullptr, mappedSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) throw std::runtime_error("mmap failed");
    mapped_ = static_cast<std::uint8_t*>(map);
    first_ = mapped_ + page;
    last_ = mapped_ + (dataPages + 1) * page;  // the guard after the data pages
    mprotect(mapped_, page, PROT_NONE);
    mprotect(last_, page, PROT_NONE);
  }
  ~GuardedBytes() { munmap(mapped_, mappedSize_); }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;

  void place(const std::string& bytes, Against against) {
    if (bytes.size() > static_cast<std::size_t>(last_ - first_)) {
      throw std::length_error("more bytes than the guarded room");
    }
    data_ = against == Against::End ? last_ - bytes.size() : first_;
    size_ = bytes.size();
    std::memcpy(data_, bytes.data(), bytes.size());
  }

  const std::uint8_t* data() const { return data_; }
  const std::uint8_t* end() const { return data_ + size_; }
  std::size_t size() const { return size_; }

 private:
  std::uint8_t* mapped_ = nullptr;
  std::size_t mappedSize_ = 0;
  std::uint8_t* first_ = nullptr;
  std::uint8_t* last_ = nullptr;
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace mokuji::test
