#include "logcore/fields.h"

namespace logcore {

strfmt::Arg Value::arg() const {
  return std::visit([](const auto& v) { return strfmt::Arg(v); }, v_);
}

}  // namespace logcore
