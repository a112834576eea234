// The table of batch formats.
#include "batch/formats.hpp"

#include "platform/stand_in.hpp"

namespace mokuji {

namespace {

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

const BatchFormat* findBatchFormat(std::string_view name) {
  for (const BatchFormat& format : kFormats) {
    if (format.name == name) return &format;
  }
  return nullptr;
}

std::span<const BatchFormat> batchFormats() { return kFormats; }

void writeFileName(TextOutput& out, std::string_view name) {
  std::size_t from = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(name[i]);
    if (b >= 0x20 && b != 0x7F) continue;
    out.raw(name.substr(from, i - from));
    out.put(&kStandIn, 1);
    from = i + 1;
  }
  out.raw(name.substr(from));
}

}  // namespace mokuji
