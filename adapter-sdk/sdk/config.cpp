// The adapter model skeleton.
#include "adapter-sdk/sdk/sdk.h"

namespace sdk {

std::shared_ptr<AdapterModel> NewAdapterModel() {
  auto m = std::make_shared<AdapterModel>();
  m->Stage = "STAGE_PLACE_HOLDER";
  m->Config.Command = std::vector<std::string>{GetCommandName()};
  return m;
}

}  // namespace sdk
