// The plain-message log hook: each message as its bare text.
#pragma once

#include <memory>

#include "skelvane/iox/iox.h"
#include "skelvane/logcore/hook.h"
#include "skelvane/logcore/logger.h"

namespace skelvane::sdk {

class simpleWriter : public logcore::Hook {
 public:
  explicit simpleWriter(iox::Writer& w) : w_(w) {}
  strfmt::MaybeError Fire(const logcore::Entry& entry) override;
  std::vector<logcore::Level> Levels() override;

 private:
  iox::Writer& w_;
};

std::shared_ptr<logcore::Hook> newSimpleWriter(iox::Writer& w);

}  // namespace skelvane::sdk
