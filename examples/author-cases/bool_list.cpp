// An adapter whose state holds a list of flags, the simple type "[]bool":
// read from the state file, changed by the work function, saved again, and
// shown under its type name by the model option.
#include <cstdint>
#include <string>

#include "skelvane/sdk/sdk.h"

namespace author {

struct Checks {
  skelvane::meta::List<bool> Passed;
  std::string PassedDesc() const { return "Which checks passed"; }
};

struct St {
  author::Checks Checks;
};

}  // namespace author

SKELVANE_RECORD(author::Checks, "main", "Checks",
                SKELVANE_FIELD(Passed, "passed", "produce"));
SKELVANE_RECORD(author::St, "main", "St",
                SKELVANE_FIELD(Checks, "checks"));

int main() {
  author::St state;
  auto adapter = skelvane::sdk::New("Bool List", "ConfigureExecutable", skelvane::meta::Any::of(&state));
  // Turns every flag over and adds one that is set; the exit code is the
  // number of flags read.
  adapter->Run(skelvane::meta::Any::of([](author::St* s) -> std::int64_t {
    auto& passed = s->Checks.Passed;
    if (!passed) passed.emplace();
    const auto read = static_cast<std::int64_t>(passed->size());
    passed->flip();
    passed->push_back(true);
    return read;
  }));
}
