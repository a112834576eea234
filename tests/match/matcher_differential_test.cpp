// Differential tests: the matcher's fast paths (matchRecord, findMatchingRecord and the candidate
// kernels under them) against the plain reference matchers, over generated keywords and records.
//
// The text is made of characters from every fold row (every two-byte code below 0x8600 that
// folds to something else, the half-width katakana, ASCII, control bytes) and of two-byte
// characters whose trail bytes look like ASCII or are lead bytes themselves. Keywords are made of
// such characters, cut out of generated text at any byte (so that they may begin with a trail
// byte or end in half a character), or random bytes; matches are planted in other written forms.
// Records come whole, as the first record of a file, cut short, ending in a lead byte, as random
// bytes, and as window-sized runs like those of the scan. Everything comes from a fixed seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "match/candidate_filter.hpp"
#include "match/fold.hpp"
#include "match/match_support.hpp"
#include "match/matcher.hpp"
#include "match/reference_matcher.hpp"

namespace mokuji {
namespace {

using test::bytesOf;
using test::GuardedBytes;
using test::PreparedKeyword;

// splitmix64: the same numbers on every platform and library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  bool percent(unsigned p) { return below(100) < p; }
  template <class T>
  const T& pick(const std::vector<T>& v) {
    return v[below(v.size())];
  }

 private:
  std::uint64_t state_;
};

std::string code(unsigned c) {
  return std::string{static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
}

PackedUnit unitOf(const std::string& character) {
  const PackedFold f = foldPacked(bytesOf(character), character.size());
  return f.unit;
}

// The characters text is made of, by kind, and the written forms of each unit.
struct Alphabet {
  std::vector<std::string> kana;       // hiragana and full-width katakana
  std::vector<std::string> halfWidth;  // one-byte 0xA0 to 0xDF
  std::vector<std::string> ascii;      // 0x20 to 0x7E
  std::vector<std::string> controls;   // below 0x20, CR left out
  std::vector<std::string> folding;    // every other two-byte code below 0x8600 that changes
  std::vector<std::string> unchanged;  // kanji and other two-byte characters that stay
  std::map<PackedUnit, std::vector<std::string>> forms;

  Alphabet() {
    for (unsigned c = 0x8000; c < 0x8600; ++c) {
      if (!isLeadByte(static_cast<std::uint8_t>(c >> 8))) continue;
      const std::string character = code(c);
      const bool changes = unitOf(character) != c;
      if ((c >= 0x829F && c <= 0x82F1) || (c >= 0x8340 && c <= 0x8396)) {
        kana.push_back(character);
      } else if (changes) {
        folding.push_back(character);
      }
    }
    for (unsigned b = 0xA0; b <= 0xDF; ++b) halfWidth.push_back(std::string(1, char(b)));
    for (unsigned b = 0x20; b <= 0x7E; ++b) ascii.push_back(std::string(1, char(b)));
    for (unsigned b = 0x00; b < 0x20; ++b) {
      if (b != kCR) controls.push_back(std::string(1, char(b)));
    }
    // Kanji (some with trail bytes that look like ASCII or are lead bytes), punctuation, the
    // katakana that keep their full width, and codes at the edges of the lead-byte ranges.
    for (unsigned c : {0x889Fu, 0x88A0u, 0x8941u, 0x8A61u, 0x8C4Au, 0x9F80u, 0x9FFCu, 0xE040u,
                       0xEAA4u, 0xFC4Bu, 0x8142u, 0x8149u, 0x8396u, 0x8390u, 0x8041u, 0x80FFu,
                       0xFF41u, 0x85DEu, 0x85FFu, 0x8680u, 0x9F9Fu, 0xE0E0u, 0x888Du}) {
      unchanged.push_back(code(c));
    }
    for (const auto* kind : {&kana, &halfWidth, &ascii, &controls, &folding, &unchanged}) {
      for (const std::string& character : *kind) forms[unitOf(character)].push_back(character);
    }
  }

  const std::string& character(Random& random) const {
    const unsigned kind = static_cast<unsigned>(random.below(100));
    if (kind < 35) return random.pick(kana);
    if (kind < 50) return random.pick(halfWidth);
    if (kind < 65) return random.pick(ascii);
    if (kind < 70) return random.pick(controls);
    if (kind < 85) return random.pick(folding);
    return random.pick(unchanged);
  }

  // Another written form of the character: one folding to the same unit, or for a voiced or
  // semi-voiced syllable its half-width base and mark as two characters.
  std::string otherForm(const std::string& character, Random& random) const {
    const PackedUnit unit = unitOf(character);
    const bool baseAndMark =
        isTwoByteUnit(unit) && !isLeadByte(static_cast<std::uint8_t>(unit >> 8));
    if (baseAndMark && random.percent(40)) {
      return std::string{static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
    }
    const auto it = forms.find(unit);
    return it == forms.end() ? character : random.pick(it->second);
  }
};

const Alphabet& alphabet() {
  static const Alphabet a;
  return a;
}

// Characters up to about `length` bytes.
std::string text(Random& random, std::size_t length, std::vector<std::string>* characters) {
  std::string t;
  while (t.size() < length) {
    const std::string& c = alphabet().character(random);
    t += c;
    if (characters != nullptr) characters->push_back(c);
  }
  return t;
}

// A keyword as typed, with the characters it was made of when it was made of characters.
struct Keyword {
  std::string typed;
  std::vector<std::string> characters;
};

Keyword keyword(Random& random) {
  Keyword k;
  const unsigned kind = static_cast<unsigned>(random.below(10));
  if (kind < 6) {  // whole characters
    const std::size_t count = 1 + random.below(kind < 3 ? 3 : 8);
    for (std::size_t i = 0; i < count; ++i) {
      const std::string& c = alphabet().character(random);
      if (k.typed.size() + c.size() > 20) break;
      k.typed += c;
      k.characters.push_back(c);
    }
    if (k.typed.empty()) k.typed = "a";
  } else if (kind < 9) {  // cut out of text at any byte
    const std::string source = text(random, 40, nullptr);
    const std::size_t from = random.below(source.size());
    k.typed = source.substr(from, 1 + random.below(20));
  } else {  // random bytes
    const std::size_t length = 1 + random.below(20);
    for (std::size_t i = 0; i < length; ++i) k.typed += static_cast<char>(random.below(256));
  }
  // Line entry puts no CR among the typed bytes.
  for (char& c : k.typed) {
    if (c == '\r') c = 'r';
  }
  return k;
}

// The keyword in some written form: another form of each character, or the typed bytes.
std::string plantable(const Keyword& k, MatchMode mode, Random& random) {
  if (mode == MatchMode::Exact || k.characters.empty() || random.percent(20)) return k.typed;
  std::string planted;
  for (const std::string& c : k.characters) planted += alphabet().otherForm(c, random);
  return planted;
}

// A record's text, with the keyword planted in it now and then.
std::string recordText(const Keyword& k, MatchMode mode, Random& random, std::size_t length) {
  std::string t = text(random, length, nullptr);
  if (random.percent(30)) {
    const std::size_t at = random.below(t.size() + 1);
    t.insert(at, plantable(k, mode, random));
  }
  return t;
}

std::string leadByte(Random& random) {
  static const std::vector<std::string> leads = {"\x80", "\x81", "\x82", "\x83", "\x88",
                                                 "\x9F", "\xE0", "\xFC", "\xFF"};
  return random.pick(leads);
}

// The records matchRecord may be handed: whole, first in the file, cut short, ending in a lead
// byte (with and without its CR), random bytes, and long.
std::vector<std::string> records(const Keyword& k, MatchMode mode, Random& random) {
  std::vector<std::string> r;
  for (int i = 0; i < 4; ++i) {
    const std::string t = recordText(k, mode, random, random.below(120));
    r.push_back("\n" + t + "\r");
    r.push_back(t + "\r");
    r.push_back("\n" + t);
    r.push_back("\n" + t + leadByte(random) + "\r");
    r.push_back("\n" + t + leadByte(random));
  }
  std::string noise;
  const std::size_t length = random.below(200);
  for (std::size_t i = 0; i < length; ++i) noise += static_cast<char>(random.below(256));
  r.push_back(noise);
  r.push_back("\n" + recordText(k, mode, random, 300 + random.below(700)) + "\r");
  r.push_back("\n\r");
  return r;
}

// The kernels a matcher can be held to: the fastest this processor runs (with VBMI, the folded
// kernels of 32 lanes and 64-entry tables), AVX-512 without VBMI, AVX2, the portable ones, and the
// bytewise ones of processors without vector kernels (each where the processor runs it, else the
// next).
constexpr KernelChoice kChoices[] = {KernelChoice::Fastest, KernelChoice::Avx512,
                                     KernelChoice::Avx2, KernelChoice::Portable,
                                     KernelChoice::Bytewise};
constexpr std::size_t kKernelChoices = std::size(kChoices);

const char* choiceName(KernelChoice choice) {
  switch (choice) {
    case KernelChoice::Fastest:
      return "fastest";
    case KernelChoice::Avx512:
      return "AVX-512";
    case KernelChoice::Avx2:
      return "AVX2";
    case KernelChoice::Portable:
      return "portable";
    case KernelChoice::Bytewise:
      return "bytewise";
  }
  return "?";
}

// One keyword prepared once for each choice of kernels.
struct PreparedForEachKernel {
  PreparedForEachKernel(std::string_view typed, MatchMode mode) {
    for (std::size_t i = 0; i < kKernelChoices; ++i) {
      keywords[i] = std::make_unique<PreparedKeyword>(typed, mode);
      keywords[i]->matcher.useKernels(kChoices[i]);
    }
  }
  bool prepared() const { return keywords[0]->prepared; }
  std::string working() const { return keywords[0]->working(); }
  std::unique_ptr<PreparedKeyword> keywords[kKernelChoices];
};

void expectMatchRecordAgrees(const PreparedForEachKernel& k, MatchMode mode, const std::string& r,
                             const char* when) {
  const std::string working = k.working();
  const bool expected =
      reference::matchRecord(mode, bytesOf(working), working.size(), bytesOf(r), r.size());
  static GuardedBytes guarded(1 << 16);
  for (const auto against : {GuardedBytes::Against::End, GuardedBytes::Against::Start}) {
    guarded.place(r, against);
    for (std::size_t i = 0; i < kKernelChoices; ++i) {
      ASSERT_EQ(k.keywords[i]->matcher.matchRecord(guarded.data(), guarded.size()), expected)
          << when << ", " << choiceName(kChoices[i]) << " kernels: keyword "
          << ::testing::PrintToString(working) << " record " << ::testing::PrintToString(r);
    }
  }
}

// A run of whole records as one window of the scan holds them. With `skewed`, most records are
// made of the keyword's first characters, so that many attempts get past them.
std::string run(const Keyword& k, MatchMode mode, Random& random, bool fromFileStart, bool skewed) {
  std::string r;
  const std::size_t size = 1000 + random.below(64000);
  while (r.size() < size) {
    std::string t;
    if (skewed && !k.characters.empty() && random.percent(80)) {
      const std::size_t count = 1 + random.below(6);
      for (std::size_t i = 0; i < count; ++i) {
        const std::size_t prefix = 1 + random.below(k.characters.size());
        for (std::size_t j = 0; j < prefix; ++j) {
          t += alphabet().otherForm(k.characters[j], random);
        }
        t += text(random, random.below(6), nullptr);
      }
      if (random.percent(3)) t += plantable(k, mode, random);
    } else {
      t = recordText(k, mode, random, random.below(250));
    }
    if (random.percent(2)) t += leadByte(random);  // a lead byte right before the CR
    r += (r.empty() && fromFileStart ? "" : "\n") + t + "\r";
  }
  return r;
}

// Every hit of findMatchingRecord over the window, a search going on after each hit's record,
// with each choice of kernels, against the reference's.
void expectWindowAgrees(const PreparedForEachKernel& k, MatchMode mode, const std::string& bytes,
                        const std::string& where) {
  const std::string working = k.working();
  const GuardedBytes window(bytes, GuardedBytes::Against::End);
  const std::uint8_t* end = window.end();
  const std::uint8_t* p = window.data();
  std::size_t hits = 0;
  for (;;) {
    const std::uint8_t* expected =
        reference::findMatchingRecord(mode, bytesOf(working), working.size(), p, end);
    for (std::size_t i = 0; i < kKernelChoices; ++i) {
      const std::uint8_t* found = k.keywords[i]->matcher.findMatchingRecord(p, end);
      ASSERT_EQ(found == nullptr ? -1 : found - window.data(),
                expected == nullptr ? -1 : expected - window.data())
          << choiceName(kChoices[i]) << " kernels: keyword " << ::testing::PrintToString(working)
          << " after " << hits << " hits" << where;
    }
    if (expected == nullptr) return;
    ++hits;
    p = static_cast<const std::uint8_t*>(std::memchr(expected, kCR, end - expected)) + 1;
  }
}

TEST(MatcherDifferentialTest, MatchRecordAgreesWithTheReference) {
  Random random(20240601);
  for (int i = 0; i < 800; ++i) {
    const Keyword k = keyword(random);
    for (const MatchMode mode : {MatchMode::Folded, MatchMode::Exact}) {
      PreparedForEachKernel prepared(k.typed, mode);
      if (!prepared.prepared()) continue;
      for (const std::string& r : records(k, mode, random)) {
        expectMatchRecordAgrees(prepared, mode, r, "as prepared");
      }
      // After a search has tuned the plan to a sample of text.
      const std::string sample = run(k, mode, random, true, random.percent(50));
      for (const auto& each : prepared.keywords) {
        each->matcher.findMatchingRecord(bytesOf(sample), bytesOf(sample) + sample.size());
      }
      for (const std::string& r : records(k, mode, random)) {
        expectMatchRecordAgrees(prepared, mode, r, "tuned");
      }
    }
  }
}

TEST(MatcherDifferentialTest, FindMatchingRecordAgreesOverWindows) {
  Random random(19871001);
  for (int i = 0; i < 400; ++i) {
    const Keyword k = keyword(random);
    for (const MatchMode mode : {MatchMode::Folded, MatchMode::Exact}) {
      PreparedForEachKernel prepared(k.typed, mode);
      if (!prepared.prepared()) continue;
      expectWindowAgrees(prepared, mode, run(k, mode, random, i % 2 == 0, i % 3 != 0), "");
      if (HasFatalFailure()) return;
    }
  }
}

// Every candidate a kernel names, in order, from scans of `room` blocks at a time over all of
// bytes; *tested is how far they got.
std::vector<std::size_t> candidates(const CandidatePlan& plan, KernelChoice choice,
                                    const std::string& bytes, std::size_t room,
                                    std::size_t* tested) {
  const CandidateKernel kernel = selectKernel(plan, choice);
  std::vector<CandidateBlock> found(room);
  std::vector<std::size_t> positions;
  const std::uint8_t* from = bytesOf(bytes);
  const std::uint8_t* end = from + bytes.size();
  const std::uint8_t* p = from;
  for (;;) {
    std::size_t step = 0;
    const std::size_t count = kernel.scan(plan, p, end, found.data(), room, &step);
    for (std::size_t i = 0; i < count; ++i) {
      EXPECT_LT(found[i].offset, step);
      for (std::uint64_t m = found[i].mask; m != 0; m &= m - 1) {
        positions.push_back(static_cast<std::size_t>(p - from) + found[i].offset +
                            static_cast<std::size_t>(std::countr_zero(m)));
      }
    }
    p += step;
    if (count < room) break;
  }
  *tested = static_cast<std::size_t>(p - from);
  return positions;
}

// The narrower kernels name the same candidates as the fastest, over the same positions, however
// many blocks a call may find.
TEST(MatcherDifferentialTest, KernelsAgree) {
  Random random(555);
  for (int i = 0; i < 300; ++i) {
    const Keyword k = keyword(random);
    for (const MatchMode mode : {MatchMode::Folded, MatchMode::Exact}) {
      PreparedKeyword prepared(k.typed, mode);
      if (!prepared.prepared) continue;
      const std::string working = prepared.working();
      const std::string bytes = run(k, mode, random, true, random.percent(50)).substr(0, 60000);
      CandidatePlan plan;
      const std::size_t sample = random.percent(70) ? std::min<std::size_t>(bytes.size(), 4096) : 0;
      if (mode == MatchMode::Exact) {
        planExact(plan, bytesOf(working), working.size(), bytesOf(bytes), sample);
      } else {
        planFolded(plan, bytesOf(working), working.size(), bytesOf(bytes), sample);
      }
      std::size_t testedFast = 0;
      const std::vector<std::size_t> fast =
          candidates(plan, KernelChoice::Fastest, bytes, 1 << 12, &testedFast);
      for (const KernelChoice other : kChoices) {
        for (const std::size_t room : {std::size_t{1}, std::size_t{3}}) {
          std::size_t tested = 0;
          const std::vector<std::size_t> theirs = candidates(plan, other, bytes, room, &tested);
          ASSERT_EQ(tested, testedFast) << ::testing::PrintToString(working);
          ASSERT_EQ(theirs, fast) << ::testing::PrintToString(working) << " kernels "
                                  << choiceName(other) << ", room " << room;
        }
      }
    }
  }
}

// Keywords for the exhaustive tests, one or more of each way the kernels hold a character: a
// kanji (one byte to compare), kana (in one table), voiced and semi-voiced kana, typed in half
// width too, letters and digits (their forms share hash bits, so two tables), signs, a lone mark,
// single characters (any character may follow), and がぞ, whose second character has forms that
// fit no two tables (the compared kernels). Where `tuning` is given, the matchers are first
// tuned to a run of it, which holds every pair of the keyword's characters but the one after its
// first: the plan anchors one byte in (a one-byte unit first), where the attempt is made from the
// character just before the anchor, one byte or (the full-width letter) two.
struct ExhaustiveKeyword {
  const char* utf8;
  MatchMode mode;
  const char* tuning = nullptr;
};
constexpr ExhaustiveKeyword kExhaustiveKeywords[] = {
    {"漢字", MatchMode::Folded},
    {"ケルビム", MatchMode::Folded},
    {"ガギ", MatchMode::Folded},
    {"ﾊﾟｿｺﾝ", MatchMode::Folded},
    {"midi", MatchMode::Folded},
    {"1986", MatchMode::Folded},
    {"データフロー", MatchMode::Folded},
    {"ー", MatchMode::Folded},
    {"ﾞ", MatchMode::Folded},
    {"か", MatchMode::Folded},
    {"A", MatchMode::Folded},
    {"ヴォ", MatchMode::Folded},
    {"がぞう", MatchMode::Folded},
    {"C言語", MatchMode::Folded},
    {"ケルビム", MatchMode::Exact},
    {"漢字", MatchMode::Exact},
    {"A", MatchMode::Exact},
    {"ｶﾞ", MatchMode::Exact},
    {"かきくけ", MatchMode::Folded, "かきけくけ"},
    {"ａ漢字", MatchMode::Folded, "ａ漢ａ字"},
};

// Tunes each matcher's plan to a run of the entry's tuning text, where it has one.
void tune(const PreparedForEachKernel& prepared, const ExhaustiveKeyword& entry) {
  if (entry.tuning == nullptr) return;
  const std::string unit = test::sjis(entry.tuning);
  std::string run;
  while (run.size() < 4096) run += unit;
  run += "\r";
  for (const auto& keyword : prepared.keywords) {
    (void)keyword->matcher.findMatchingRecord(bytesOf(run), bytesOf(run) + run.size());
  }
}

// The characters of Shift-JIS text, by the lead-byte rule.
std::vector<std::string> charactersOf(const std::string& text) {
  std::vector<std::string> characters;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = isLeadByte(static_cast<std::uint8_t>(text[i])) ? 2 : 1;
    characters.push_back(text.substr(i, n));
    i += n;
  }
  return characters;
}

// Every character code: each two-byte code (any trail byte but CR, which ends a record) and each
// one-byte code but CR.
const std::vector<std::string>& everyCode() {
  static const std::vector<std::string> codes = [] {
    std::vector<std::string> all;
    for (unsigned b = 0; b < 256; ++b) {
      if (b == kCR) continue;
      if (!isLeadByte(static_cast<std::uint8_t>(b))) {
        all.push_back(std::string(1, static_cast<char>(b)));
        continue;
      }
      for (unsigned t = 0; t < 256; ++t) {
        if (t != kCR) all.push_back(code(b << 8 | t));
      }
    }
    return all;
  }();
  return codes;
}

// Each written form of the keyword with each character in turn replaced by every code, the
// codes landing on every lane of the kernels' blocks: the matcher, held to each kernel, finds
// exactly the records the reference finds, window by window.
TEST(MatcherDifferentialTest, EveryCodeInEveryPlaceOfTheKeyword) {
  constexpr std::size_t kFillers = 67;  // a prime: the codes' offsets run through every lane
  constexpr std::size_t kWindow = 65535;
  Random random(8086);
  for (const ExhaustiveKeyword& entry : kExhaustiveKeywords) {
    SCOPED_TRACE(entry.utf8);
    const std::string typed = test::sjis(entry.utf8);
    const std::vector<std::string> characters = charactersOf(typed);
    PreparedForEachKernel prepared(typed, entry.mode);
    ASSERT_TRUE(prepared.prepared());
    tune(prepared, entry);
    // Records with each character of the keyword replaced by each code in turn, the others in
    // some written form, cut into windows.
    std::size_t records = 0;
    std::string window;
    for (std::size_t i = 0; i < characters.size(); ++i) {
      for (const std::string& x : everyCode()) {
        std::string r = "\n" + std::string(records++ % kFillers, '~');
        for (std::size_t j = 0; j < characters.size(); ++j) {
          r += j == i
                   ? x
                   : (entry.mode == MatchMode::Exact ? characters[j]
                                                     : alphabet().otherForm(characters[j], random));
        }
        r += "~\r";
        if (window.size() + r.size() > kWindow) {
          expectWindowAgrees(prepared, entry.mode, window,
                             " in the window before record " + std::to_string(records));
          if (HasFatalFailure()) return;
          window.clear();
        }
        window += r;
      }
    }
    expectWindowAgrees(prepared, entry.mode, window, " in the last window");
    if (HasFatalFailure()) return;
  }
}

// A written form of the keyword at every offset from the start of the bytes searched, up to more
// than a round of the widest kernel, and at every distance from their end that the kernels' last
// blocks, their narrower blocks and their one-by-one tail handle: found there whole and with its
// last character spoilt not, by matchRecord and findMatchingRecord, with each kernel.
TEST(MatcherDifferentialTest, EveryOffsetAndEveryDistanceFromTheEnd) {
  // Every offset with a few distances from the end, and every distance with a few offsets.
  constexpr std::size_t kOffsets = 4 * 64 + 70;
  constexpr std::size_t kSomeGaps[] = {0, 2, 3, 4, 67, 131};
  constexpr std::size_t kGaps = 3 * 64 + 10;
  constexpr std::size_t kSomeOffsets[] = {0, 1, 2, 31, 64, 65, 129};
  std::vector<std::pair<std::size_t, std::size_t>> places;  // (offset, gap)
  for (std::size_t offset = 0; offset < kOffsets; ++offset) {
    for (const std::size_t gap : kSomeGaps) places.emplace_back(offset, gap);
  }
  for (std::size_t gap = 0; gap < kGaps; ++gap) {
    for (const std::size_t offset : kSomeOffsets) places.emplace_back(offset, gap);
  }
  Random random(1200);
  GuardedBytes guarded(2048);
  for (const ExhaustiveKeyword& entry : kExhaustiveKeywords) {
    SCOPED_TRACE(entry.utf8);
    const std::string typed = test::sjis(entry.utf8);
    const std::vector<std::string> characters = charactersOf(typed);
    std::vector<std::string> forms = {typed};
    for (int i = 0; i < 2 && entry.mode == MatchMode::Folded; ++i) {
      std::string form;
      for (const std::string& c : characters) form += alphabet().otherForm(c, random);
      forms.push_back(form);
    }
    const PreparedForEachKernel prepared(typed, entry.mode);
    ASSERT_TRUE(prepared.prepared());
    tune(prepared, entry);
    const std::string working = prepared.working();
    for (const std::string& form : forms) {
      // The form, and the form with its last character made a tilde.
      const std::string spoilt =
          form.substr(0, form.size() - charactersOf(form).back().size()) + "~";
      for (const std::string& planted : {form, spoilt}) {
        for (const auto& [offset, gap] : places) {
          const std::string record =
              "\n" + std::string(offset, '~') + planted + std::string(gap, '~') + "\r";
          const bool expected = reference::matchRecord(entry.mode, bytesOf(working), working.size(),
                                                       bytesOf(record), record.size());
          guarded.place(
              record, offset % 2 == 0 ? GuardedBytes::Against::End : GuardedBytes::Against::Start);
          for (std::size_t i = 0; i < kKernelChoices; ++i) {
            const Matcher& matcher = prepared.keywords[i]->matcher;
            ASSERT_EQ(matcher.matchRecord(guarded.data(), guarded.size()), expected)
                << choiceName(kChoices[i]) << " kernels: " << ::testing::PrintToString(record);
            ASSERT_EQ(matcher.findMatchingRecord(guarded.data(), guarded.end()),
                      expected ? guarded.data() : nullptr)
                << choiceName(kChoices[i]) << " kernels: " << ::testing::PrintToString(record);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace mokuji
