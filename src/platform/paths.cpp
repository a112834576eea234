// Names in the file system.
#include "platform/paths.hpp"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mokuji {

// Wraps stat, rename and unlink; a name that stat cannot reach counts as no directory.
bool isDirectory(const std::string& name) {
  struct stat info;
  return stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool replaceFile(const std::string& from, const std::string& to, std::string& error) {
  if (rename(from.c_str(), to.c_str()) == 0) return true;
  // The message is built before unlink, which may overwrite errno; it names the target.
  error = to + ": " + strerror(errno);
  unlink(from.c_str());
  return false;
}

void removeFile(const std::string& name) { unlink(name.c_str()); }

}  // namespace mokuji
