// The numbers of a record's number fields (year, first page, number of pages), read by the rule
// of match/field_number.hpp: what JSON and CSV show beside the fields' text, and what a keyword's
// number or range is compared with. A field that does not read as a number, or that the record
// lacks, has none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "index/record.hpp"
#include "match/field_number.hpp"
#include "text/sjis.hpp"

namespace mokuji {

// The number of the field (numbered from 0), whatever the field.
std::optional<std::uint64_t> fieldNumber(const RecordFields& fields, std::size_t field);

std::optional<std::uint64_t> yearNumber(const RecordFields& fields);
std::optional<std::uint64_t> firstPageNumber(const RecordFields& fields);
std::optional<std::uint64_t> pagesNumber(const RecordFields& fields);

// The year's number read straight from a record's bytes ([record, end), through the record's line
// end), without splitting it: field 1 starts after the control bytes at the record's start and
// ends at the first comma or the line end, as the splitter has it. Its stop lies before the
// record's line end. `utf8`: the record is a UTF-8 index's.
//
// A search for a year range reads this for every record of the file: the record's line end stops
// the loops over ASCII digits, so they need no bound of their own.
inline FieldNumber yearNumberAt(const std::uint8_t* record, const std::uint8_t* end,
                                std::uint8_t lineEnd = kCR, bool utf8 = false) {
  const std::uint8_t* p = record;
  if (record < end && end[-1] == lineEnd) {
    while (*p < 0x20 && *p != lineEnd) ++p;
    const std::uint8_t* q = p;
    std::uint64_t value = 0;
    for (unsigned d; (d = static_cast<unsigned>(*q) - '0') < 10; ++q) value = value * 10 + d;
    const auto digits = static_cast<std::size_t>(q - p);
    if (digits > 0 && digits <= DigitRun::kMaxSignificant && (*q == ',' || *q == lineEnd)) {
      FieldNumber number;
      number.valid = true;
      number.value = value;
      number.digitsEnd = digits;
      number.stop = q;
      return number;
    }
  } else {
    while (p < end && *p < 0x20 && *p != lineEnd) ++p;
  }
  return readIndexFieldNumber(utf8, p, end, lineEnd);
}

}  // namespace mokuji
