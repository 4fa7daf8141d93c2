// The state file and the program's own path.
#include <signal.h>
#include <unistd.h>

#include "adapter-sdk/sdk/internal/adapter.h"
#include "cliopt/cliopt.h"
#include "flag/flag.h"
#include "jsonio/jsonio.h"

namespace sdk {

std::string statePath() {
  const auto& args = flag::processArgs();
  return args.empty() ? std::string() : args.back();
}

std::string GetCommandName() {
  const auto& args = flag::processArgs();
  std::string_view p = args.empty() ? std::string_view() : std::string_view(args.front());
  if (p.empty()) return ".";
  while (!p.empty() && p.back() == '/') p.remove_suffix(1);
  if (p.empty()) return "/";
  auto slash = p.rfind('/');
  return std::string(slash == std::string_view::npos ? p : p.substr(slash + 1));
}

strfmt::MaybeError Load(const meta::Any& data) {
  return strfmt::catchOutOfMemory([&]() -> strfmt::MaybeError {
    std::string path = statePath();
    iox::FileResult file = iox::readFile(path);
    if (file.err != 0) return strfmt::Error{file.message};
    const meta::Type* type = data.type();
    if (type == nullptr || type->kind != meta::Kind::Pointer) {
      if (auto err = jsonio::check(file.content.view())) return err;
      return strfmt::Error{"json: Unmarshal(non-pointer " + (type ? type->text : std::string("nil")) + ")"};
    }
    void* target = type->ops.target(data.ptr());
    if (target == nullptr) {
      if (auto err = jsonio::check(file.content.view())) return err;
      return strfmt::Error{"json: Unmarshal(nil " + type->text + ")"};
    }
    return jsonio::decode(file.content.view(), type->elem, target);
  });
}

strfmt::MaybeError Save(const meta::Any& data) {
  if (data.empty()) return strfmt::Error{"json: unsupported value: nil"};
  // The whole text is made before the file is touched, so that running out of
  // memory on the way leaves the file as it was. It is kept in the pieces
  // that the encoder made, in order, and written as they stand.
  return strfmt::catchOutOfMemory([&]() -> strfmt::MaybeError {
    std::vector<std::string> pieces;
    if (auto err = jsonio::encodeIndentedPieces(pieces, data.type(), data.ptr())) return err;
    std::vector<std::string_view> views(pieces.begin(), pieces.end());
    return iox::rewriteFile(statePath(), views);
  });
}

void startProcess(int argc, char** argv) {
  // Only an empty vector is refused; Linux hands a process started with one a
  // single empty argument. An empty program path before other arguments is a
  // program path like any other.
  bool empty = argc < 1 || argv == nullptr || argv[0] == nullptr;
  if (empty || (argc == 1 && argv[0][0] == '\0')) {
    static const char msg[] = "refusing to start: the argument vector is empty, so there is no program path\n";
    iox::writeAll(STDERR_FILENO, msg);
    ::_exit(2);
  }
  flag::setProcessArgs(argc, argv);
  // A reader of standard output that goes away, or a file-size limit that a
  // write would pass, must not end the run: the write fails instead, and the
  // state is still saved (or, past the limit, kept as it was).
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  cliopt::install();
}

}  // namespace sdk
