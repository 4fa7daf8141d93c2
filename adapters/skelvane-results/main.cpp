// The Skelvane results adapter: turns new issues of a Skelvane comparison
// report into pull-request review-comment records in the state file.
#include "report.h"
#include "skelvane/sdk/sdk.h"
#include "state.h"

int main() {
  results::State state;
  auto adapter = skelvane::sdk::New("Skelvane Results", "ConfigureExecutable", skelvane::meta::Any::of(&state));
  adapter->Run(skelvane::meta::Any::of(&results::Result));
}
