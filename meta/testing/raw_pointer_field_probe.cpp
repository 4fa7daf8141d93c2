// Must not compile: a record's field that is a raw pointer. The test
// meta_raw_pointer_field_refused checks that the error names what to use
// instead.
#include "meta/meta.h"

namespace {

struct Leaf {
  std::string A;
};
struct Holder {
  Leaf* Raw = nullptr;
};

}  // namespace

META_RECORD(Leaf, "main", "Leaf", META_FIELD(A, "a"));
META_RECORD(Holder, "main", "Holder", META_FIELD(Raw, "raw"));

const meta::Type* holder() { return meta::typeOf<Holder>(); }
