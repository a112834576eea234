// The numbers of a record's year, first-page and pages fields together, for the formats that show
// them (by the keyword syntax's number rule, search/record_numbers.hpp).
#pragma once

#include <cstdint>
#include <optional>

#include "index/record.hpp"
#include "search/query.hpp"
#include "search/record_numbers.hpp"

namespace mokuji {

struct FieldNumbers {
  std::optional<std::uint64_t> year;
  std::optional<std::uint64_t> firstPage;
  std::optional<std::uint64_t> pages;
};

// A field of ASCII digits alone, as most number fields are, read here; any other by the whole rule
// (fieldNumber), which reads the same number from such a field.
inline std::optional<std::uint64_t> numberOfField(const RecordFields& record, std::size_t field) {
  const RecordView view = record.field(field);
  if (view.length > 0 && view.length <= DigitRun::kMaxSignificant) {
    std::uint64_t value = 0;
    std::size_t i = 0;
    for (unsigned d; i < view.length && (d = static_cast<unsigned>(view.bytes[i]) - '0') < 10;
         ++i) {
      value = value * 10 + d;
    }
    if (i == view.length) return value;
  }
  return fieldNumber(record, field);
}

inline FieldNumbers fieldNumbers(const RecordFields& record) {
  return FieldNumbers{numberOfField(record, kYearField), numberOfField(record, kFirstPageField),
                      numberOfField(record, kPagesField)};
}

}  // namespace mokuji
