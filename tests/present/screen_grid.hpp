// A terminal's screen as a grid of cells, fed the bytes the scripted platform captures (Shift-JIS
// text and the program's sequences: ED, CUP, EL, SGR), so that a test can read what a screen
// shows row by row and tell whether the output ever scrolled it, wrapped a line, or wrote text
// over text already there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/sjis.hpp"

namespace mokuji::test {

class ScreenGrid {
 public:
  ScreenGrid(unsigned columns, unsigned rows)
      : columns_(columns), rows_(rows), cells_(rows, std::vector<std::string>(columns, " ")) {}

  void feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1B) {
        i = sequence(bytes, i);
      } else if (b == '\r') {
        column_ = 1;
        ++i;
      } else if (b == '\n') {
        if (row_ == rows_) {
          ++scrolls_;
          scrollUp();
        } else {
          ++row_;
        }
        ++i;
      } else if (b == 0x07) {
        ++i;
      } else if (isLeadByte(b) && i + 1 < bytes.size()) {
        put(std::string(bytes.substr(i, 2)), 2);
        i += 2;
      } else {
        put(std::string(1, static_cast<char>(b)), 1);
        ++i;
      }
    }
  }

  // The row's text (1-based), its trailing blanks left out.
  std::string row(unsigned r) const {
    std::string text;
    for (const std::string& cell : cells_[r - 1]) text += cell;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  // Whether the cell (1-based) was last written in reverse video.
  bool reversed(unsigned r, unsigned c) const { return reversedAt(r, c); }

  int scrolls() const { return scrolls_; }
  int wraps() const { return wraps_; }
  int overwrites() const { return overwrites_; }

 private:
  static bool blankText(const std::string& cell) {
    return cell == " " || cell.empty() || cell == "\x81\x40";
  }

  bool reversedAt(unsigned r, unsigned c) const {
    return reversedCells_.size() > 0 && reversedCells_[(r - 1) * columns_ + (c - 1)];
  }

  void put(const std::string& text, unsigned width) {
    if (column_ + width - 1 > columns_) {
      ++wraps_;
      return;
    }
    std::string& cell = cells_[row_ - 1][column_ - 1];
    if (!blankText(text) && !blankText(cell)) ++overwrites_;
    if (width == 2 && !blankText(text) && !blankText(cells_[row_ - 1][column_])) ++overwrites_;
    cell = text;
    if (reversedCells_.empty()) reversedCells_.assign(columns_ * rows_, false);
    reversedCells_[(row_ - 1) * columns_ + (column_ - 1)] = reverse_;
    if (width == 2) {
      cells_[row_ - 1][column_] = "";
      reversedCells_[(row_ - 1) * columns_ + column_] = reverse_;
    }
    column_ += width;
  }

  void scrollUp() {
    cells_.erase(cells_.begin());
    cells_.emplace_back(columns_, " ");
  }

  std::size_t sequence(std::string_view bytes, std::size_t i) {
    std::size_t j = i + 2;  // ESC [
    std::vector<unsigned> numbers(1, 0);
    while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) {
      if (bytes[j] == ';') {
        numbers.push_back(0);
      } else {
        numbers.back() = numbers.back() * 10 + static_cast<unsigned>(bytes[j] - '0');
      }
      ++j;
    }
    if (j >= bytes.size()) return j;
    switch (bytes[j]) {
      case 'J':
        for (auto& r : cells_) r.assign(columns_, " ");
        reversedCells_.clear();
        break;
      case 'H':
        row_ = numbers[0] == 0 ? 1 : numbers[0];
        column_ = numbers.size() > 1 && numbers[1] > 0 ? numbers[1] : 1;
        if (row_ > rows_) row_ = rows_;
        break;
      case 'K':
        for (unsigned c = column_; c <= columns_; ++c) cells_[row_ - 1][c - 1] = " ";
        break;
      case 'm':
        if (numbers[0] == 7) reverse_ = true;
        if (numbers[0] == 27 || numbers[0] == 0) reverse_ = false;
        break;
      default:
        break;
    }
    return j + 1;
  }

  unsigned columns_;
  unsigned rows_;
  std::vector<std::vector<std::string>> cells_;  // each cell's bytes; "" behind a wide one
  std::vector<bool> reversedCells_;
  unsigned row_ = 1;
  unsigned column_ = 1;
  bool reverse_ = false;
  int scrolls_ = 0;
  int wraps_ = 0;
  int overwrites_ = 0;
};

}  // namespace mokuji::test
