// An adapter that holds its state record through a std::shared_ptr and
// whose work function takes a plain pointer to it.
#include <cstdint>
#include <memory>
#include <string>

#include "skelvane/sdk/sdk.h"

namespace author {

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
  auto state = std::make_shared<author::St>();
  auto adapter = skelvane::sdk::New("Shared State", "ConfigureExecutable", skelvane::meta::Any::of(state));
  adapter->Run(skelvane::meta::Any::of([](author::St* s) -> std::int64_t {
    s->Job.Status = "done";
    return 0;
  }));
}
