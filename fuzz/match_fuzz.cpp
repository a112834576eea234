// Fuzz target: folding, keyword preparation and both matchers on arbitrary keyword and record
// bytes, for Shift-JIS and for UTF-8 text.
//
// Input: a flags byte (bit 0 the mode, bits 1 and 2 the candidate kernels: the fastest, AVX2,
// portable or bytewise; bit 3 UTF-8 text), the keyword's length (up to 20, for UTF-8 up to 60)
// and bytes, then the text. The text is matched as one record and, cut after every line end (CR,
// for UTF-8 LF), as a run of records; both answers must equal the plain reference matchers' (for
// UTF-8 the rule of utf8MatchedLength tried at every byte), and every byte is read from an
// allocation of exactly its size, so a read beyond the record or the keyword is caught.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "console/console.hpp"
#include "match/fold.hpp"
#include "match/matcher.hpp"
#include "match/reference_matcher.hpp"  // tests/match
#include "match/utf8_matcher.hpp"

namespace {

void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "match_fuzz: %s\n", what);
    std::abort();
  }
}

// The UTF-8 matcher against the plain rule: a record matches when the keyword's attempt succeeds
// at one of its bytes.
int fuzzUtf8(mokuji::MatchMode mode, bool portable, const std::uint8_t* keyword, std::size_t typed,
             const std::uint8_t* text, std::size_t length) {
  const auto k = std::make_unique<std::uint8_t[]>(typed == 0 ? 1 : typed);
  std::memcpy(k.get(), keyword, typed);
  mokuji::Utf8Matcher matcher;
  matcher.setKernelChoice(portable ? mokuji::Utf8KernelChoice::Portable
                                   : mokuji::Utf8KernelChoice::Fastest);
  if (!matcher.prepare(k.get(), typed, mode)) return 0;
  std::uint8_t working[mokuji::kUtf8WorkingRoom];
  const std::size_t n = mokuji::prepareUtf8Keyword(k.get(), typed, mode, working);
  require(n > 0, "prepared, but no working keyword");
  const auto record = std::make_unique<std::uint8_t[]>(length == 0 ? 1 : length);
  std::memcpy(record.get(), text, length);
  auto plainMatch = [&](const std::uint8_t* from, const std::uint8_t* to) {
    for (const std::uint8_t* p = from; p < to; ++p) {
      if (mokuji::utf8MatchedLength(working, n, mode, p, to) != 0) return true;
    }
    return false;
  };
  require(
      matcher.matchRecord(record.get(), length) == plainMatch(record.get(), record.get() + length),
      "UTF-8 matchRecord differs from the plain rule");
  std::size_t whole = length;
  while (whole > 0 && record[whole - 1] != mokuji::kLF) --whole;
  const std::uint8_t* end = record.get() + whole;
  const std::uint8_t* expected = nullptr;
  for (const std::uint8_t* r = record.get(); r < end && expected == nullptr;) {
    const auto* lf = static_cast<const std::uint8_t*>(std::memchr(r, mokuji::kLF, end - r)) + 1;
    if (plainMatch(r, lf)) expected = r;
    r = lf;
  }
  require(matcher.findMatchingRecord(record.get(), end, mokuji::kLF) == expected,
          "UTF-8 findMatchingRecord differs from the plain rule");
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const mokuji::MatchMode mode =
      (data[0] & 1) ? mokuji::MatchMode::Exact : mokuji::MatchMode::Folded;
  if (data[0] & 8) {
    const std::size_t typed = std::min<std::size_t>(data[1] % 61u, size - 2);
    return fuzzUtf8(mode, (data[0] & 2) != 0, data + 2, typed, data + 2 + typed, size - 2 - typed);
  }
  const std::size_t typed = std::min<std::size_t>(data[1] % 21u, size - 2);
  const std::uint8_t* text = data + 2 + typed;
  const std::size_t length = size - 2 - typed;

  mokuji::LineInput line{mokuji::kKeywordLineCapacity, static_cast<std::uint8_t>(typed), {}};
  std::memcpy(line.text, data + 2, typed);
  line.text[typed] = mokuji::kCR;
  constexpr mokuji::KernelChoice kChoices[] = {
      mokuji::KernelChoice::Fastest, mokuji::KernelChoice::Avx2, mokuji::KernelChoice::Portable,
      mokuji::KernelChoice::Bytewise};
  mokuji::Matcher matcher;
  matcher.useKernels(kChoices[(data[0] >> 1) & 3]);
  if (!matcher.prepareKeyword(line, mode)) return 0;
  const auto* cr = static_cast<const std::uint8_t*>(std::memchr(line.text, mokuji::kCR, typed + 1));
  require(cr != nullptr, "the working keyword has no CR");
  const std::size_t keywordLength = static_cast<std::size_t>(cr - line.text);
  require(keywordLength > 0 && keywordLength <= typed, "the working keyword grew or is empty");

  // The text in an allocation of its own size.
  const auto record = std::make_unique<std::uint8_t[]>(length == 0 ? 1 : length);
  std::memcpy(record.get(), text, length);
  const bool plain =
      mokuji::reference::matchRecord(mode, line.text, keywordLength, record.get(), length);
  // The whole records of the text, as the scan hands them over.
  std::size_t whole = length;
  while (whole > 0 && record[whole - 1] != mokuji::kCR) --whole;
  const std::uint8_t* end = record.get() + whole;
  const std::uint8_t* expected =
      mokuji::reference::findMatchingRecord(mode, line.text, keywordLength, record.get(), end);
  require(matcher.matchRecord(record.get(), length) == plain,
          "matchRecord differs from the reference");
  require(matcher.findMatchingRecord(record.get(), end) == expected,
          "findMatchingRecord differs from the reference");

  // Folding walks the text without passing its end and gives units of one or two bytes.
  for (std::size_t at = 0; at < length;) {
    const mokuji::FoldResult folded = mokuji::foldUnit(record.get() + at, length - at);
    require(folded.sourceLength == 1 || folded.sourceLength == 2, "bad source length");
    require(folded.unit.size == 1 || folded.unit.size == 2, "bad unit size");
    at += folded.sourceLength;
  }
  return 0;
}
