// Must not compile: a record's field that is a raw pointer. The test
// meta_raw_pointer_field_refused checks that the error names what to use
// instead.
#include "skelvane/meta/meta.h"

namespace skelvane {

namespace {

struct Leaf {
  std::string A;
};
struct Holder {
  Leaf* Raw = nullptr;
};

}  // namespace

SKELVANE_RECORD(Leaf, "main", "Leaf", SKELVANE_FIELD(A, "a"));
SKELVANE_RECORD(Holder, "main", "Holder", SKELVANE_FIELD(Raw, "raw"));

const meta::Type* holder() { return meta::typeOf<Holder>(); }

}  // namespace skelvane
