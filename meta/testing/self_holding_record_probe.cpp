// Must not compile: a record with a field that holds the record itself, in
// the shape that SHAPE gives. meta_test's build probes check that the error
// names the field and says why.
#include <map>
#include <memory>
#include <type_traits>

#include "meta/meta.h"

namespace {

struct Node {
  std::string Name;
  std::type_identity_t<SHAPE> Kids;
};

}  // namespace

META_RECORD(Node, "main", "Node", META_FIELD(Name, "name"), META_FIELD(Kids, "kids"));

const meta::Type* node() { return meta::typeOf<Node>(); }
