// An adapter of a project whose own libraries are named like the framework's
// modules: their headers (log/logger.h, meta/meta.h, sdk/sdk.h, ...) and the
// framework's in one translation unit, their namespaces (logutil, meta, sdk,
// ...) beside the framework's. The work function saves the names that the
// libraries give and the type text that the framework gives the state.
#include <cstdint>
#include <string>

#include "cliopt/cliopt.h"
#include "flag/flag.h"
#include "iox/iox.h"
#include "jsonio/jsonio.h"
#include "jsontext/jsontext.h"
#include "log/logger.h"
#include "logcore/logger.h"
#include "meta/meta.h"
#include "sdk/sdk.h"
#include "skelvane/cliopt/cliopt.h"
#include "skelvane/flag/flag.h"
#include "skelvane/iox/iox.h"
#include "skelvane/jsonio/jsonio.h"
#include "skelvane/jsontext/jsontext.h"
#include "skelvane/log/exported.h"
#include "skelvane/log/logger.h"
#include "skelvane/logcore/logger.h"
#include "skelvane/meta/meta.h"
#include "skelvane/sdk/sdk.h"
#include "skelvane/strfmt/strfmt.h"
#include "skelvane/utf8/utf8.h"
#include "strfmt/strfmt.h"
#include "utf8/utf8.h"

namespace author {

struct Names {
  std::string Own;
  std::string Framework;
  std::string OwnDesc() const { return "The names that the project's own libraries give"; }
  std::string FrameworkDesc() const { return "The state's type text, as the framework gives it"; }
};

struct St {
  author::Names Names;
};

}  // namespace author

SKELVANE_RECORD(author::Names, "main", "Names",
                SKELVANE_FIELD(Own, "own", "produce"),
                SKELVANE_FIELD(Framework, "framework", "produce"));
SKELVANE_RECORD(author::St, "main", "St",
                SKELVANE_FIELD(Names, "names"));

int main() {
  author::St state;
  auto adapter = skelvane::sdk::New("Own Names", "ConfigureExecutable", skelvane::meta::Any::of(&state));
  adapter->Run(skelvane::meta::Any::of([](author::St* s) -> std::int64_t {
    for (const char* name : {logutil::name(), meta::name(), sdk::name(), flag::name(), iox::name(), utf8::name(),
                             strfmt::name(), jsonio::name(), jsontext::name(), logcore::name(), cliopt::name()}) {
      s->Names.Own += s->Names.Own.empty() ? name : std::string(" ") + name;
    }
    s->Names.Framework = skelvane::meta::typeOf<author::St>()->text;
    skelvane::logutil::Infof("%s and %s", logutil::name(), s->Names.Framework);
    return 0;
  }));
}
