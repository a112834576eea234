// The platform the tests and fuzzers drive: keys come from a script, every byte written to the
// screen or the printer is kept, and files live in memory.
//
// Screen and printer bytes are kept as a Shift-JIS terminal or printer would be sent them: the
// program's bytes through the real platform's stand-in rule, keyed by each write's OutputKind, with
// no translation, so a test compares them with the program's own byte strings and data written as
// a message shows. Files may be sparse (zeros between the written pieces), so a test can search a
// file larger than 4 GiB without a disk. Reads can be made to fail and files can change while
// open. Handles are refused as the real platform refuses them: only the file opened last reads.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"
#include "platform/stand_in.hpp"
#include "platform/utf8_stand_in.hpp"

namespace mokuji {

class ScriptedPlatform final : public Platform {
 public:
  ScriptedPlatform() = default;

  // Keys, in order: each byte is one key. When they run out the input has ended, as when
  // standard input ends.
  void typeKeys(std::string_view bytes);
  // A typed character that Shift-JIS cannot hold (0: a broken sequence, which is no character).
  void typeUnrepresentable(char32_t character = 0);
  std::size_t keysLeft() const { return keys_.size(); }

  // Everything written to the screen so far, and forgetting it (to look at one screen at a time).
  const std::string& screen() const { return screen_; }
  // The OutputKind of each screen byte: 'm' for a message, 'd' for data.
  const std::string& screenKinds() const { return screenKinds_; }
  void clearScreenLog() {
    screen_.clear();
    screenKinds_.clear();
  }

  // What the program is told the screen is (by default a pipe, without colour).
  void setScreenTraits(ScreenTraits traits) { traits_ = traits; }
  // A special key of a terminal, or a resize.
  void typeSpecial(KeyEvent::Kind key) { keys_.push_back(KeyEvent::of(key)); }
  // A terminal of `columns` x `rows` (fits as the real platform decides), from the start.
  void setTerminalSize(unsigned columns, unsigned rows, bool colour = false) {
    traits_ = sizedTerminal(columns, rows, colour);
  }
  // The terminal takes the new size when the program reads this key, which is the resize.
  void resizeTo(unsigned columns, unsigned rows) {
    typeSpecial(KeyEvent::Kind::Resize);
    resizes_.push_back(sizedTerminal(columns, rows, traits_.colour));
  }
  static ScreenTraits sizedTerminal(unsigned columns, unsigned rows, bool colour) {
    return ScreenTraits{true, colour, columns >= kScreenColumns && rows >= kScreenRows, columns,
                        rows};
  }
  // A signal that ends the program, as the next key.
  void interrupt(int signal) { keys_.push_back(KeyEvent::interrupted(signal)); }

  // Printer: what it received, how many jobs began, and how it behaves. A printer that is not
  // ready fails every write; a failing spooler accepts the bytes but reports the job failed (with
  // exit status 1, or with the result given).
  const std::string& printer() const { return printer_; }
  int printJobs() const { return printJobs_; }
  void setPrinterReady(bool ready) { printerReady_ = ready; }
  void setPrintJobsFail(bool fail) {
    jobResult_ = PrintResult{};
    if (fail) {
      jobResult_.failure = PrintFailure::ExitStatus;
      jobResult_.number = 1;
    }
  }
  // What every job reports from now on (unless one of its writes failed).
  void setPrintJobResult(const PrintResult& result) { jobResult_ = result; }
  // The wait notes the last job was given: the print command's, and the file's or device's.
  const std::string& printWaitNote() const { return waitNote_; }
  // The title of the last print job.
  const std::string& printJobTitle() const { return jobTitle_; }
  // Data: the title is Shift-JIS; Utf8Data: UTF-8.
  OutputKind printJobTitleKind() const { return jobTitleKind_; }
  const std::string& printerWaitNote() const { return printerWaitNote_; }
  // The next `count` printer writes fail; later ones succeed again.
  void failPrinterWrites(int count) { failingPrinterWrites_ = count; }

  // Files.
  void addFile(const std::string& name, std::string contents);
  // A file of the given size holding zeros except for the pieces, each at its offset.
  void addSparseFile(const std::string& name, std::uint64_t size,
                     const std::vector<std::pair<std::uint64_t, std::string>>& pieces);
  // A name that exists but is not a regular file: opening it fails.
  void addDirectory(const std::string& name);
  // A name whose open fails with this reason (as "Permission denied" for a file not readable).
  void refuseOpen(const std::string& name, const char* reason) { refused_[name] = reason; }
  // The folder a relative name is looked for in, as a failed open reports it (none by default).
  void setWorkingFolder(const std::string& folder) { workingFolder_ = folder; }
  // Replaces a file's contents while it may be open (a file changed under the program): its stamp
  // moves on.
  void replaceFile(const std::string& name, std::string contents);
  // Replaces the contents and keeps the stamp, as a writer that puts the time of last change
  // back does: only the records read back can show the change.
  void replaceFileKeepingStamp(const std::string& name, std::string contents);
  // The next `count` reads fail (-1).
  void failReads(int count) { failingReads_ = count; }
  // Called before every read; lets a test change files at a chosen moment.
  using ReadHook = void (*)(ScriptedPlatform&, int readNumber, void* context);
  void setReadHook(ReadHook hook, void* context) {
    readHook_ = hook;
    readHookContext_ = context;
  }

  // Called before every key is taken (the first is number 0); lets a test change files between
  // two keys.
  using KeyHook = void (*)(ScriptedPlatform&, int keyNumber, void* context);
  void setKeyHook(KeyHook hook, void* context) {
    keyHook_ = hook;
    keyHookContext_ = context;
  }

  int reads() const { return reads_; }
  std::uint64_t position(int handle) const;
  NameOrigin lastOpenOrigin() const { return lastOpenOrigin_; }
  const std::string& lastOpenName() const { return lastOpenName_; }

  // Platform
  void writeConsole(const std::uint8_t* bytes, std::size_t count, OutputKind kind) override;
  void clearScreen() override;
  void markLineOne(bool) override {}
  ScreenTraits screenTraits() const override { return traits_; }
  void setSmallScreenNote(const std::uint8_t*, std::size_t) override {}
  KeyEvent readKey() override;
  std::size_t typedForm(std::uint8_t*, std::size_t) override { return 0; }
  // As from a Shift-JIS terminal: the UTF-8 form is had from the Shift-JIS bytes.
  std::size_t typedUtf8(std::uint8_t*, std::size_t) override { return 0; }
  int openFile(const std::uint8_t* name, std::size_t length, NameOrigin origin) override;
  const OpenFailure& openFailure() const override { return openFailure_; }
  long readFile(int handle, std::uint8_t* buffer, std::size_t count) override;
  bool seekFile(int handle, std::uint64_t offset) override;
  bool stampFile(int handle, FileStamp& stamp) override;
  void beginPrintJob(const PrintWaitNotes& notes, const std::uint8_t* title,
                     std::size_t titleLength, OutputKind titleKind) override;
  bool writePrinter(const std::uint8_t* bytes, std::size_t count, OutputKind kind) override;
  PrintResult endPrintJob() override;

 private:
  struct File {
    std::uint64_t size = 0;
    std::map<std::uint64_t, std::string> pieces;  // offset -> bytes; pieces do not overlap
    bool regular = true;
    std::int64_t changed = 0;  // the stamp's time of last change: a count of replacements
  };
  struct OpenFile {
    std::string name;
    std::uint64_t position = 0;
  };

  std::deque<KeyEvent> keys_;
  std::deque<ScreenTraits> resizes_;  // the sizes the resizes among the keys bring, in order
  bool ended_ = false;
  ScreenTraits traits_;
  std::string screen_;
  std::string screenKinds_;
  StandInRule screenRule_;
  StandInRule printerRule_;
  Utf8StandInRule screenUtf8Rule_;
  Utf8StandInRule printerUtf8Rule_;
  std::string printer_;
  int printJobs_ = 0;
  bool printerReady_ = true;
  PrintResult jobResult_;
  std::string waitNote_;
  std::string jobTitle_;
  OutputKind jobTitleKind_ = OutputKind::Data;
  std::string printerWaitNote_;
  int failingPrinterWrites_ = 0;
  bool jobFailed_ = false;

  std::map<std::string, File> files_;
  std::map<std::string, const char*> refused_;
  std::string workingFolder_;
  OpenFailure openFailure_;
  std::vector<OpenFile> open_;
  int readable_ = -1;  // the handle opened last
  int failingReads_ = 0;
  int reads_ = 0;
  ReadHook readHook_ = nullptr;
  void* readHookContext_ = nullptr;
  KeyHook keyHook_ = nullptr;
  void* keyHookContext_ = nullptr;
  int keysTaken_ = 0;
  NameOrigin lastOpenOrigin_ = NameOrigin::CommandLine;
  std::string lastOpenName_;
};

}  // namespace mokuji
