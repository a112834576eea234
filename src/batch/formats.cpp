// The table of batch formats.
#include "batch/formats.hpp"

namespace mokuji {

namespace {

// Ties each format's name to the function that makes its printer, in one table that can be
// searched by name or listed whole.
constexpr BatchFormat kFormats[] = {
    {"line", true, makeLinePrinter},
    {"record", true, makeRecordPrinter},
    {"json", true, makeJsonPrinter},
    {"csv", true, makeCsvPrinter, true},
    {"tsv", true, makeTsvPrinter, true},
    {"bibtex", true, makeBibtexPrinter},
    {"ris", true, makeRisPrinter},
    {kCountBatchFormat, false, makeCountPrinter},
    {kListBatchFormat, false, makeListPrinter},
};

}  // namespace

// Names match exactly, case included; an unknown one gives null. The pointer stays valid
// throughout the run.
const BatchFormat* findBatchFormat(std::string_view name) {
  for (const BatchFormat& format : kFormats) {
    if (format.name == name) return &format;
  }
  return nullptr;
}

std::span<const BatchFormat> batchFormats() { return kFormats; }

}  // namespace mokuji
