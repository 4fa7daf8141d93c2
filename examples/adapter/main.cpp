// An adapter written against the framework's public headers alone: a state
// record and work functions of several shapes (example.h), and an entry of
// three steps.
#include "example.h"
#include "skelvane/sdk/sdk.h"

int main() {
  example::State state;
  auto adapter = skelvane::sdk::New("Example Adapter", "ConfigureExecutable", skelvane::meta::Any::of(&state));
  adapter->Run(example::work(state.Conf.Work));
}
