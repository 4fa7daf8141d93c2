// An adapter that hands its state record to the framework as a plain
// pointer and whose work function takes a std::shared_ptr to it.
#include <cstdint>
#include <memory>

#include "job.h"
#include "skelvane/sdk/sdk.h"

int main() {
  author::St state;
  auto adapter = skelvane::sdk::New("Shared Parameter", "ConfigureExecutable", skelvane::meta::Any::of(&state));
  adapter->Run(skelvane::meta::Any::of([](std::shared_ptr<author::St> s) -> std::int64_t {
    s->Job.Status = "done";
    return 0;
  }));
}
