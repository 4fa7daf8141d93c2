// An adapter written against the framework's public headers alone: a state
// record and work functions of several shapes (example.h), and an entry of
// three steps.
#include "adapter-sdk/sdk/sdk.h"
#include "example.h"

int main() {
  example::State state;
  auto adapter = sdk::New("Example Adapter", "ConfigureExecutable", meta::Any::of(&state));
  adapter->Run(example::work(state.Conf.Work));
}
