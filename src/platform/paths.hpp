// What the program asks of names in the file system beside its data file and printer: whether a
// name is a folder, and a finished file put in the place of another.
#pragma once

#include <string>

namespace mokuji {

// Whether the name is an existing directory (or a link to one).
[[nodiscard]] bool isDirectory(const std::string& name);

// Renames `from` to `to`, replacing it; false with a reason (and `from` removed) when it cannot.
[[nodiscard]] bool replaceFile(const std::string& from, const std::string& to, std::string& error);

// Removes the file, whatever comes of it.
void removeFile(const std::string& name);

}  // namespace mokuji
