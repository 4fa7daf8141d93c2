// A library of the outer project's own, built once per name: its header
// (OWN_HEADER) declares OWN_NAMESPACE::name(), which gives its name (OWN_NAME).
#include OWN_HEADER

namespace OWN_NAMESPACE {
const char* name() { return OWN_NAME; }
}  // namespace OWN_NAMESPACE
