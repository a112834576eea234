// The output translation straight into a buffer (translate) against the character-at-a-time
// stream (write) it stands in for: the same bytes for every encoding and use, over every two-byte
// code, over mixed text from every start and over random text cut into random pieces, with writes
// and translations mixed on one stream, never more than the room it asks for, and no byte read
// past the text.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/sjis_stream.hpp"

namespace mokuji {
namespace {

class StringSink final : public ByteSink {
 public:
  void put(const std::uint8_t* bytes, std::size_t count) override {
    text.append(reinterpret_cast<const char*>(bytes), count);
  }
  std::string text;
};

const std::uint8_t* bytesOf(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

// What each use makes of data, written in the terms of write(): a field's LF and BEL become the
// stand-in before the rule sees them; a JSON string escapes what the rule lets through.
std::string expectedPiece(SjisOutputStream& stream, const std::string& piece, DataUse use) {
  std::string given = piece;
  if (use == DataUse::Field) {
    for (char& c : given) {
      if (c == '\n' || c == '\a') c = '?';
    }
  }
  StringSink sink;
  stream.write(bytesOf(given), given.size(), OutputKind::Data, sink);
  if (use != DataUse::JsonString) return sink.text;
  std::string escaped;
  for (const char c : sink.text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      escaped += '\\';
      escaped += c;
    } else if (b < 0x20) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", b);
      escaped += code;
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// Two pages, the second inaccessible: text placed at the end of the first may be read to its end
// and no further.
class GuardedText {
 public:
  GuardedText() {
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* map =
        mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(map, MAP_FAILED);
    base_ = static_cast<std::uint8_t*>(map);
    EXPECT_EQ(mprotect(base_ + page_, page_, PROT_NONE), 0);
  }
  ~GuardedText() { munmap(base_, 2 * page_); }
  GuardedText(const GuardedText&) = delete;
  GuardedText& operator=(const GuardedText&) = delete;

  // The text's copy, ending where the inaccessible page starts.
  const std::uint8_t* place(const std::string& text) {
    std::uint8_t* const at = base_ + page_ - text.size();
    std::memcpy(at, text.data(), text.size());
    return at;
  }

 private:
  std::size_t page_ = 0;
  std::uint8_t* base_ = nullptr;
};

// Translates the piece into a buffer with an inaccessible byte pattern after the room it asks
// for, and checks nothing was written there. With `guard`, the piece is read from the end of its
// first page.
std::string translated(SjisOutputStream& stream, const std::string& piece, DataUse use,
                       GuardedText* guard = nullptr) {
  const std::size_t room = SjisOutputStream::room(piece.size());
  std::vector<std::uint8_t> out(room + 16, 0xEE);
  const std::uint8_t* const text = guard != nullptr ? guard->place(piece) : bytesOf(piece);
  const std::size_t n = stream.translate(text, piece.size(), use, out.data());
  EXPECT_LE(n, room);
  for (std::size_t i = room; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << "past the room";
  return std::string(reinterpret_cast<const char*>(out.data()), n);
}

// The block kernels a test holds the fast stream to in turn.
std::vector<SjisBlocks> kernels() {
  std::vector<SjisBlocks> all{nullptr};
  for (const bool widest : {true, false}) {
    const SjisBlocks kernel = sjisBlocks(widest);
    if (kernel != nullptr && std::find(all.begin(), all.end(), kernel) == all.end()) {
      all.push_back(kernel);
    }
  }
  return all;
}

struct Streams {
  Streams(Encoding encoding, SjisBlocks kernel) {
    std::string error;
    EXPECT_TRUE(fast->setUp(encoding, error)) << error;
    EXPECT_TRUE(slow->setUp(encoding, error)) << error;
    fast->useBlocks(kernel);
  }
  std::unique_ptr<SjisOutputStream> fast = std::make_unique<SjisOutputStream>();
  std::unique_ptr<SjisOutputStream> slow = std::make_unique<SjisOutputStream>();
};

constexpr Encoding kEncodings[] = {Encoding::Utf8, Encoding::ShiftJis, Encoding::EucJp};
constexpr DataUse kUses[] = {DataUse::Data, DataUse::Field, DataUse::JsonString};
// JSON is UTF-8, whose multi-byte characters hold no byte that JSON escapes.
bool usable(Encoding encoding, DataUse use) {
  return use != DataUse::JsonString || encoding == Encoding::Utf8;
}

TEST(SjisTranslate, EveryByteAndCodeAsTheStreamWritesIt) {
  for (const SjisBlocks kernel : kernels()) {
    for (const Encoding encoding : kEncodings) {
      for (const DataUse use : kUses) {
        if (!usable(encoding, use)) continue;
        SCOPED_TRACE(::testing::Message() << "encoding " << static_cast<int>(encoding) << " use "
                                          << static_cast<int>(use));
        Streams s(encoding, kernel);
        std::string all;
        for (unsigned b = 0; b < 256; ++b) {
          all += static_cast<char>(b);
          all += 'x';  // so that a lead byte meets a byte that is no trail
        }
        for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
          if (lead >= 0xA0 && lead <= 0xDF) continue;
          for (unsigned trail = 0; trail <= 0xFF; ++trail) {
            all += static_cast<char>(lead);
            all += static_cast<char>(trail);
            all += ' ';
          }
        }
        ASSERT_EQ(translated(*s.fast, all, use), expectedPiece(*s.slow, all, use));
        // Each code of a trail byte alone among ASCII, a block's worth apart: the block kernel
        // decides on every code by itself.
        std::string alone;
        for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
          if (lead >= 0xA0 && lead <= 0xDF) continue;
          for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            alone += static_cast<char>(lead);
            alone += static_cast<char>(trail);
            alone += std::string(kSjisBlockBytes - 2 - (trail % 3), 'x');
          }
        }
        ASSERT_EQ(translated(*s.fast, alone, use), expectedPiece(*s.slow, alone, use));
      }
    }
  }
}

// Clean text that mixes every length of output a character may have (ASCII, JSON's escaped
// quote, half-width kana, codes of two and three bytes in UTF-8, codes of three in EUC-JP),
// translated from every place in a block and in lengths around the kernel's groups of sixteen
// characters and its blocks, each piece by a fresh translation with its end shown, and read from
// the end of a page that no readable page follows.
TEST(SjisTranslate, MixedTextFromEveryStartInEveryLengthAroundTheGroups) {
  // Mixed widths, and runs of two-byte characters alone (katakana, kanji, Greek: three bytes
  // and two in UTF-8) with a one-byte character now and then, as the block kernels take eight
  // places at a time.
  const std::string units[] = {
      "A\"\xb1\x83\x9f\x8a\xbf,\x81\x98\xed\x40"
      "1\x82\xa0\xdf\x88\x9f\x84\x40z",
      "\x83\x56\x83\x93\x83\x5a\x83\x54\x83\x43\x83\x55\x81\x5b\x8a\xbf\x83\x9f\x83\xa0"
      "\x88\x9f\x82\xa0\xb1\x83\x83\x8e\x9a,\x83\x7c\x84\x40\x81\x40\x83\x56"};
  constexpr std::size_t kLengths[] = {1,  7,  8,  9,  15, 16, 17, 24, 25,  31,  32,  33, 40,
                                      47, 48, 49, 56, 63, 64, 65, 66, 127, 128, 129, 200};
  for (const std::string& unit : units) {
    std::string text;
    while (text.size() < 3 * kSjisBlockBytes + 200) text += unit;
    for (const SjisBlocks kernel : kernels()) {
      for (const Encoding encoding : kEncodings) {
        for (const DataUse use : kUses) {
          if (!usable(encoding, use)) continue;
          Streams s(encoding, kernel);
          GuardedText guard;
          for (std::size_t start = 0; start <= kSjisBlockBytes; ++start) {
            for (const std::size_t length : kLengths) {
              const std::string piece = text.substr(start, length);
              StringSink endFast;
              StringSink endSlow;
              const std::string fast = translated(*s.fast, piece, use, &guard);
              s.fast->endCharacter(endFast);
              const std::string slow = expectedPiece(*s.slow, piece, use);
              s.slow->endCharacter(endSlow);
              ASSERT_EQ(fast + endFast.text, slow + endSlow.text)
                  << "encoding " << static_cast<int>(encoding) << " use " << static_cast<int>(use)
                  << " start " << start << " length " << length;
            }
          }
        }
      }
    }
  }
}

// Random Shift-JIS-like text (kanji, kana, ASCII, and now and then a control byte, a stray lead
// byte, a code that is no character, a copy) cut into random pieces, short and long enough for
// the block kernel; each piece goes to the fast stream either by translate or by write, and a
// lead byte left waiting at a piece's end meets its trail in the next, whichever way that comes.
TEST(SjisTranslate, RandomPiecesMixedWithWritesGiveTheSameBytes) {
  std::mt19937 random(25);
  const std::uint8_t leads[] = {0x82, 0x83, 0x88, 0x8c, 0x93, 0x9f, 0xe0, 0xea, 0xed, 0xfa};
  const std::uint8_t oddLeads[] = {0x80, 0x81, 0x85, 0x87, 0xeb, 0xf0, 0xfc, 0xfd, 0xff};
  for (const SjisBlocks kernel : kernels()) {
    for (const Encoding encoding : kEncodings) {
      for (const DataUse use : kUses) {
        if (!usable(encoding, use)) continue;
        Streams s(encoding, kernel);
        for (int round = 0; round < 300; ++round) {
          std::string text;
          const std::size_t length = random() % (round % 2 == 0 ? 300 : 3000);
          // Rounds of clean text, where whole blocks go through the kernel, and rounds with more
          // of what it leaves to the characters.
          const unsigned dirt = round % 3 == 0 ? 0 : (round % 3 == 1 ? 2 : 60);
          while (text.size() < length) {
            const unsigned kind = random() % 1000;
            if (kind < dirt) {
              switch (random() % 5) {
                case 0:
                  text += static_cast<char>(random() % 0x20);
                  break;
                case 1:
                  text += static_cast<char>(oddLeads[random() % sizeof oddLeads]);
                  text += static_cast<char>(random() % 0x100);
                  break;
                case 2:
                  text += '\xa0';
                  break;
                case 3:
                  text += static_cast<char>(leads[random() % sizeof leads]);
                  text += static_cast<char>(random() % 0x40);  // no trail byte
                  break;
                default:
                  text += '\x7f';
                  break;
              }
            } else if (kind < 450) {
              text += static_cast<char>(leads[random() % sizeof leads]);
              text += static_cast<char>(0x40 + random() % 0x3F);
            } else if (kind < 600) {
              text += static_cast<char>(leads[random() % sizeof leads]);
              text += static_cast<char>(0x80 + random() % 0x7D);
            } else if (kind < 750) {
              text += static_cast<char>(0xA1 + random() % 0x3F);
            } else {
              text += static_cast<char>(0x20 + random() % 0x5F);
            }
          }
          std::string fast;
          std::string slow;
          std::size_t at = 0;
          while (at < text.size()) {
            const std::size_t most = random() % 2 == 0 ? 40 : 1000;
            const std::size_t piece = std::min<std::size_t>(1 + random() % most, text.size() - at);
            const std::string part = text.substr(at, piece);
            slow += expectedPiece(*s.slow, part, use);
            if (random() % 4 == 0 && use == DataUse::Data) {
              StringSink sink;
              s.fast->write(bytesOf(part), part.size(), OutputKind::Data, sink);
              fast += sink.text;
            } else {
              fast += translated(*s.fast, part, use);
            }
            at += piece;
          }
          StringSink endFast;
          StringSink endSlow;
          s.fast->endCharacter(endFast);
          s.slow->endCharacter(endSlow);
          ASSERT_EQ(fast + endFast.text, slow + endSlow.text)
              << "round " << round << ": " << ::testing::PrintToString(text);
        }
      }
    }
  }
}

}  // namespace
}  // namespace mokuji
