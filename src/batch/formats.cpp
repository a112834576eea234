// The table of batch formats.
#include "batch/formats.hpp"

namespace mokuji {

namespace {

constexpr BatchFormat kFormats[] = {
    {"line", true, makeLinePrinter},
    {"record", true, makeRecordPrinter},
    {"json", true, makeJsonPrinter},
    {kCountBatchFormat, false, makeCountPrinter},
};

}  // namespace

const BatchFormat* findBatchFormat(std::string_view name) {
  for (const BatchFormat& format : kFormats) {
    if (format.name == name) return &format;
  }
  return nullptr;
}

std::string batchFormatNames(std::string_view separator, std::string_view last) {
  std::size_t values = 0;
  for (const BatchFormat& format : kFormats) values += format.formatValue ? 1 : 0;
  std::string names;
  std::size_t written = 0;
  for (const BatchFormat& format : kFormats) {
    if (!format.formatValue) continue;
    if (written > 0) names += written + 1 == values ? last : separator;
    names += format.name;
    ++written;
  }
  return names;
}

}  // namespace mokuji
