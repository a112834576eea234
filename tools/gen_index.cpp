// mokuji-gen-index: writes synthetic article index files for the samples, the tests and the
// benchmarks.
//
// Every title, subtitle, author and summary is made up here from the word lists below; no record
// comes from a real periodical. The output is Shift-JIS text, one article record per line ending in
// CR LF, its fields separated by commas (year, issue, main title, subtitle, kind of article, first
// page, number of pages, author, and a summary for ZV, DG and OM). Each occurrence of a word takes
// one of its written forms (full-width katakana with ー or －, half-width katakana with the voiced
// marks as separate bytes, hiragana; Latin letters full-width or ASCII in either case; digits in
// either width), so a folded search finds more records than an exact one.
//
// The bytes depend only on the options: the random numbers come from our own splitmix64 and every
// choice is made from them by integer arithmetic, never by the library's distributions, whose
// output differs between library versions. The word lists are written as UTF-8 and converted to
// Shift-JIS once at start-up with iconv's CP932 table (which keeps 0x5C a backslash).
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/sjis.hpp"

namespace {

// Printed whole to standard output by --help. The defaults it quotes, 300 records and seed 1, are
// the initial values in Options and have to be changed together with them.
constexpr const char* kUsage =
    R"(Usage: mokuji-gen-index --periodical=CODE [OPTIONS]

Writes a synthetic article index to standard output: Shift-JIS, one record per line ending in
CR LF, fields separated by commas (year, issue, main title, subtitle, kind of article, first page,
number of pages, author, and for ZV, DG and OM a summary). The text is invented from built-in word
lists, each word written in varying forms (full-width and half-width katakana, hiragana, the signs
ー ｰ －, Latin letters in both widths and cases, digits in both widths).

Options:
  --periodical=CODE     ZV, MK, PW, DG or OM (required); ZV, DG and OM records have 9 fields,
                        MK and PW records 8
  --records=N           write N records (default 300)
  --bytes=SIZE          write as many whole records as fit in SIZE bytes; SIZE may end in K, M
                        or G (powers of 1024), e.g. --bytes=200M
  --seed=S              seed of the text, an unsigned 64-bit number (default 1); the same
                        options and seed always give the same bytes
  --kana-heavy          titles and summaries mostly in kana, with few kanji
  --plant-hex=HEX:COUNT put the Shift-JIS bytes written as HEX (e.g. 835B8393837D8343) into the
                        main title of exactly COUNT records spread evenly over the file; no other
                        record contains those bytes; may be given several times
  --output=FILE         write to FILE instead of standard output
  --help                show this text and exit

Common words (in a tenth to a third of the records): コンピュータ, データ, プログラム,
システム, CPU. Rare words (in about one record of ten thousand, or fewer): データフロー,
コンボリューション, ヴォコーダ, トランスピュータ, FFT.

Exit status: 0 on success; 1 when the output cannot be written or a planted text cannot be placed
as asked; 2 for a usage error.
)";

// ---------------------------------------------------------------------------------------------
// Random numbers

// splitmix64: small, fast and the same on every platform.
class Rng {
 public:
  // Any seed works, zero included, because next() adds its constant before it mixes.
  explicit Rng(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    // The state is a plain counter with an odd step, so it runs through all 2^64 values before
    // repeating; the shifts and multiplications below only scramble the value handed out and are
    // not fed back.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  // In [0, n): the top 32 bits scaled by n, which is exact enough for n far below 2^32.
  std::uint32_t below(std::uint32_t n) {
    // The product of two 32-bit values fits in 64 bits, so nothing overflows. With top bits
    // 0x80000000 and n = 100 the result is 50. For n = 0 it returns 0 but still uses up one random
    // number.
    return static_cast<std::uint32_t>(((next() >> 32) * n) >> 32);
  }
  // Both ends are included and lo must not exceed hi: between(3, 24) is 3 + below(22), which gives
  // 3 to 24.
  std::uint32_t between(std::uint32_t lo, std::uint32_t hi) { return lo + below(hi - lo + 1); }
  // Draws one number even for 0 (never true) and 100 (true every time), so the percentage itself
  // does not shift the numbers that later choices see.
  bool percent(std::uint32_t p) { return below(100) < p; }

 private:
  std::uint64_t state_;
};

// ---------------------------------------------------------------------------------------------
// Written forms, applied to code points before the conversion to Shift-JIS

std::u32string decodeUtf8(std::string_view s) {
  // Meant for the well-formed literals in this source: malformed sequences are not detected.
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte alone decides the length. E3 82 A1 has two further bytes: E3 leaves 3, then 3
    // << 6 | 0x02 is 0xC2, then 0xC2 << 6 | 0x21 is 0x30A1, the letter ァ.
    int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    // The second condition stops at the end of the text, so a character cut short there is decoded
    // from the bytes it has instead of reading past the view.
    for (int k = 1; k <= extra && i + k < s.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    out.push_back(c);
    i += 1 + extra;
  }
  return out;
}

// The inverse of decodeUtf8, needed because the written forms are built on code points while iconv
// is opened for UTF-8 input. The branches choose one to four bytes by the size of the code point.
std::string encodeUtf8(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

constexpr char32_t kFirstKatakana = U'ァ';  // U+30A1
constexpr char32_t kLastKatakana = U'ヶ';   // U+30F6
// U+30FC, which lies beyond kLastKatakana, so range tests on the two limits above miss it and each
// user has to check for it separately.
constexpr char32_t kLongVowel = U'ー';
constexpr char32_t kFullWidthMinus = U'－';

// The JIS X 0201 forms of the katakana U+30A1..U+30F6 in code order, voiced syllables as base and
// mark; "" where there is none (ヮ ヰ ヱ ヵ ヶ, which the word lists avoid).
constexpr const char* kHalfWidthKana[] = {
    "ｧ",  "ｱ",  "ｨ",  "ｲ",  "ｩ",  "ｳ",  "ｪ",  "ｴ", "ｫ",  "ｵ",  "ｶ",  "ｶﾞ", "ｷ",  "ｷﾞ", "ｸ",
    "ｸﾞ", "ｹ",  "ｹﾞ", "ｺ",  "ｺﾞ", "ｻ",  "ｻﾞ", "ｼ", "ｼﾞ", "ｽ",  "ｽﾞ", "ｾ",  "ｾﾞ", "ｿ",  "ｿﾞ",
    "ﾀ",  "ﾀﾞ", "ﾁ",  "ﾁﾞ", "ｯ",  "ﾂ",  "ﾂﾞ", "ﾃ", "ﾃﾞ", "ﾄ",  "ﾄﾞ", "ﾅ",  "ﾆ",  "ﾇ",  "ﾈ",
    "ﾉ",  "ﾊ",  "ﾊﾞ", "ﾊﾟ", "ﾋ",  "ﾋﾞ", "ﾋﾟ", "ﾌ", "ﾌﾞ", "ﾌﾟ", "ﾍ",  "ﾍﾞ", "ﾍﾟ", "ﾎ",  "ﾎﾞ",
    "ﾎﾟ", "ﾏ",  "ﾐ",  "ﾑ",  "ﾒ",  "ﾓ",  "ｬ",  "ﾔ", "ｭ",  "ﾕ",  "ｮ",  "ﾖ",  "ﾗ",  "ﾘ",  "ﾙ",
    "ﾚ",  "ﾛ",  "",   "ﾜ",  "",   "",   "ｦ",  "ﾝ", "ｳﾞ", "",   "",
};
// Keeps c - kFirstKatakana a valid index for the whole range: 0x30F6 - 0x30A1 + 1 is 86 entries.
// It checks the number of entries, not their order.
static_assert(std::size(kHalfWidthKana) == kLastKatakana - kFirstKatakana + 1);

// True for full-width katakana only; hiragana and half-width kana in a list entry do not count, so
// compileList makes no kana variants from them.
bool isKatakana(char32_t c) {
  return (c >= kFirstKatakana && c <= kLastKatakana) || c == kLongVowel;
}
bool isAsciiLetter(char32_t c) { return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'); }
// Digits belong here because the full-width Latin forms change them too, although they have no
// case.
bool isAsciiAlnum(char32_t c) { return isAsciiLetter(c) || (c >= U'0' && c <= U'9'); }
// Covers the block U+4E00 to U+9FFF. The repeat mark 々 is outside it, so a word needs at least one
// real kanji to count as having any.
bool isKanji(char32_t c) { return c >= 0x4E00 && c <= 0x9FFF; }

// kKatakanaMinus is ordinary katakana with each ー replaced by －; it differs from kKatakana only in
// words that contain ー.
enum class KanaForm { kKatakana, kKatakanaMinus, kHalfWidth, kHiragana };
// The three kFull forms are the same case rules followed by a move to full-width characters.
enum class LatinForm { kUpper, kLower, kCapital, kFullUpper, kFullLower, kFullCapital };

// One row of a form table. The weight of a complete written form is the product of its kana weight
// and its Latin weight.
template <typename Form>
struct Weighted {
  Form form;
  unsigned weight;
};

// The order of the rows matters as well as the weights: compileList adds forms in this order, so
// swapping rows changes which form a given random number selects, and with it the output of a
// seed.
constexpr Weighted<KanaForm> kKanaForms[] = {
    {KanaForm::kKatakana, 55},
    {KanaForm::kHalfWidth, 20},
    {KanaForm::kHiragana, 13},
    {KanaForm::kKatakanaMinus, 12},
};
constexpr Weighted<LatinForm> kLatinForms[] = {
    {LatinForm::kUpper, 40},   {LatinForm::kFullUpper, 25},  {LatinForm::kLower, 12},
    {LatinForm::kCapital, 10}, {LatinForm::kFullCapital, 8}, {LatinForm::kFullLower, 5},
};

// Works one code point at a time and passes on everything that the chosen form does not cover, so
// mixed words such as ハンダ付け keep their kanji.
std::u32string applyKanaForm(std::u32string_view text, KanaForm form) {
  std::u32string out;
  for (char32_t c : text) {
    switch (form) {
      case KanaForm::kKatakana:
        out.push_back(c);
        break;
      case KanaForm::kKatakanaMinus:
        // Only the long-vowel sign changes here: データ becomes デ－タ.
        out.push_back(c == kLongVowel ? kFullWidthMinus : c);
        break;
      case KanaForm::kHiragana:
        // ヴ and the long-vowel sign stay: Shift-JIS has no hiragana for them.
        out.push_back(c >= kFirstKatakana && c <= U'ン' ? c - 0x60 : c);
        break;
      case KanaForm::kHalfWidth:
        if (c == kLongVowel) {
          out.push_back(U'ｰ');
        } else if (c == U'・') {
          out.push_back(U'･');
        } else if (c >= kFirstKatakana && c <= kLastKatakana &&
                   *kHalfWidthKana[c - kFirstKatakana]) {
          // One letter may become two code points: ガ turns into ｶ followed by ﾞ. An empty table
          // entry fails the test above, and the letter then stays full-width.
          out += decodeUtf8(kHalfWidthKana[c - kFirstKatakana]);
        } else {
          out.push_back(c);
        }
        break;
    }
  }
  return out;
}

// Latin words are written in capitals in the lists; the case forms work on each run of letters.
std::u32string applyLatinForm(std::u32string_view text, LatinForm form) {
  // Width and case are settled separately: these three flags reduce the six forms to one width
  // choice and one case rule, so the loop needs no switch over the form.
  const bool full = form == LatinForm::kFullUpper || form == LatinForm::kFullLower ||
                    form == LatinForm::kFullCapital;
  const bool lower = form == LatinForm::kLower || form == LatinForm::kFullLower;
  const bool capital = form == LatinForm::kCapital || form == LatinForm::kFullCapital;
  std::u32string out;
  // Tells the capital forms whether the previous character was a letter. Anything else resets it,
  // so CD-ROM becomes Cd-Rom and not Cd-rom.
  bool inWord = false;
  for (char32_t c : text) {
    if (isAsciiLetter(c)) {
      const bool small = lower || (capital && inWord);
      // In ASCII the two cases of a letter differ only in bit 0x20. Setting or clearing it gives
      // the wanted case whatever the case in the list.
      c = small ? (c | 0x20) : (c & ~char32_t{0x20});
      inWord = true;
    } else {
      inWord = false;
    }
    // Moves the printable ASCII characters to their full-width forms: A, 0x41, becomes U+FF21.
    // Digits and the hyphen move too, so CD-ROM gets a full-width －. The space is left out because
    // 0x20 + 0xFEE0 is U+FF00, which is no character.
    if (full && c > 0x20 && c < 0x7F) c += 0xFEE0;
    out.push_back(c);
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Shift-JIS

class ShiftJisEncoder {
 public:
  // iconv_open takes the target encoding first and the source second. A failure is only recorded
  // in cd_, so callers check ready() before converting.
  ShiftJisEncoder() : cd_(iconv_open("CP932", "UTF-8")) {}
  ~ShiftJisEncoder() {
    if (ready()) iconv_close(cd_);
  }
  // Copying is forbidden because two objects would then close the same descriptor.
  ShiftJisEncoder(const ShiftJisEncoder&) = delete;
  ShiftJisEncoder& operator=(const ShiftJisEncoder&) = delete;

  bool ready() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // False when the text has a character that CP932 cannot hold.
  bool convert(std::string_view utf8, std::string& out) {
    // iconv wants a pointer to non-const input, hence the local copy.
    std::string in(utf8);
    // No character takes more bytes in CP932 than in UTF-8, so this room is ample and the call
    // below cannot run out of space.
    out.assign(in.size() * 2 + 4, '\0');
    char* from = in.data();
    std::size_t fromLeft = in.size();
    char* to = out.data();
    std::size_t toLeft = out.size();
    // Resets the descriptor to its initial state, so that an earlier conversion that stopped part
    // way has no effect on this one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    // On failure out still has its full padded length and must not be used.
    if (iconv(cd_, &from, &fromLeft, &to, &toLeft) == static_cast<std::size_t>(-1)) return false;
    // iconv lowers toLeft as it writes, so the difference is the number of bytes produced and the
    // zero padding is cut off.
    out.resize(out.size() - toLeft);
    return true;
  }

 private:
  iconv_t cd_;
};

// ---------------------------------------------------------------------------------------------
// Word lists (UTF-8). A weight is relative within its list; the themes mark the periodicals whose
// records use the word four times as often.

enum Theme : unsigned { kZV = 1, kMK = 2, kPW = 4, kDG = 8, kOM = 16 };

// One word as it stands in the source, before its written forms are made. Latin letters and
// katakana are given in their basic full form, since compileList derives the others from it.
struct WordEntry {
  const char* text;
  // Becomes that many slots in the list's WeightedPick, so the memory for a list grows with the
  // sum of its weights, and a weight of 0 would make the word unpickable.
  unsigned weight;
  // Theme bits, which may be combined with |. Zero means that no periodical favours the word.
  unsigned themes = 0;
};

// Nouns of titles, subtitles and summaries. The first few are common, so that a search for them
// fills the hit table in a large file; those of weight 1 to 3 are rare.
constexpr WordEntry kNouns[] = {
    // common
    {"コンピュータ", 9000},
    {"データ", 6000},
    {"プログラム", 6000},
    {"システム", 4000},
    {"CPU", 3500},
    {"ゲーム", 3000, kMK},
    {"ソフトウェア", 2500},
    // ordinary, katakana
    {"パソコン", 1200},
    {"メモリ", 900},
    {"ディスク", 700},
    {"ハードディスク", 400},
    {"フロッピーディスク", 300},
    {"プリンタ", 600},
    {"キーボード", 500},
    {"ディスプレイ", 600},
    {"マウス", 400},
    {"ネットワーク", 700, kPW},
    {"モデム", 400, kPW},
    {"インターフェース", 500, kDG},
    {"グラフィック", 700, kMK},
    {"サウンド", 600, kZV},
    {"シンセサイザー", 400, kZV},
    {"ミュージック", 400, kZV},
    {"アセンブラ", 400},
    {"コンパイラ", 400},
    {"インタプリタ", 300},
    {"エディタ", 400},
    {"データベース", 500, kOM},
    {"スプレッドシート", 300, kOM},
    {"ワープロ", 500, kOM},
    {"シミュレーション", 400},
    {"アルゴリズム", 500},
    {"ツール", 500},
    {"ライブラリ", 400},
    {"マシン語", 500},
    {"デバッグ", 400},
    {"テクニック", 600},
    {"アプリケーション", 400},
    {"スプライト", 300, kMK},
    {"ドライバ", 300},
    {"ベンチマーク", 300},
    {"クロック", 300},
    {"ビット", 500},
    {"バイト", 400},
    {"ポート", 300, kDG},
    {"センサー", 300, kDG},
    {"ロボット", 400, kDG},
    {"モーター", 300, kDG},
    {"レーザー", 200},
    {"キャラクター", 400, kMK},
    {"アドベンチャー", 300, kMK},
    {"シューティング", 300, kMK},
    {"パズル", 300, kMK},
    {"ビジネス", 400, kOM},
    {"マニュアル", 300},
    {"ユーザー", 500},
    {"ハードウェア", 600},
    {"オペレーティングシステム", 200},
    {"ウインドウ", 400},
    {"メニュー", 400},
    {"ファイル", 600},
    {"フォント", 300},
    {"カラー", 300},
    {"イメージ", 300},
    {"スキャナ", 200},
    {"タブレット", 200},
    {"ジョイスティック", 200, kMK},
    {"バージョンアップ", 300},
    {"トラブル", 300},
    {"セキュリティ", 200, kPW},
    {"パスワード", 200, kPW},
    {"ホスト", 200, kPW},
    {"ターミナル", 300, kPW},
    {"パケット", 200, kPW},
    {"ボード", 300, kDG},
    {"チップ", 300, kDG},
    {"オシロスコープ", 150, kDG},
    {"テスター", 150, kDG},
    {"ハンダ付け", 200, kDG},
    {"ドラム", 200, kZV},
    {"ギター", 200, kZV},
    {"シーケンサー", 300, kZV},
    {"サンプリング", 250, kZV},
    {"ミキサー", 150, kZV},
    {"スピーカー", 200, kZV},
    // ordinary, Latin
    {"RAM", 500},
    {"ROM", 400},
    {"BASIC", 800},
    {"MIDI", 400, kZV},
    {"LAN", 300, kPW},
    {"FM", 250, kZV},
    {"PCM", 200, kZV},
    {"RGB", 200, kMK},
    {"GUI", 200},
    {"BIOS", 200},
    {"OS", 500},
    {"DOS", 400},
    {"CD-ROM", 300},
    {"LSI", 250, kDG},
    {"LED", 250, kDG},
    {"C言語", 400},
    {"PASCAL", 150},
    {"LISP", 150},
    {"FORTH", 100},
    {"COBOL", 100, kOM},
    {"FORTRAN", 100},
    {"PROLOG", 80},
    // ordinary, kanji
    {"通信", 600, kPW},
    {"画像", 500},
    {"音楽", 500, kZV},
    {"表計算", 300, kOM},
    {"日本語", 400},
    {"漢字", 300},
    {"辞書", 200},
    {"計算", 300},
    {"制御", 300, kDG},
    {"回路", 400, kDG},
    {"電子工作", 300, kDG},
    {"周辺機器", 400},
    {"自作", 300},
    {"改造", 300},
    {"高速化", 300},
    {"互換機", 200},
    {"規格", 200},
    {"入出力", 300},
    {"記憶装置", 150},
    {"演算", 200},
    {"数値計算", 150},
    {"人工知能", 200},
    {"教育", 200},
    {"経理", 150, kOM},
    {"家計簿", 150, kOM},
    {"在庫管理", 100, kOM},
    {"電子掲示板", 200, kPW},
    {"音源", 300, kZV},
    {"作曲", 200, kZV},
    {"将棋", 150, kMK},
    {"囲碁", 100, kMK},
    {"麻雀", 150, kMK},
    {"迷路", 100, kMK},
    // rare
    {"データフロー", 2},
    {"コンボリューション", 2},
    {"ヴォコーダ", 1},
    {"シストリックアレイ", 1},
    {"トランスピュータ", 2},
    {"ニューロチップ", 2},
    {"FFT", 2},
    {"フラクタル", 3},
    {"ベジェ曲線", 2},
    {"ウェーブレット", 1},
    {"パーセプトロン", 1},
    {"量子化誤差", 1},
    {"ジャギー", 2},
};

// Joins between two noun phrases.
constexpr WordEntry kParticles[] = {
    {"の", 40}, {"と", 15}, {"で", 10}, {"による", 8}, {"から", 6}, {"への", 6}, {"における", 5},
};

// Counted things after a number ("16ビット").
constexpr WordEntry kCounters[] = {
    {"ビット", 30}, {"色", 10}, {"インチ", 8}, {"KB", 10},        {"倍", 6},
    {"ドット", 8},  {"MHz", 8}, {"音", 6},     {"チャンネル", 6},
};
// Picked evenly, without weights, and placed before a counter in about eight of a hundred noun
// phrases.
constexpr unsigned kNumbers[] = {2, 3, 4, 8, 10, 12, 16, 24, 32, 64, 100, 128, 256, 512, 640};

// The title and summary pieces come in two sets: ordinary, and mostly kana for --kana-heavy.
constexpr WordEntry kTitleEndings[] = {
    {"入門", 10},        {"講座", 6},     {"の基礎", 6},     {"の応用", 5},   {"を作る", 6},
    {"を使いこなす", 4}, {"徹底解説", 4}, {"活用法", 5},     {"のすすめ", 4}, {"最前線", 3},
    {"事情", 3},         {"の世界", 5},   {"を考える", 4},   {"製作記", 3},   {"比較テスト", 3},
    {"大研究", 3},       {"のしくみ", 4}, {"テクニック", 4}, {"ガイド", 4},   {"実践", 2},
};
// Takes the place of kTitleEndings as a whole under --kana-heavy. Entries in hiragana, such as
// のしくみ, keep a single written form, while ガイド still gets its katakana, half-width and hiragana
// forms.
constexpr WordEntry kKanaTitleEndings[] = {
    {"のしくみ", 8},     {"をつくろう", 8}, {"をつかいこなす", 5}, {"のすすめ", 5},
    {"をためす", 5},     {"であそぼう", 5}, {"のはなし", 5},       {"について", 6},
    {"をたのしむ", 4},   {"のひみつ", 4},   {"ってなに", 3},       {"はこわくない", 3},
    {"をはじめよう", 4}, {"ガイド", 3},     {"テクニック", 3},     {"にっき", 2},
};
constexpr WordEntry kTitlePrefixes[] = {
    {"新", 4},       {"最新", 4}, {"はじめての", 6}, {"実践", 3}, {"図解", 3},
    {"やさしい", 5}, {"速報", 2}, {"続・", 2},       {"本格", 2},
};
constexpr WordEntry kKanaTitlePrefixes[] = {
    {"はじめての", 8},       {"やさしい", 6}, {"たのしい", 5}, {"よくわかる", 5}, {"すぐできる", 4},
    {"いまさらきけない", 3}, {"みんなの", 4}, {"ぼくらの", 3}, {"おもしろ", 3},
};
constexpr WordEntry kVerbs[] = {
    {"を解説する", 8},   {"を紹介する", 8},     {"を検証した", 4}, {"を試作した", 3},
    {"を比較した", 4},   {"を考察する", 3},     {"をまとめた", 3}, {"を報告する", 3},
    {"を取り上げる", 3}, {"の実験を行った", 2},
};
constexpr WordEntry kKanaVerbs[] = {
    {"をかいせつする", 6}, {"をしょうかいします", 6}, {"をためしてみた", 5},
    {"をくらべてみた", 4}, {"をまとめてみました", 4}, {"をつくってみよう", 4},
    {"をかんがえる", 3},   {"をとりあげる", 3},       {"であそんでみた", 3},
    {"をしらべてみた", 3},
};
constexpr WordEntry kOpeners[] = {
    {"初心者にもわかるように", 3},
    {"具体例を挙げて", 3},
    {"実際に", 4},
    {"詳しく", 3},
    {"基礎から", 4},
    {"図を多用して", 2},
    {"最新の", 3},
    {"今月は", 3},
};
constexpr WordEntry kKanaOpeners[] = {
    {"わかりやすく", 4}, {"くわしく", 4},   {"ていねいに", 3}, {"いろいろな", 3},
    {"あたらしい", 3},   {"かんたんな", 3}, {"たのしく", 3},   {"こんかいは", 4},
};
constexpr WordEntry kSubtitleLinks[] = {
    {"とその周辺", 3}, {"を中心に", 4}, {"の実際", 3}, {"のために", 3}, {"を使って", 4},
};
constexpr WordEntry kKanaSubtitleLinks[] = {
    {"とそのまわり", 3}, {"をちゅうしんに", 4}, {"のために", 3},
    {"をつかって", 4},   {"といっしょに", 3},
};

constexpr WordEntry kKinds[] = {
    {"特集", 12},          {"連載", 14},        {"レビュー", 8},
    {"ニュース", 6},       {"インタビュー", 3}, {"講座", 6},
    {"投稿プログラム", 5}, {"コラム", 5},       {"新製品紹介", 5},
    {"読者のページ", 3},   {"座談会", 2},       {"付録", 2},
    {"ルポ", 2},           {"解説", 5},         {"ショートプログラム", 3},
};

constexpr WordEntry kFamilyNames[] = {
    {"佐藤", 5}, {"鈴木", 5}, {"高橋", 4}, {"田中", 4}, {"渡辺", 4}, {"伊藤", 4},   {"山本", 4},
    {"中村", 4}, {"小林", 4}, {"加藤", 3}, {"吉田", 3}, {"山田", 3}, {"佐々木", 3}, {"山口", 3},
    {"松本", 3}, {"井上", 3}, {"木村", 3}, {"林", 3},   {"清水", 3}, {"森", 2},     {"池田", 2},
    {"橋本", 2}, {"石川", 2}, {"前田", 2}, {"藤田", 2}, {"岡田", 2}, {"後藤", 2},   {"長谷川", 2},
    {"村上", 2}, {"近藤", 2}, {"石井", 2}, {"坂本", 2}, {"遠藤", 2}, {"青木", 2},   {"藤井", 2},
};
constexpr WordEntry kGivenNames[] = {
    {"太郎", 3}, {"一郎", 3}, {"健", 3},   {"誠", 3},     {"博", 3},     {"隆", 3},   {"修", 3},
    {"浩二", 2}, {"直樹", 2}, {"健一", 2}, {"聡", 2},     {"剛", 2},     {"淳", 2},   {"裕子", 2},
    {"恵子", 2}, {"由美", 2}, {"真理", 2}, {"直美", 2},   {"明美", 2},   {"智子", 2}, {"洋子", 2},
    {"和也", 2}, {"拓也", 2}, {"大輔", 2}, {"みどり", 1}, {"ひろし", 1},
};
constexpr WordEntry kStaff[] = {{"編集部", 5}, {"本誌編集部", 3}, {"取材班", 2}};

// Single characters the composer puts between pieces.
constexpr const char* kPieces[] = {"　", "～", "・", "／", "。", "第", "回", "月号", "０"};
// Indexes kPieces and Lexicon::pieces, so the names must stay in the order of the strings above;
// nothing checks this when the code is built.
enum Piece {
  kIdeographicSpace,
  kWave,
  kMiddleDot,
  kSlash,
  kFullStop,
  kDai,
  kKai,
  kMonthIssue,
  kFullWidthZero
};

// ---------------------------------------------------------------------------------------------
// Compiled lists: every written form of every word, in Shift-JIS, picked by cumulative weights.

// One table slot per unit of weight, so that a pick costs one random number and one load.
class WeightedPick {
 public:
  // Choices are numbered from 0 in the order they are added, so the caller must add weights in the
  // same order as the items they belong to.
  void add(unsigned weight) {
    // Adding weights 2 and 3 gives the slots 0 0 1 1 1, so choice 1 comes up three times in five.
    // A slot has 16 bits, which limits one object to 65536 choices.
    slots_.insert(slots_.end(), weight, static_cast<std::uint16_t>(choices_++));
  }
  // Needs at least one slot, that is, an earlier add() with a weight above 0.
  std::size_t pick(Rng& rng) const {
    return slots_[rng.below(static_cast<std::uint32_t>(slots_.size()))];
  }

 private:
  std::vector<std::uint16_t> slots_;
  unsigned choices_ = 0;
};

// One word with its distinct Shift-JIS spellings. Entry i of forms belongs to choice i of
// formPick.
struct Word {
  std::vector<std::string> forms;
  WeightedPick formPick;
};

class WordList {
 public:
  // Chooses the word first and its spelling second, so the number of spellings does not change how
  // often the word appears. The reference points into the list and is good as long as the list is
  // not changed.
  const std::string& pick(Rng& rng) const {
    const Word& w = words_[wordPick_.pick(rng)];
    // A word with one spelling costs one random number and any other word two. Removing this
    // shortcut would shift all later choices and change the output.
    return w.forms.size() == 1 ? w.forms[0] : w.forms[w.formPick.pick(rng)];
  }
  // Keeps words_ and wordPick_ in step: the new word's index is the choice number that wordPick_
  // gives to this weight.
  void add(Word word, unsigned weight) {
    words_.push_back(std::move(word));
    wordPick_.add(weight);
  }

 private:
  std::vector<Word> words_;
  WeightedPick wordPick_;
};

// The defaults leave every weight as written in the list.
struct ListOptions {
  unsigned theme = 0;
  bool kanaHeavy = false;
};

// Fails (with a message) when a word has a character that Shift-JIS cannot hold.
bool compileList(std::span<const WordEntry> entries, ListOptions options, ShiftJisEncoder& encoder,
                 WordList& list) {
  // For each entry this finds out which kinds of character it has, builds the forms that can
  // differ, merges equal ones and then adds the word with its adjusted weight.
  for (const WordEntry& entry : entries) {
    const std::u32string text = decodeUtf8(entry.text);
    const bool hasKana = std::any_of(text.begin(), text.end(), isKatakana);
    const bool hasLatin = std::any_of(text.begin(), text.end(), isAsciiAlnum);
    const bool hasLongVowel = text.find(kLongVowel) != std::u32string::npos;
    const bool hasKanji = std::any_of(text.begin(), text.end(), isKanji);

    std::vector<std::pair<std::string, unsigned>> forms;
    for (const auto& kana : kKanaForms) {
      // Without katakana the four kana forms would all be the same, so one pass is enough.
      if (!hasKana && kana.form != KanaForm::kKatakana) continue;
      // Skipping this form shares its weight among the rest in proportion. プログラム has weights 55,
      // 20 and 13, so plain katakana takes 55 of 88, or 62.5 percent; merged below instead, it
      // would take 67 of 100.
      if (!hasLongVowel && kana.form == KanaForm::kKatakanaMinus) continue;
      for (const auto& latin : kLatinForms) {
        // With one Latin form left, its factor of 40 applies to every form of the word alike and
        // does not change their shares.
        if (!hasLatin && latin.form != LatinForm::kUpper) continue;
        const std::u32string formed = applyLatinForm(applyKanaForm(text, kana.form), latin.form);
        std::string bytes;
        // A conversion failure ends the whole run, since this function's false return goes up
        // through buildLexicon to generate, which returns 1.
        if (!encoder.convert(encodeUtf8(formed), bytes)) {
          std::fprintf(stderr, "mokuji-gen-index: no Shift-JIS form for the word %s\n", entry.text);
          return false;
        }
        // Forms that come out alike (digits have no case) are one form with their weights summed.
        const auto same = std::find_if(forms.begin(), forms.end(),
                                       [&](const auto& f) { return f.first == bytes; });
        // A single letter also gives equal forms: for C言語 the upper and capital forms are both C,
        // so their weights 40 and 10 add up to 50, and the two full-width ones to 33, each times
        // the kana weight.
        if (same == forms.end()) {
          forms.emplace_back(std::move(bytes), kana.weight * latin.weight);
        } else {
          same->second += kana.weight * latin.weight;
        }
      }
    }
    Word word;
    // Strings and weights are moved over in the same order, which is what ties formPick's choices
    // to forms.
    for (auto& [bytes, weight] : forms) {
      word.forms.push_back(std::move(bytes));
      word.formPick.add(weight);
    }
    unsigned weight = entry.weight;
    // The bit test is also false for a theme of 0. For MK the weight of ゲーム rises from 3000 to
    // 12000.
    if (entry.themes & options.theme) weight *= 4;
    // Applied after the theme factor: 通信 falls from 600 to 75, but for PW from 2400 to 300. The
    // lower limit of 1 keeps rare words in the list, as 1 / 8 would otherwise be 0 and leave the
    // word without a slot.
    if (options.kanaHeavy && hasKanji) weight = std::max(1u, weight / 8);
    list.add(std::move(word), weight);
  }
  return true;
}

// Everything the Composer writes apart from ASCII digits, commas and spaces comes from here,
// already in Shift-JIS, so no conversion is needed while records are made.
struct Lexicon {
  WordList nouns, particles, counters, endings, prefixes, verbs, openers, subtitleLinks, kinds;
  WordList familyNames, givenNames, staff;
  std::string pieces[std::size(kPieces)];
  std::string fullWidthDigits[10];
};

bool buildLexicon(unsigned theme, bool kanaHeavy, Lexicon& lex) {
  // Lives only during this function; the lexicon keeps finished byte strings and does not need the
  // descriptor afterwards.
  ShiftJisEncoder encoder;
  if (!encoder.ready()) {
    std::fprintf(stderr, "mokuji-gen-index: iconv has no CP932 conversion\n");
    return false;
  }
  using Entries = std::span<const WordEntry>;
  // Used for the nouns alone. The other lists take plain, because their kana-heavy variant is a
  // separate list and their entries carry no themes.
  const ListOptions options{theme, kanaHeavy};
  const ListOptions plain{0, false};
  // The && chain stops at the first list that fails, after compileList has printed the word. The
  // Entries(...) casts give both arms of each ?: one type, since arrays of different lengths have
  // none in common.
  const bool ok =
      compileList(kNouns, options, encoder, lex.nouns) &&
      compileList(kParticles, plain, encoder, lex.particles) &&
      compileList(kCounters, plain, encoder, lex.counters) &&
      compileList(kanaHeavy ? Entries(kKanaTitleEndings) : Entries(kTitleEndings), plain, encoder,
                  lex.endings) &&
      compileList(kanaHeavy ? Entries(kKanaTitlePrefixes) : Entries(kTitlePrefixes), plain, encoder,
                  lex.prefixes) &&
      compileList(kanaHeavy ? Entries(kKanaVerbs) : Entries(kVerbs), plain, encoder, lex.verbs) &&
      compileList(kanaHeavy ? Entries(kKanaOpeners) : Entries(kOpeners), plain, encoder,
                  lex.openers) &&
      compileList(kanaHeavy ? Entries(kKanaSubtitleLinks) : Entries(kSubtitleLinks), plain, encoder,
                  lex.subtitleLinks) &&
      compileList(kKinds, plain, encoder, lex.kinds) &&
      compileList(kFamilyNames, plain, encoder, lex.familyNames) &&
      compileList(kGivenNames, plain, encoder, lex.givenNames) &&
      compileList(kStaff, plain, encoder, lex.staff);
  if (!ok) return false;
  for (std::size_t i = 0; i < std::size(kPieces); ++i) {
    if (!encoder.convert(kPieces[i], lex.pieces[i])) return false;
  }
  // ０ is 82 4F and the other full-width digits follow it in code order.
  for (int d = 0; d < 10; ++d) {
    lex.fullWidthDigits[d] = lex.pieces[kFullWidthZero];
    // Only the second byte moves, so 7 becomes 82 56.
    lex.fullWidthDigits[d].back() = static_cast<char>(lex.fullWidthDigits[d].back() + d);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Records

// The issue that the next record belongs to: records run in the order of the printed magazine,
// issue by issue, pages rising within an issue.
struct Issue {
  // Year, month and the two width flags stay the same for all records of an issue; page and
  // articlesLeft change from record to record.
  unsigned year = 0;
  unsigned month = 0;
  unsigned page = 0;
  unsigned articlesLeft = 0;
  bool fullWidthYear = false;
  bool fullWidthMonth = false;
};

// Turns random numbers into records. It keeps references to the lexicon and the generator, which
// must outlive it, and each draw moves the shared generator on, so adding, removing or reordering
// draws changes all text that follows.
class Composer {
 public:
  Composer(const Lexicon& lex, Rng& rng, bool withSummary)
      : lex_(lex), rng_(rng), withSummary_(withSummary) {}

  // Moves the given issue on to the next month and sets up its pages and size. The month must hold
  // the number of the previous issue, with 0 standing for "before January".
  void startIssue(Issue& issue) {
    if (++issue.month > 12) {
      issue.month = 1;
      // Long runs cycle through the years like concatenated indexes.
      issue.year = issue.year >= 2029 ? 1978 : issue.year + 1;
    }
    // The first article starts on page 3 to 24, and 12 to 36 articles follow in the issue.
    issue.page = rng_.between(3, 24);
    issue.articlesLeft = rng_.between(12, 36);
    issue.fullWidthYear = rng_.percent(15);
    issue.fullWidthMonth = rng_.percent(25);
  }

  // Writes one record without its line end and returns its number of pages; titleEnd is where its
  // main title ends.
  unsigned record(const Issue& issue, std::string& out, std::size_t& titleEnd) {
    // Appends to out without clearing it, so the caller may already have put something in front,
    // as generate does with a line feed.
    number(out, issue.year, issue.fullWidthYear);
    out += ',';
    number(out, issue.month, issue.fullWidthMonth);
    out += piece(kMonthIssue);
    out += ',';
    title(out);
    // An offset into the whole of out, counting whatever stood there before, and pointing at the
    // comma that ends the title.
    titleEnd = out.size();
    out += ',';
    subtitle(out);
    out += ',';
    out += lex_.kinds.pick(rng_);
    out += ',';
    // Decided once for both page numbers, so a record never mixes the two widths between them.
    const bool fullWidthPages = rng_.percent(10);
    // Seven in ten articles have 1 to 6 pages, the others 7 to 24.
    const unsigned pages = rng_.percent(70) ? rng_.between(1, 6) : rng_.between(7, 24);
    number(out, issue.page, fullWidthPages);
    out += ',';
    number(out, pages, fullWidthPages);
    out += ',';
    author(out);
    // The comma is written even when summary() adds nothing, so the number of fields depends only
    // on the periodical. The same holds for an empty subtitle.
    if (withSummary_) {
      out += ',';
      summary(out);
    }
    // The issue is not changed here. The caller adds the pages once it accepts the record, so a
    // rejected one can be composed again for the same page.
    return pages;
  }

 private:
  const std::string& piece(Piece p) const { return lex_.pieces[p]; }

  void number(std::string& out, unsigned value, bool fullWidth) {
    // Ten digits are enough for a 32-bit value, whose largest is 4294967295. They are collected
    // from the last to the first and written out in reverse.
    char digits[10];
    int n = 0;
    // The body runs before the test so that 0 is written as one digit and not as nothing.
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (n > 0) {
      const char d = digits[--n];
      if (fullWidth) {
        out += lex_.fullWidthDigits[d - '0'];
      } else {
        out += d;
      }
    }
  }

  void nounPhrase(std::string& out) {
    // One draw settles the shape: 8 percent have a number and counter before the noun (16ビット...),
    // 18 percent are two nouns run together, 4 percent are two nouns joined by ・, and 70 percent
    // are a single noun.
    const std::uint32_t r = rng_.below(100);
    if (r < 8) {
      number(out, kNumbers[rng_.below(std::size(kNumbers))], rng_.percent(35));
      out += lex_.counters.pick(rng_);
    }
    out += lex_.nouns.pick(rng_);
    if (r >= 8 && r < 26) {
      out += lex_.nouns.pick(rng_);
    } else if (r >= 26 && r < 30) {
      out += piece(kMiddleDot);
      out += lex_.nouns.pick(rng_);
    }
  }

  void title(std::string& out) {
    // The shares are 30 percent prefix-style titles, 30 percent two phrases joined by a particle,
    // 12 percent two phrases with a wide space, 8 percent numbered instalments such as 第5回, and 20
    // percent a phrase with an ending.
    const std::uint32_t r = rng_.below(100);
    if (r < 30) {
      // The prefix is drawn only when the test succeeds, so the number of random numbers a title
      // uses varies.
      if (rng_.percent(40)) out += lex_.prefixes.pick(rng_);
      nounPhrase(out);
      out += lex_.endings.pick(rng_);
    } else if (r < 60) {
      nounPhrase(out);
      out += lex_.particles.pick(rng_);
      nounPhrase(out);
      if (rng_.percent(40)) out += lex_.endings.pick(rng_);
    } else if (r < 72) {
      nounPhrase(out);
      out += piece(kIdeographicSpace);
      nounPhrase(out);
      out += lex_.endings.pick(rng_);
    } else if (r < 80) {
      out += piece(kDai);
      number(out, rng_.between(1, 30), rng_.percent(50));
      out += piece(kKai);
      out += piece(kIdeographicSpace);
      nounPhrase(out);
      out += lex_.endings.pick(rng_);
    } else {
      nounPhrase(out);
      out += lex_.endings.pick(rng_);
    }
  }

  void subtitle(std::string& out) {
    const std::uint32_t r = rng_.below(100);
    // Nearly half the records have an empty subtitle, which leaves two commas side by side.
    if (r < 45) return;
    if (r < 65) {
      out += piece(kWave);
      nounPhrase(out);
      out += lex_.subtitleLinks.pick(rng_);
      out += piece(kWave);
    } else if (r < 85) {
      nounPhrase(out);
      out += lex_.particles.pick(rng_);
      nounPhrase(out);
    } else {
      nounPhrase(out);
      out += lex_.endings.pick(rng_);
    }
  }

  void personName(std::string& out) {
    out += lex_.familyNames.pick(rng_);
    // Ten percent of names get an ASCII space, twenty percent a wide space and the rest none, so
    // one person can appear in three spellings.
    const std::uint32_t r = rng_.below(100);
    if (r < 10) {
      out += ' ';
    } else if (r < 30) {
      out += piece(kIdeographicSpace);
    }
    out += lex_.givenNames.pick(rng_);
  }

  void author(std::string& out) {
    // Eight percent of records name the editorial staff. Of the others, twelve percent have two
    // authors, separated by ・ or ／ with equal chance; both names are drawn independently and may
    // be the same.
    if (rng_.percent(8)) {
      out += lex_.staff.pick(rng_);
      return;
    }
    personName(out);
    if (rng_.percent(12)) {
      out += piece(rng_.percent(50) ? kMiddleDot : kSlash);
      personName(out);
    }
  }

  void summary(std::string& out) {
    // Four percent of summaries are empty. The others have one to three sentences.
    if (rng_.percent(4)) return;
    for (std::uint32_t n = rng_.between(1, 3); n > 0; --n) {
      // Selects only the front part of the sentence; each of the four shapes goes on to the shared
      // verb and full stop below.
      const std::uint32_t r = rng_.below(100);
      if (r < 35) {
        nounPhrase(out);
        out += lex_.particles.pick(rng_);
        nounPhrase(out);
      } else if (r < 65) {
        out += lex_.openers.pick(rng_);
        nounPhrase(out);
      } else if (r < 85) {
        nounPhrase(out);
        out += lex_.subtitleLinks.pick(rng_);
        nounPhrase(out);
      } else {
        out += lex_.prefixes.pick(rng_);
        nounPhrase(out);
      }
      out += lex_.verbs.pick(rng_);
      out += piece(kFullStop);
    }
  }

  const Lexicon& lex_;
  Rng& rng_;
  bool withSummary_;
};

// ---------------------------------------------------------------------------------------------
// Output

class Output {
 public:
  // Takes an open stream and does not close it; that stays with main.
  explicit Output(std::FILE* file) : file_(file) { buffer_.reserve(kBufferBytes); }

  void write(std::string_view bytes) {
    // Flushes before appending, so the buffer stays within its reserved size. A piece larger than
    // the whole buffer would still be written in full, since the string simply grows.
    if (buffer_.size() + bytes.size() > kBufferBytes) flush();
    buffer_.append(bytes);
  }

  // Has to be called after the last write, because the object has no destructor that would write
  // out what remains in the buffer. It is also the one place where a failed write becomes visible.
  bool finish() {
    flush();
    if (std::fflush(file_) != 0) ok_ = false;
    return ok_;
  }

 private:
  static constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

  void flush() {
    if (!buffer_.empty() &&
        std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
      // Errors are only remembered, and the buffer is emptied regardless, so generation carries on
      // and the failure is reported once at the end.
      ok_ = false;
    }
    buffer_.clear();
  }

  std::FILE* file_;
  std::string buffer_;
  bool ok_ = true;
};

// ---------------------------------------------------------------------------------------------
// Options

struct Plant {
  // Raw Shift-JIS bytes already decoded from the hexadecimal option text.
  std::string bytes;
  std::uint64_t count = 0;
  // Counted up in generate's own copy of the plants, and it also serves as the number of the next
  // copy to place.
  std::uint64_t placed = 0;
};

// The initial values are the defaults of the command line; parseOptions overwrites only what is
// given.
struct Options {
  // Stays at -1 until --periodical is seen, which is how a missing option is noticed.
  int periodical = -1;  // index into kPeriodicals
  std::uint64_t records = 300;
  std::uint64_t bytes = 0;  // 0: count records instead
  std::uint64_t seed = 1;
  bool kanaHeavy = false;
  std::vector<Plant> plants;
  // Empty means standard output.
  std::string output;
};

struct Periodical {
  const char* code;
  unsigned theme;
  bool withSummary;
};
// The position in this table goes into the random seed, so reordering the rows changes the text of
// every periodical that moves.
constexpr Periodical kPeriodicals[] = {
    {"ZV", kZV, true}, {"MK", kMK, false}, {"PW", kPW, false}, {"DG", kDG, true}, {"OM", kOM, true},
};

bool parseUnsigned(std::string_view text, std::uint64_t& value) {
  if (text.empty()) return false;
  // The result is overwritten even when parsing fails later on, so callers must go by the return
  // value.
  value = 0;
  for (char c : text) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so nothing wraps: after 1844674407370955161 a final 5 gives
    // exactly UINT64_MAX and is accepted, while a 6 is refused. Signs and spaces fail the digit
    // test.
    if (c < '0' || c > '9' || value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

bool parseSize(std::string_view text, std::uint64_t& value) {
  unsigned shift = 0;
  if (!text.empty()) {
    switch (text.back()) {
      case 'K':
      case 'k':
        shift = 10;
        break;
      case 'M':
      case 'm':
        shift = 20;
        break;
      case 'G':
      case 'g':
        shift = 30;
        break;
    }
    // A suffix on its own leaves an empty text, which parseUnsigned refuses.
    if (shift != 0) text.remove_suffix(1);
  }
  if (!parseUnsigned(text, value) || value > (std::uint64_t{1} << 40)) return false;
  // 200M gives 200 << 20, which is 209715200 bytes.
  value <<= shift;
  // Zero is refused because Options::bytes uses it to mean that records are counted instead.
  return value > 0;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A planted text must be whole Shift-JIS characters that cannot end a field or a line.
bool parsePlant(std::string_view text, Plant& plant) {
  // A count of 0 is accepted: nothing is then inserted, but generate still discards records that
  // happen to contain the text.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || !parseUnsigned(text.substr(colon + 1), plant.count)) {
    return false;
  }
  const std::string_view hex = text.substr(0, colon);
  // Two digits make one byte, so an odd number of them cannot be right, and an empty text would be
  // found in every record.
  if (hex.empty() || hex.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = hexDigit(hex[i]);
    const int lo = hexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    plant.bytes.push_back(static_cast<char>(hi * 16 + lo));
  }
  // Walks by character, not by byte: 83 5B is checked as one lead byte and its trail byte. The
  // increment inside the condition below steps onto the trail byte and also catches a text that
  // ends after a lead byte.
  for (std::size_t i = 0; i < plant.bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(plant.bytes[i]);
    if (mokuji::isLeadByte(b)) {
      // 0x80 and 0xFD-0xFF begin no character that exists.
      if (b == 0x80 || b > 0xFC || ++i == plant.bytes.size() ||
          !mokuji::isTrailByte(static_cast<unsigned char>(plant.bytes[i]))) {
        return false;
      }
    } else if (b < 0x20 || b == ',' || b == 0x7F || b == 0x80 || b == 0xA0 || b > 0xDF) {
      // Leaves the printable ASCII characters other than the comma, and the half-width katakana A1
      // to DF, as permitted single bytes.
      return false;
    }
  }
  return true;
}

int usageError(const char* what, std::string_view arg = {}) {
  // The precision argument is needed because a string_view has no terminating zero. The text goes
  // to standard error, away from the generated data.
  std::fprintf(stderr, "mokuji-gen-index: %s%s%.*s (see --help)\n", what, arg.empty() ? "" : ": ",
               static_cast<int>(arg.size()), arg.data());
  // Returned as a value so that callers can print the message and leave in one statement.
  return 2;
}

// Returns -1 when the options are good, otherwise the exit status.
int parseOptions(int argc, char** argv, Options& options) {
  // Needed because records has a default, so its value alone does not show whether the option was
  // given.
  bool haveRecords = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const std::size_t eq = arg.find('=');
    // Without an equals sign eq is npos and the name is the whole argument; hasValue then keeps
    // --seed apart from --seed=.
    const std::string_view name = arg.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? "" : arg.substr(eq + 1);
    const bool hasValue = eq != std::string_view::npos;
    // Takes effect where it stands: a bad option before it is still an error, and anything after
    // it is not looked at.
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--kana-heavy") {
      options.kanaHeavy = true;
    } else if (name == "--periodical" && hasValue) {
      // Cleared first so that an unknown code is refused even when a valid --periodical came
      // earlier.
      options.periodical = -1;
      for (int p = 0; p < static_cast<int>(std::size(kPeriodicals)); ++p) {
        if (value == kPeriodicals[p].code) options.periodical = p;
      }
      if (options.periodical < 0) return usageError("unknown periodical", value);
    } else if (name == "--records" && hasValue) {
      if (!parseUnsigned(value, options.records)) return usageError("bad record count", value);
      haveRecords = true;
    } else if (name == "--bytes" && hasValue) {
      if (!parseSize(value, options.bytes)) return usageError("bad size", value);
    } else if (name == "--seed" && hasValue) {
      if (!parseUnsigned(value, options.seed)) return usageError("bad seed", value);
    } else if (name == "--plant-hex" && hasValue) {
      Plant plant;
      if (!parsePlant(value, plant)) return usageError("bad planted text", value);
      // Each use adds another plant, whereas repeating --seed, --records or --output simply
      // replaces the earlier value.
      options.plants.push_back(std::move(plant));
    } else if (name == "--output" && hasValue && !value.empty()) {
      options.output = value;
    } else {
      // Also reached by an option that lacks its =value part, and by --output= with an empty name.
      return usageError("unknown option", arg);
    }
  }
  if (options.periodical < 0) return usageError("--periodical is required");
  // parseSize never yields 0, so a nonzero size means that --bytes was given.
  if (haveRecords && options.bytes != 0) return usageError("give --records or --bytes, not both");
  return -1;
}

// ---------------------------------------------------------------------------------------------
// The file

// Where, measured in records or in bytes, the k-th copy of plant j falls due: the copies of each
// plant are spread evenly, and the plants are offset from one another so that plants with the same
// count do not all land in the same records.
double plantDue(std::uint64_t k, std::size_t j, std::size_t plants, std::uint64_t count,
                double extent) {
  // One plant of 3 copies in 300 records has slots = 2 and falls due at 50, 150 and 250. With two
  // such plants slots = 3, and their first copies fall due at about 33.3 and 66.7. The extra slot
  // keeps every due point below extent. The count must not be 0.
  const double slots = static_cast<double>(plants + 1);
  return (static_cast<double>(k) * slots + static_cast<double>(j + 1)) /
         (static_cast<double>(count) * slots) * extent;
}

bool containsAny(const std::string& record, const std::vector<Plant>& plants) {
  // Compares bytes over the whole record, not only its title, so a match that begins in the middle
  // of a two-byte character counts too.
  return std::any_of(plants.begin(), plants.end(),
                     [&](const Plant& p) { return record.find(p.bytes) != std::string::npos; });
}

int generate(const Options& options, std::FILE* file) {
  const Periodical& periodical = kPeriodicals[options.periodical];
  Lexicon lex;
  if (!buildLexicon(periodical.theme, options.kanaHeavy, lex)) return 1;

  // The periodical takes part in the seed, so the five files of one seed differ.
  Rng rng(options.seed * 0x100000001B3ull + static_cast<std::uint64_t>(options.periodical) + 1);
  // Shares rng with this function, so the two draws for the first issue below come before any made
  // for records.
  Composer composer(lex, rng, periodical.withSummary);
  Output out(file);

  const bool bySize = options.bytes != 0;
  const double extent = static_cast<double>(bySize ? options.bytes : options.records);
  // A copy, because the placed counters change while options stays const.
  std::vector<Plant> plants = options.plants;
  if (!bySize) {
    for (const Plant& p : plants) {
      // A record takes at most one copy of each plant, so a larger count cannot be met. With
      // --bytes the number of records is not known yet, and this test is left out.
      if (p.count > options.records) {
        std::fprintf(stderr, "mokuji-gen-index: cannot plant a text in %llu of %llu records\n",
                     static_cast<unsigned long long>(p.count),
                     static_cast<unsigned long long>(options.records));
        return 1;
      }
    }
  }

  Issue issue;
  issue.year = 1978 + rng.below(12);
  // Gives 0 to 11, and startIssue raises it to 1 to 12 before the first record, so the first issue
  // never rolls over into the next year.
  issue.month = rng.below(12);
  composer.startIssue(issue);

  std::string record;
  record.reserve(4096);
  std::uint64_t written = 0;
  // With --bytes the loop has no limit of its own and ends at the size test further down. With
  // --records=0 the body never runs and the output is empty.
  for (std::uint64_t index = 0; bySize || index < options.records; ++index) {
    std::size_t titleEnd = 0;
    unsigned pages = 0;
    // A record that happens to contain a planted text is made again, so that the planted count is
    // the count of records that contain it.
    for (int attempt = 0;; ++attempt) {
      // Limits the retries, which would otherwise never end when the planted text is something
      // that nearly every record contains, such as a single common byte.
      if (attempt == 1000) {
        std::fprintf(stderr,
                     "mokuji-gen-index: the generated text keeps containing a planted "
                     "text; plant a rarer one\n");
        return 1;
      }
      // The LF of the previous line's CR LF opens each record but the first.
      record.assign(index == 0 ? 0 : 1, '\n');
      // Each attempt continues the random sequence and so gives different text for the same issue
      // and page.
      pages = composer.record(issue, record, titleEnd);
      if (!containsAny(record, plants)) break;
    }
    // The record covers the stretch from at to at + span, in bytes or in records; a copy that
    // falls due before its end goes into it. A due point of 50 goes into the record with index 50,
    // as 50 is not below 49 + 1.
    const double at = static_cast<double>(bySize ? written : index);
    const double span = static_cast<double>(bySize ? record.size() + 1 : 1);  // + 1: its CR
    for (std::size_t j = 0; j < plants.size(); ++j) {
      Plant& p = plants[j];
      // The first test also keeps plantDue from dividing by a count of 0. Since this is an if and
      // not a loop, copies that fall due together are spread over the following records, one each.
      if (p.placed < p.count && plantDue(p.placed, j, plants.size(), p.count, extent) < at + span) {
        const std::string joined = lex.pieces[kMiddleDot] + p.bytes;
        record.insert(titleEnd, joined);
        // Moves past the inserted text, so another plant due in the same record follows it and
        // does not split it.
        titleEnd += joined.size();
        ++p.placed;
      }
    }
    record += '\r';
    // The + 1 reserves room for the line feed still owed after the last record. With a limit of
    // 1000 and 800 bytes written, a record of 199 bytes just fits; a longer one is dropped and
    // ends the file.
    if (bySize && written + record.size() + 1 > options.bytes) break;
    out.write(record);
    written += record.size();

    // Advanced only once the record has been accepted, so the next article starts on the page
    // after this one ends.
    issue.page += pages;
    if (--issue.articlesLeft == 0) composer.startIssue(issue);
  }
  // The LF of the last record's CR LF.
  if (written > 0) {
    out.write("\n");
    ++written;
  }
  // Checked before the plants, so an output error is the one reported when both have gone wrong.
  if (!out.finish()) {
    std::fprintf(stderr, "mokuji-gen-index: write failed: %s\n", std::strerror(errno));
    return 1;
  }
  for (const Plant& p : plants) {
    // Copies can still be outstanding here when, with --bytes, more were asked for than there were
    // records to carry them.
    if (p.placed < p.count) {
      std::fprintf(stderr, "mokuji-gen-index: planted a text only %llu of %llu times\n",
                   static_cast<unsigned long long>(p.placed),
                   static_cast<unsigned long long>(p.count));
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const int status = parseOptions(argc, argv, options);
  // Zero after --help and 2 after a usage error; either way no output file is opened.
  if (status >= 0) return status;

  std::FILE* file = stdout;
  if (!options.output.empty()) {
    // Binary mode keeps the CR LF pairs as they are on platforms where text mode would translate
    // line feeds.
    file = std::fopen(options.output.c_str(), "wb");
    if (file == nullptr) {
      std::fprintf(stderr, "mokuji-gen-index: cannot open %s: %s\n", options.output.c_str(),
                   std::strerror(errno));
      return 1;
    }
  }
  const int result = generate(options, file);
  // The order of the tests matters: the file is closed even when generate failed, but a close
  // error is reported only if nothing was reported before. Closing can reveal a write error that
  // had not shown up until then.
  if (file != stdout && std::fclose(file) != 0 && result == 0) {
    std::fprintf(stderr, "mokuji-gen-index: cannot close %s: %s\n", options.output.c_str(),
                 std::strerror(errno));
    return 1;
  }
  return result;
}
