// The adapter model skeleton and the set of supported simple type names.
#include <algorithm>

#include "skelvane/sdk/internal/adapter.h"
#include "skelvane/sdk/internal/state.h"

namespace skelvane::sdk {

std::shared_ptr<AdapterModel> NewAdapterModel() {
  auto m = std::make_shared<AdapterModel>();
  m->Stage = "STAGE_PLACE_HOLDER";
  m->Config.Command = std::vector<std::string>{GetCommandName()};
  return m;
}

// Filled on first use and only read afterwards. "float64" and "int64" are
// deliberately absent: only these exact names make a field simple.
const std::vector<std::string>& supportedTypes() {
  static const std::vector<std::string> names{"int",      "float", "string", "bool",
                                              "[]string", "[]int", "[]bool", "[]float"};
  return names;
}

bool IsSupportedTypes(std::string_view typ) {
  const auto& names = supportedTypes();
  return std::find(names.begin(), names.end(), typ) != names.end();
}

}  // namespace skelvane::sdk
