// The Skelvane results adapter: turns new issues of a Skelvane comparison
// report into pull-request review-comment records in the state file.
#include "adapter-sdk/sdk/sdk.h"
#include "report.h"
#include "state.h"

int main() {
  skelvane::State state;
  auto adapter = sdk::New("Skelvane Results", "ConfigureExecutable", meta::Any::of(&state));
  adapter->Run(meta::Any::of(&skelvane::Result));
}
