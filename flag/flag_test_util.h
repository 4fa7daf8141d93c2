// Test helpers shared by the option tests: a recording output and the
// adapter's six options defined as the framework defines them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "flag/flag.h"
#include "iox/iox.h"

namespace flag::testutil {

class RecordingWriter : public iox::Writer {
 public:
  explicit RecordingWriter(bool failing = false) : failing_(failing) {}

  strfmt::MaybeError Write(std::string_view data) override {
    chunks.emplace_back(data);
    if (failing_) return strfmt::Error{"write /dev/stderr: broken pipe"};
    return std::nullopt;
  }

  std::string text() const {
    std::string all;
    for (const auto& c : chunks) all += c;
    return all;
  }

  std::vector<std::string> chunks;

 private:
  bool failing_;
};

// The framework's options, in its order of definition, with their help texts.
struct AdapterOptions {
  explicit AdapterOptions(std::string program, ErrorHandling handling = ErrorHandling::ContinueOnError)
      : set(std::move(program), handling) {
    set.Bool(&model, "model", false, "Print the schemas and types to stdout.");
    set.Bool(&debug, "debug", false, "Set the logging level to DEBUG.");
    set.Bool(&newLog, "new-log", false, "A temporary option, set the logs to json structure log.");
    set.Bool(&jsonLog, "json-log", false, "Set the logs to json structure log.");
    set.String(&stage, "stage", "", "Set the stage of current adapter.");
    set.String(&name, "name", "Skelvane Results", "Set adapter name.");
  }

  FlagSet set;
  // Not the defaults, so that a definition that forgets to write them shows.
  bool model = true, debug = true, newLog = true, jsonLog = true;
  std::string stage = "unset", name = "unset";
};

}  // namespace flag::testutil
