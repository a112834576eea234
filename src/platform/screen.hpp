// The screen: Shift-JIS translated to the terminal's encoding and buffered, and, while standard
// output is a terminal, a model of what is on it, so that it can be drawn again after Ctrl-Z or a
// resize.
//
// The buffer goes out before every wait for a key, before the data file is read, and at the end.
// The model is the bytes written since the last screen clear, with the stretches that are line 1's
// (the hit's place) marked as such. While the terminal is smaller than the screens need, line 1
// belongs to the small-screen note: the note follows every clear and every redraw, and a redraw
// leaves the marked stretches out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/encoding.hpp"
#include "platform/output_writer.hpp"
#include "platform/platform.hpp"
#include "platform/sjis_stream.hpp"

namespace mokuji {

class Screen final : private ByteSink {
 public:
  Screen() = default;
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Sets up the translation to the console's encoding; `keep`: the screen is a terminal whose
  // keys come from a terminal, so that it can be drawn again. Returns false with a reason.
  [[nodiscard]] bool setUp(Encoding console, bool terminal, bool keep, std::string& error);

  void write(const std::uint8_t* bytes, std::size_t count, OutputKind kind);
  void clear();
  void markLineOne(bool on);
  void setSmallScreenNote(const std::uint8_t* bytes, std::size_t count);

  bool terminal() const { return terminal_; }
  bool buffered() const { return outputUsed_ > 0; }
  bool fits() const { return fits_; }
  unsigned columns() const { return columns_; }
  unsigned rows() const { return rows_; }

  // Writes the buffer. After the program was continued or the terminal resized, draws the screen
  // again from the model instead (which already holds the buffered bytes) and returns true.
  bool flush();
  // Whether the screen was drawn again from the model since the last call (by any flush).
  bool takeRedrawn() {
    const bool redrawn = redrawn_;
    redrawn_ = false;
    return redrawn;
  }
  // The last output: a lead byte still waiting is shown as the stand-in, and the buffer goes out.
  void finish();

 private:
  static constexpr std::size_t kKeptBytes = 256 * 1024;
  static constexpr std::size_t kLineOneStretches = 8;

  void put(const std::uint8_t* bytes, std::size_t count) override;
  void redraw();
  void measure();

  OutputWriter writer_{1};
  SjisOutputStream stream_;
  bool terminal_ = false;
  bool keep_ = false;
  bool fits_ = true;
  unsigned columns_ = kScreenColumns;
  unsigned rows_ = kScreenRows;
  bool keeping_ = true;  // translated bytes also go into the model
  bool redrawn_ = false;

  std::uint8_t note_[256] = {};  // the small-screen note, translated
  std::size_t noteUsed_ = 0;

  std::uint8_t output_[16 * 1024] = {};
  std::size_t outputUsed_ = 0;

  // The model: the bytes since the clear (the clear's own first), and the stretches of them that
  // are line 1's, [from, to).
  std::uint8_t kept_[kKeptBytes] = {};
  std::size_t keptUsed_ = 0;
  std::size_t clearBytes_ = 0;  // the clear's bytes at the start of the model
  struct Stretch {
    std::size_t from = 0;
    std::size_t to = 0;
  };
  Stretch lineOne_[kLineOneStretches];
  std::size_t lineOneCount_ = 0;
  bool inLineOne_ = false;
};

}  // namespace mokuji
