// The count: only the number of hits of each file, "FILE:" before it when names are shown.
#include <cstdio>

#include "batch/formats.hpp"

namespace mokuji {

namespace {

class CountPrinter final : public HitPrinter {
 public:
  explicit CountPrinter(const PrinterContext& context) : out_(context.out) {}

  void hit(const BatchFile&, const BatchHit&) override {}

  void endFile(const BatchFile& file, std::uint64_t hits) override {
    if (file.showName) {
      out_.raw(file.shownName);
      out_.raw(":");
    }
    char count[32];
    std::snprintf(count, sizeof count, "%llu", static_cast<unsigned long long>(hits));
    out_.raw(count);
    out_.endLine();
  }

 private:
  TextOutput& out_;
};

}  // namespace

std::unique_ptr<HitPrinter> makeCountPrinter(const PrinterContext& context) {
  return std::make_unique<CountPrinter>(context);
}

}  // namespace mokuji
