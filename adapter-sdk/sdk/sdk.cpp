// The state file and the program's own path.
#include "skelvane/flag/flag.h"
#include "skelvane/jsonio/jsonio.h"
#include "skelvane/sdk/internal/adapter.h"

namespace skelvane::sdk {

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
    // A save by another run at once is waited for, never read half done.
    iox::FileResult file = iox::readFile(path, iox::FileLock::Shared);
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

strfmt::MaybeError Save(const meta::Any& data) { return saveState(data, nullptr); }

strfmt::MaybeError saveState(const meta::Any& data, std::string* unlocked) {
  if (data.empty()) return strfmt::Error{"json: unsupported value: nil"};
  // The whole text is made before the file is touched, so that running out of
  // memory on the way leaves the file as it was. Long comments are written
  // from the records that hold them, not copied into it.
  return strfmt::catchOutOfMemory([&]() -> strfmt::MaybeError {
    jsonio::TextPieces text;
    if (auto err = jsonio::encodeIndented(text, data.type(), data.ptr())) return err;
    return iox::rewriteFile(statePath(), text.pieces(), unlocked);
  });
}

}  // namespace skelvane::sdk
