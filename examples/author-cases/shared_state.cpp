// An adapter that holds its state record through a std::shared_ptr and
// whose work function takes a plain pointer to it.
#include <cstdint>
#include <memory>

#include "job.h"
#include "skelvane/sdk/sdk.h"

int main() {
  auto state = std::make_shared<author::St>();
  auto adapter = skelvane::sdk::New("Shared State", "ConfigureExecutable", skelvane::meta::Any::of(state));
  adapter->Run(skelvane::meta::Any::of([](author::St* s) -> std::int64_t {
    s->Job.Status = "done";
    return 0;
  }));
}
