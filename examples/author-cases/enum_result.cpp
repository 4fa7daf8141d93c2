// An adapter whose work function gives a result type of its own: an
// enumeration over std::int64_t, whose value is the exit code.
#include <cstdint>
#include <string>

#include "skelvane/sdk/sdk.h"

namespace author {

enum class Code : std::int64_t { Done = 5 };

struct Job {
  std::string Status;
  std::string StatusDesc() const { return "What the work function did"; }
};

struct St {
  author::Job Job;
};

}  // namespace author

SKELVANE_RECORD(author::Job, "main", "Job",
                SKELVANE_FIELD(Status, "status", "produce"));
SKELVANE_RECORD(author::St, "main", "St",
                SKELVANE_FIELD(Job, "job"));

int main() {
  author::St state;
  auto adapter = skelvane::sdk::New("Enum Result", "ConfigureExecutable", skelvane::meta::Any::of(&state));
  adapter->Run(skelvane::meta::Any::of([](author::St* s) {
    s->Job.Status = "done";
    return author::Code::Done;
  }));
}
