// An adapter whose state holds a tree of records of one type: a record that
// holds itself. The framework cannot derive a model from it, and refuses it
// when the program is built, naming the record.
#include <cstdint>
#include <string>

#include "skelvane/sdk/sdk.h"

namespace author {

struct Node {
  std::string Name;
  skelvane::meta::List<Node> Kids;
  std::string NameDesc() const { return "Name of the node"; }
  std::string KidsDesc() const { return "Nodes below this one"; }
};

struct St {
  author::Node Tree;
  std::string TreeDesc() const { return "The tree"; }
};

}  // namespace author

SKELVANE_RECORD(author::Node, "main", "Node",
                SKELVANE_FIELD(Name, "name"),
                SKELVANE_FIELD(Kids, "kids"));
SKELVANE_RECORD(author::St, "main", "St",
                SKELVANE_FIELD(Tree, "tree", "produce"));

int main() {
  author::St state;
  auto adapter = skelvane::sdk::New("Self-Holding Record", "ConfigureExecutable", skelvane::meta::Any::of(&state));
  adapter->Run(skelvane::meta::Any::of([](author::St* s) -> std::int64_t { return s->Tree.Kids ? 0 : 1; }));
}
