// Program entry: the command line, the POSIX platform, then start-up and the dialogue.
#include <cstdio>
#include <string>

#include "platform/posix_platform.hpp"
#include "startup/launcher.hpp"
#include "startup/startup.hpp"

int main(int argc, char** argv) {
  using mokuji::LaunchRequest;
  const LaunchRequest request = mokuji::parseCommandLine(argc, argv);
  switch (request.action) {
    case LaunchRequest::Action::Help:
      std::fputs(mokuji::helpText(), stdout);
      return 0;
    case LaunchRequest::Action::Version:
      std::fputs(mokuji::versionText().c_str(), stdout);
      return 0;
    case LaunchRequest::Action::UsageError:
      std::fprintf(stderr, "mokuji: %s (see 'mokuji --help')\n", request.error.c_str());
      return mokuji::kExitUsage;
    case LaunchRequest::Action::Batch:
      return mokuji::runBatch(request.batch);
    case LaunchRequest::Action::Run:
      break;
  }

  std::string error;
  mokuji::PosixPlatform* platform = mokuji::startPosixPlatform(request.options, error);
  if (platform == nullptr) {
    std::fprintf(stderr, "mokuji: %s\n", error.c_str());
    return mokuji::kExitCannotStart;
  }
  const auto* tail = reinterpret_cast<const std::uint8_t*>(request.commandTail.data());
  mokuji::runProgram(mokuji::asPlatform(*platform), tail, request.commandTail.size());
}
