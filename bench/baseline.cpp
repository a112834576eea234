// The floor of the benchmark's memory goal: what the C++ runtime, the locale and iconv's CP932
// converter cost by themselves, with the data file read through one 64 KB window the way the
// program reads it. bench/run.sh builds it with the project's compiler and release flags and
// measures its peak resident size beside the program's.
#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <string>

namespace {

// Static like the program's window, so that its pages count once they are touched.
unsigned char window[65536];

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: baseline FILE\n", stderr);
    return 2;
  }
  std::setlocale(LC_ALL, "");
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::perror("iconv_open");
    return 1;
  }
  // One conversion, so that the converter's tables are loaded and not only its module mapped.
  char sample[] = "\x83\x65\x83\x58\x83\x67";
  char converted[32];
  char* from = sample;
  std::size_t fromLeft = sizeof sample - 1;
  char* to = converted;
  std::size_t toLeft = sizeof converted;
  if (iconv(cd, &from, &fromLeft, &to, &toLeft) == static_cast<std::size_t>(-1)) {
    std::perror("iconv");
    return 1;
  }

  const std::string path(argv[1]);
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    std::perror(path.c_str());
    return 1;
  }
  unsigned long long records = 0;
  for (;;) {
    const ssize_t got = read(fd, window, sizeof window - 1);
    if (got < 0) {
      std::perror("read");
      return 1;
    }
    if (got == 0) break;
    for (ssize_t i = 0; i < got; ++i) records += window[i] == '\r';
  }
  close(fd);
  iconv_close(cd);
  std::printf("%llu\n", records);
  return 0;
}
