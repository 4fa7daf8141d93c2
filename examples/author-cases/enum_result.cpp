// An adapter whose work function gives a result type of its own: an
// enumeration over std::int64_t, whose value is the exit code.
#include <cstdint>
#include <string>

#include "adapter-sdk/sdk/sdk.h"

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

META_RECORD(author::Job, "main", "Job",
            META_FIELD(Status, "status", "produce"));
META_RECORD(author::St, "main", "St",
            META_FIELD(Job, "job"));

int main() {
  author::St state;
  auto adapter = sdk::New("Enum Result", "ConfigureExecutable", meta::Any::of(&state));
  adapter->Run(meta::Any::of([](author::St* s) {
    s->Job.Status = "done";
    return author::Code::Done;
  }));
}
