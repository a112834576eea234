// The numbers of a record's fields.
#include "search/record_numbers.hpp"

#include "search/query.hpp"

namespace mokuji {

// Reads numbers from a record already split: the three named functions hand their field's index to
// fieldNumber, whose nullopt keeps a field without a number apart from one that reads as 0.
std::optional<std::uint64_t> fieldNumber(const RecordFields& fields, std::size_t field) {
  // Asked first, so that field() is called only for a field the record has.
  if (!fields.has(field)) return std::nullopt;
  const RecordView view = fields.field(field);
  const bool utf8 = fields.indexText().encoding() == IndexEncoding::Utf8;
  const FieldNumber number = readIndexFieldNumber(utf8, view.bytes, view.bytes + view.length, kCR);
  if (!number.valid) return std::nullopt;
  return number.value;
}

std::optional<std::uint64_t> yearNumber(const RecordFields& fields) {
  return fieldNumber(fields, kYearField);
}
std::optional<std::uint64_t> firstPageNumber(const RecordFields& fields) {
  return fieldNumber(fields, kFirstPageField);
}
std::optional<std::uint64_t> pagesNumber(const RecordFields& fields) {
  return fieldNumber(fields, kPagesField);
}

}  // namespace mokuji
