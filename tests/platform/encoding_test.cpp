// Which encoding the terminal gets from the option and the locale's codeset.
#include "platform/encoding.hpp"

#include <gtest/gtest.h>

namespace mokuji {
namespace {

TEST(ResolveEncoding, OptionFirstThenCodeset) {
  struct Case {
    EncodingChoice choice;
    const char* codeset;
    Encoding expected;
  };
  const Case cases[] = {
      {EncodingChoice::Auto, "UTF-8", Encoding::Utf8},
      {EncodingChoice::Auto, "ANSI_X3.4-1968", Encoding::Utf8},  // the C locale
      {EncodingChoice::Auto, nullptr, Encoding::Utf8},
      {EncodingChoice::Auto, "SHIFT_JIS", Encoding::ShiftJis},
      {EncodingChoice::Auto, "sjis", Encoding::ShiftJis},
      {EncodingChoice::Auto, "CP932", Encoding::ShiftJis},
      {EncodingChoice::Auto, "WINDOWS-31J", Encoding::ShiftJis},
      {EncodingChoice::Auto, "EUC-JP", Encoding::EucJp},
      {EncodingChoice::Auto, "eucJP", Encoding::EucJp},
      {EncodingChoice::Auto, "ISO-8859-1", Encoding::Utf8},
      {EncodingChoice::ShiftJis, "UTF-8", Encoding::ShiftJis},
      {EncodingChoice::Utf8, "EUC-JP", Encoding::Utf8},
      {EncodingChoice::EucJp, "UTF-8", Encoding::EucJp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codeset == nullptr ? "(none)" : c.codeset);
    EXPECT_EQ(resolveEncoding(c.choice, c.codeset), c.expected);
  }
}

}  // namespace
}  // namespace mokuji
