// An adapter whose state holds a tree of records of one type: a record that
// holds itself. The framework cannot derive a model from it, and refuses it
// when the program is built, naming the record.
#include <cstdint>
#include <string>

#include "adapter-sdk/sdk/sdk.h"

namespace author {

struct Node {
  std::string Name;
  meta::List<Node> Kids;
  std::string NameDesc() const { return "Name of the node"; }
  std::string KidsDesc() const { return "Nodes below this one"; }
};

struct St {
  author::Node Tree;
  std::string TreeDesc() const { return "The tree"; }
};

}  // namespace author

META_RECORD(author::Node, "main", "Node",
            META_FIELD(Name, "name"),
            META_FIELD(Kids, "kids"));
META_RECORD(author::St, "main", "St",
            META_FIELD(Tree, "tree", "produce"));

int main() {
  author::St state;
  auto adapter = sdk::New("Self-Holding Record", "ConfigureExecutable", meta::Any::of(&state));
  adapter->Run(meta::Any::of([](author::St* s) -> std::int64_t { return s->Tree.Kids ? 0 : 1; }));
}
