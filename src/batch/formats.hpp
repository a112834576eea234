// The printers of the batch formats, one file each, and the table that names them.
#pragma once

#include <memory>

#include "batch/hit_printer.hpp"

namespace mokuji {

std::unique_ptr<HitPrinter> makeLinePrinter(const PrinterContext& context);
std::unique_ptr<HitPrinter> makeRecordPrinter(const PrinterContext& context);
std::unique_ptr<HitPrinter> makeJsonPrinter(const PrinterContext& context);
std::unique_ptr<HitPrinter> makeCsvPrinter(const PrinterContext& context);
std::unique_ptr<HitPrinter> makeTsvPrinter(const PrinterContext& context);
std::unique_ptr<HitPrinter> makeBibtexPrinter(const PrinterContext& context);
std::unique_ptr<HitPrinter> makeRisPrinter(const PrinterContext& context);
std::unique_ptr<HitPrinter> makeCountPrinter(const PrinterContext& context);
std::unique_ptr<HitPrinter> makeListPrinter(const PrinterContext& context);

}  // namespace mokuji
