// Must not compile: a record with a field that holds the record itself, in
// the shape that SHAPE gives. meta_test's build probes check that the error
// names the field and says why.
#include <map>
#include <memory>
#include <type_traits>

#include "skelvane/meta/meta.h"

namespace skelvane {

namespace {

struct Node {
  std::string Name;
  std::type_identity_t<SHAPE> Kids;
};

}  // namespace

SKELVANE_RECORD(Node, "main", "Node", SKELVANE_FIELD(Name, "name"), SKELVANE_FIELD(Kids, "kids"));

const meta::Type* node() { return meta::typeOf<Node>(); }

}  // namespace skelvane
