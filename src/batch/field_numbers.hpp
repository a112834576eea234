// The numbers of a record's year, first-page and pages fields, for the formats that show them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "index/record.hpp"

namespace mokuji {

struct FieldNumbers {
  std::optional<std::uint64_t> year;
  std::optional<std::uint64_t> firstPage;
  std::optional<std::uint64_t> pages;
};

// None yet: they come with the keyword syntax's number rule.
inline FieldNumbers fieldNumbers(const RecordFields&) { return {}; }

}  // namespace mokuji
