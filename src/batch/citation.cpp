// The parts of a citation.
#include "batch/citation.hpp"

#include <cstdio>

#include "batch/field_numbers.hpp"
#include "platform/stand_in.hpp"

namespace mokuji {

namespace {

// Turns hits, one at a time, into the parts of a citation, all held in one Citation that is
// refilled for each hit. A file must be begun before its hits are made, since that step sets the
// key's prefix, the file's ordinal and the journal. Each hit then takes its text fields through
// one cleaning step, splits the authors, and prefers parsed numbers to raw text for year and
// pages. The reference handed back shows the next hit's data after the next call.
constexpr std::size_t kYear = 0, kIssue = 1, kTitle = 2, kSubtitle = 3, kKind = 4, kFirstPage = 5,
                      kAuthor = 7;

// The author separators, in UTF-8.
constexpr std::string_view kMiddleDot = "\xE3\x83\xBB";  // ・
constexpr std::string_view kSeparators[] = {
    kMiddleDot,
    "\xEF\xBC\x8F",  // ／
    "\xE3\x80\x81",  // 、
    "\xEF\xBC\x8C",  // ，
    "/",
};

// The code point of the UTF-8 sequence that ends at `end` (exclusive) or starts at `begin`.
char32_t decodeAt(std::string_view s, std::size_t begin) {
  const std::size_t n = utf8SequenceAt(s, begin);
  if (n == 0) return 0;
  const auto b = static_cast<std::uint8_t>(s[begin]);
  // The shift leaves the lead byte's payload bits: for ・ (E3 83 BB), n is 3 and E3 & 0F gives 3,
  // then the two tails make 0xC3 and 0x30FB.
  char32_t c = n == 1 ? b : b & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k)
    c = (c << 6) | (static_cast<std::uint8_t>(s[begin + k]) & 0x3F);
  return c;
}
char32_t decodeBefore(std::string_view s, std::size_t end) {
  std::size_t begin = end;
  while (begin > 0 && (static_cast<std::uint8_t>(s[begin - 1]) & 0xC0) == 0x80) --begin;
  // No character before: 0, which isKatakana rejects, so a leading ・ separates.
  if (begin == 0) return 0;
  return decodeAt(s, begin - 1);
}

// Katakana of either width, the long-vowel sign included, the middle dot not.
bool isKatakana(char32_t c) {
  // The gap at 0x30FB is the middle dot itself; its halfwidth form, 0xFF65, falls just below the
  // last range.
  return (c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC || (c >= 0xFF66 && c <= 0xFF9F);
}

bool isSpaceAt(std::string_view s, std::size_t i, std::size_t& length) {
  if (s[i] == ' ') {
    length = 1;
    return true;
  }
  if (s.substr(i, 3) == "\xE3\x80\x80") {  // the ideographic space
    length = 3;
    return true;
  }
  return false;
}

void appendNumber(std::string& out, std::uint64_t value) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(value));
  out += digits;
}

}  // namespace

void CitationMaker::beginFile(const BatchFile& file) {
  const std::size_t code = file.periodical != nullptr ? file.periodical->code : 0;
  // Slot 0 also takes codes beyond the array. The count starts at 1, for which make() adds no
  // suffix.
  ordinal_ = ++filesOf_[code < filesOf_.size() ? code : 0];
  PeriodicalText periodical;
  periodical.set(file.periodical, utf8_);
  // A name without a periodical: "MJ", which no periodical's code is.
  prefix_ = periodical.known ? periodical.code : "MJ";
  c_.journal = periodical.name;
}

void CitationMaker::field(const RecordFields& record, std::size_t i, std::string& out) {
  // Cleared before the test, so a missing field comes out empty and not with the previous hit's
  // text.
  out.clear();
  if (!record.has(i)) return;
  scratch_.clear();
  utf8_.append(record.field(i), scratch_,
               record.indexText().encoding() == IndexEncoding::Utf8 ? OutputKind::Utf8Data
                                                                    : OutputKind::Data);
  for (std::size_t k = 0; k < scratch_.size(); ++k) {
    const char c = scratch_[k];
    // The CR is dropped and the LF after it gives the single space.
    if (c == '\r' && k + 1 < scratch_.size() && scratch_[k + 1] == '\n') continue;  // CR LF: one
    if (c == '\r' || c == '\n') {
      out += ' ';
    } else if (static_cast<std::uint8_t>(c) < 0x20 || c == 0x7F) {
      out += static_cast<char>(kStandIn);
    } else {
      out += c;
    }
  }
}

void CitationMaker::splitAuthors() {
  const std::string_view text = c_.authorText;
  c_.authorCount = 0;
  auto add = [&](std::size_t begin, std::size_t end) {
    std::size_t length = 0;
    while (begin < end && isSpaceAt(text, begin, length)) begin += length;
    while (end > begin) {
      // Tries one byte for a space, otherwise three for the ideographic one; with fewer than three
      // bytes left, last equals end and trimming stops.
      const std::size_t last = text[end - 1] == ' ' ? end - 1 : end >= 3 ? end - 3 : end;
      if (last == end || !isSpaceAt(text, last, length) || last + length != end) break;
      end = last;
    }
    // Blank pieces are dropped, so "A//B" gives two authors.
    if (begin == end) return;
    if (c_.authorCount == Citation::kMaxAuthors) {
      // Stretching the span also keeps the separators between the surplus names.
      c_.authors[c_.authorCount - 1].end = end;  // the rest in the last
      return;
    }
    c_.authors[c_.authorCount++] = Citation::Span{begin, end};
  };
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 0;
    for (const std::string_view separator : kSeparators) {
      if (text.substr(i, separator.size()) == separator) length = separator.size();
    }
    if (length == 0) {
      const std::size_t n = utf8SequenceAt(text, i);
      // Steps over whole characters, and over a malformed byte singly, so the loop always
      // advances.
      i += n == 0 ? 1 : n;
      continue;
    }
    // A foreign name's parts: ・ between katakana is part of the name.
    if (text.substr(i, length) == kMiddleDot && isKatakana(decodeBefore(text, i)) &&
        i + length < text.size() && isKatakana(decodeAt(text, i + length))) {
      // `from` stays put, so ジョン・スミス remains one span while 岡田・山本 is split.
      i += length;
      continue;
    }
    add(from, i);
    i += length;
    from = i;
  }
  add(from, text.size());
}

const Citation& CitationMaker::make(const BatchHit& hit) {
  const RecordFields& record = hit.fields();
  const FieldNumbers numbers = fieldNumbers(record);

  c_.key = prefix_;
  if (numbers.year) appendNumber(c_.key, *numbers.year);
  c_.key += '-';
  appendNumber(c_.key, hit.line());
  if (ordinal_ > 1) {
    c_.key += '-';
    appendNumber(c_.key, ordinal_);
  }

  field(record, kTitle, c_.title);
  field(record, kSubtitle, subtitle_);
  if (!subtitle_.empty()) {
    if (!c_.title.empty()) c_.title += ": ";
    c_.title += subtitle_;
  }
  field(record, kAuthor, c_.authorText);
  // The spans are offsets into authorText, so it must be filled first.
  splitAuthors();
  if (numbers.year) {
    c_.year.clear();
    appendNumber(c_.year, *numbers.year);
  } else {
    field(record, kYear, c_.year);
  }
  field(record, kIssue, c_.issue);
  field(record, kKind, c_.kind);
  field(record, kSummaryFieldIndex, c_.summary);
  c_.lastPage.clear();
  if (numbers.firstPage) {
    c_.firstPage.clear();
    appendNumber(c_.firstPage, *numbers.firstPage);
    // First page 14 with 3 pages ends at 16; a count of 0 or 1 leaves lastPage empty.
    if (numbers.pages && *numbers.pages > 1) {
      appendNumber(c_.lastPage, *numbers.firstPage + *numbers.pages - 1);
    }
  } else {
    field(record, kFirstPage, c_.firstPage);
  }
  return c_;
}

}  // namespace mokuji
