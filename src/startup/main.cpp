// Program entry: the command line, then the batch search, or the POSIX platform with start-up and
// the dialogue. Every session returns its outcome here; only here does the program end.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/batch_io.hpp"
#include "platform/encoding.hpp"
#include "platform/posix_platform.hpp"
#include "platform/signals.hpp"
#include "platform/standard_streams.hpp"
#include "startup/launcher.hpp"
#include "startup/startup.hpp"

int main(int argc, char** argv) {
  // Before any file is opened: none may become standard input, output or error.
  mokuji::standard_streams::check();
  using mokuji::LaunchRequest;
  const LaunchRequest request = mokuji::parseCommandLine(argc, argv);
  switch (request.action) {
    case LaunchRequest::Action::Help:
      // The help's Japanese examples in the terminal's encoding, as every other text.
      (void)mokuji::writeProgramText(mokuji::setUpLocale(request.options.encoding),
                                     mokuji::helpText());
      return 0;
    case LaunchRequest::Action::Version:
      std::fputs(mokuji::versionText().c_str(), stdout);
      return 0;
    case LaunchRequest::Action::UsageError: {
      // The message may quote a word of the command line, which is data like any file name.
      const mokuji::Encoding encoding = mokuji::setUpLocale(request.options.encoding);
      std::fprintf(stderr, "mokuji: %s (see 'mokuji --help')\n",
                   mokuji::withoutControls(request.error, encoding).c_str());
      return mokuji::kExitUsage;
    }
    case LaunchRequest::Action::Batch: {
      const int status = mokuji::runBatch(request.batch);
      if (const int signal = mokuji::signals::interrupted(); signal != 0) {
        mokuji::signals::endBy(signal);
      }
      return status;
    }
    case LaunchRequest::Action::Run:
      break;
  }

  std::string error;
  // The screen's model and buffers are large: the platform lives on the heap, made once.
  const auto platform = std::make_unique<mokuji::PosixPlatform>();
  if (!platform->start(request.options, error)) {
    std::fprintf(stderr, "mokuji: %s\n", error.c_str());
    return mokuji::kExitCannotStart;
  }
  const auto* tail = reinterpret_cast<const std::uint8_t*>(request.commandTail.data());
  const mokuji::Outcome outcome = mokuji::runProgram(*platform, tail, request.commandTail.size(),
                                                     request.search, request.keywordSyntax);
  platform->finish();
  if (outcome.why == mokuji::Outcome::Why::Signal) mokuji::signals::endBy(outcome.signal);
  return outcome.status();
}
