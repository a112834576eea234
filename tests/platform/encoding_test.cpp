// Which encoding the terminal gets from the option and the locale's codeset.
#include "platform/encoding.hpp"

#include <gtest/gtest.h>

namespace mokuji {
namespace {

TEST(ResolveEncoding, OptionFirstThenCodeset) {
  struct Case {
    // nullopt stands for no option given, which leaves the choice to the codeset.
    std::optional<Encoding> chosen;
    const char* codeset;
    Encoding expected;
  };
  // Names that are not recognised, and a null codeset, expect UTF-8. The last three rows pair an
  // option with a codeset that would give another encoding, so their results can come only from
  // the option.
  const Case cases[] = {
      {std::nullopt, "UTF-8", Encoding::Utf8},
      {std::nullopt, "ANSI_X3.4-1968", Encoding::Utf8},  // the C locale
      {std::nullopt, nullptr, Encoding::Utf8},
      {std::nullopt, "SHIFT_JIS", Encoding::ShiftJis},
      {std::nullopt, "sjis", Encoding::ShiftJis},
      {std::nullopt, "CP932", Encoding::ShiftJis},
      {std::nullopt, "WINDOWS-31J", Encoding::ShiftJis},
      {std::nullopt, "EUC-JP", Encoding::EucJp},
      {std::nullopt, "eucJP", Encoding::EucJp},
      {std::nullopt, "ISO-8859-1", Encoding::Utf8},
      {Encoding::ShiftJis, "UTF-8", Encoding::ShiftJis},
      {Encoding::Utf8, "EUC-JP", Encoding::Utf8},
      {Encoding::EucJp, "UTF-8", Encoding::EucJp},
  };
  for (const Case& c : cases) {
    // The null codeset gets a printable label, so a failure in that row can be told from the
    // others.
    SCOPED_TRACE(c.codeset == nullptr ? "(none)" : c.codeset);
    EXPECT_EQ(resolveEncoding(c.chosen, c.codeset), c.expected);
  }
}

}  // namespace
}  // namespace mokuji
