// The floor of a search by year: a plain loop that reads the index in 64 KiB windows, finds each
// record's CR and reads the year at the record's start, counting the years from 1985 to 1990
// (ASCII digits only, which most years are). bench/query.sh times it beside a year range of
// mokuji and cat.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) return 1;
  static unsigned char window[65536];
  std::size_t kept = 0;
  long hits = 0;
  for (;;) {
    const ssize_t got = read(fd, window + kept, sizeof window - kept);
    if (got <= 0) break;
    const std::size_t length = kept + static_cast<std::size_t>(got);
    const auto* last = static_cast<unsigned char*>(memrchr(window, '\r', length));
    if (last == nullptr) {
      kept = length == sizeof window ? 0 : length;  // a record longer than the window: dropped
      continue;
    }
    for (unsigned char* p = window; p < last;) {
      while (*p < 0x20 && *p != '\r') ++p;
      unsigned year = 0;
      for (unsigned d; (d = static_cast<unsigned>(*p) - '0') < 10; ++p) year = year * 10 + d;
      if (year >= 1985 && year <= 1990 && (*p == ',' || *p == '\r')) ++hits;
      p = static_cast<unsigned char*>(
              std::memchr(p, '\r', static_cast<std::size_t>(last + 1 - p))) +
          1;
    }
    kept = length - static_cast<std::size_t>(last + 1 - window);
    std::memmove(window, last + 1, kept);
  }
  std::printf("%ld\n", hits);
  return 0;
}
