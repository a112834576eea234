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

inline FieldNumbers fieldNumbers(const RecordFields& record) {
  return FieldNumbers{fieldNumber(record, kYearField), fieldNumber(record, kFirstPageField),
                      fieldNumber(record, kPagesField)};
}

}  // namespace mokuji
