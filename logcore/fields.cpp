/*
 * The argument wraps whichever alternative the variant holds by reference, so the value must
 * outlive it.
 */
#include "skelvane/logcore/fields.h"

namespace skelvane::logcore {

strfmt::Arg Value::arg() const {
  return std::visit([](const auto& v) { return strfmt::Arg(v); }, v_);
}

}  // namespace skelvane::logcore
