// An adapter whose work function gives a result type of its own: an
// enumeration over std::int64_t, whose value is the exit code.
#include <cstdint>

#include "job.h"
#include "skelvane/sdk/sdk.h"

namespace author {

enum class Code : std::int64_t { Done = 5 };

}  // namespace author

int main() {
  author::St state;
  auto adapter = skelvane::sdk::New("Enum Result", "ConfigureExecutable", skelvane::meta::Any::of(&state));
  adapter->Run(skelvane::meta::Any::of([](author::St* s) {
    s->Job.Status = "done";
    return author::Code::Done;
  }));
}
