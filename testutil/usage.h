// The usage text of the framework's six options, as a program built on it
// prints it: option names with two dashes, in byte order.
#pragma once

#include <string>
#include <string_view>

namespace testutil {

// For the program path `program`, the "name" option defaulting to `defaultName`.
inline std::string optionsUsage(std::string_view program, std::string_view defaultName) {
  std::string text = "Usage of ";
  text.append(program).append(":\n");
  text += "  --debug\n    \tSet the logging level to DEBUG.\n"
          "  --json-log\n    \tSet the logs to json structure log.\n"
          "  --model\n    \tPrint the schemas and types to stdout.\n"
          "  --name string\n    \tSet adapter name. (default \"";
  text.append(defaultName);
  text += "\")\n"
          "  --new-log\n    \tA temporary option, set the logs to json structure log.\n"
          "  --stage string\n    \tSet the stage of current adapter.\n";
  return text;
}

}  // namespace testutil
