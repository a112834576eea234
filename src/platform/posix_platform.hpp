// The platform on a POSIX system: a terminal in raw mode (or a pipe of keys), Shift-JIS translated
// to and from the terminal's encoding, the data file, and the printer as a file, a device or a
// spooler command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/colour.hpp"
#include "platform/encoding.hpp"
#include "platform/platform.hpp"

namespace mokuji {

// The line ends of printed text. Auto: LF for a command, CR LF for a file or device.
enum class PrinterLineEnds : std::uint8_t { Auto, CrLf, Lf };

inline constexpr int kDefaultPrinterTimeout = 60;  // seconds

struct PosixOptions {
  std::optional<Encoding> encoding;  // none: the locale's
  ColourChoice colour = ColourChoice::Auto;
  // "PATH" appends to a file or device; "|COMMAND" runs the command once per printed record.
  bool printerGiven = false;
  std::string printer;
  // None: UTF-8 for a command, the terminal's encoding for a file or device.
  std::optional<Encoding> printerEncoding;
  PrinterLineEnds printerLineEnds = PrinterLineEnds::Auto;
  // How long a print command may run before it is ended.
  int printerTimeoutSeconds = kDefaultPrinterTimeout;
};

class PosixPlatform;

// Creates the one platform of the run and sets it up: encodings, the terminal's raw mode (when
// standard input is a terminal), signal handling. Returns nullptr with a one-line reason in
// `error` when that cannot be done.
PosixPlatform* startPosixPlatform(const PosixOptions& options, std::string& error);

// The platform created by startPosixPlatform, as the interface.
Platform& asPlatform(PosixPlatform& platform);

}  // namespace mokuji
