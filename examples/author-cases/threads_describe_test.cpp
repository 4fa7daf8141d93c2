// An author's test that describes its records from several threads at once,
// as a test that runs its cases side by side may: eight threads take one
// record's description at the same moment, 40 times over, each time a
// record described for the first time. Each thread must get the record's one
// description; none may be refused as a record that holds itself.
#include <cstdio>
#include <cstdint>
#include <latch>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "skelvane/sdk/sdk.h"

namespace author {

// One record type for each N, of 16 fields.
template <int N>
struct Wide {
  std::string A, B, C, D;
  std::int64_t E = 0, F = 0, G = 0, H = 0;
  bool I = false, J = false, K = false, L = false;
  skelvane::meta::List<std::string> M, O, P, Q;
};

}  // namespace author

#define AUTHOR_WIDE(N)                                                                                           \
  SKELVANE_RECORD(author::Wide<N>, "main", "Wide", SKELVANE_FIELD(A, "a"), SKELVANE_FIELD(B, "b"),               \
                  SKELVANE_FIELD(C, "c"), SKELVANE_FIELD(D, "d"), SKELVANE_FIELD(E, "e"), SKELVANE_FIELD(F, "f"), \
                  SKELVANE_FIELD(G, "g"), SKELVANE_FIELD(H, "h"), SKELVANE_FIELD(I, "i"), SKELVANE_FIELD(J, "j"), \
                  SKELVANE_FIELD(K, "k"), SKELVANE_FIELD(L, "l"), SKELVANE_FIELD(M, "m"), SKELVANE_FIELD(O, "o"), \
                  SKELVANE_FIELD(P, "p"), SKELVANE_FIELD(Q, "q"))
AUTHOR_WIDE(0); AUTHOR_WIDE(1); AUTHOR_WIDE(2); AUTHOR_WIDE(3); AUTHOR_WIDE(4);
AUTHOR_WIDE(5); AUTHOR_WIDE(6); AUTHOR_WIDE(7); AUTHOR_WIDE(8); AUTHOR_WIDE(9);
AUTHOR_WIDE(10); AUTHOR_WIDE(11); AUTHOR_WIDE(12); AUTHOR_WIDE(13); AUTHOR_WIDE(14);
AUTHOR_WIDE(15); AUTHOR_WIDE(16); AUTHOR_WIDE(17); AUTHOR_WIDE(18); AUTHOR_WIDE(19);
AUTHOR_WIDE(20); AUTHOR_WIDE(21); AUTHOR_WIDE(22); AUTHOR_WIDE(23); AUTHOR_WIDE(24);
AUTHOR_WIDE(25); AUTHOR_WIDE(26); AUTHOR_WIDE(27); AUTHOR_WIDE(28); AUTHOR_WIDE(29);
AUTHOR_WIDE(30); AUTHOR_WIDE(31); AUTHOR_WIDE(32); AUTHOR_WIDE(33); AUTHOR_WIDE(34);
AUTHOR_WIDE(35); AUTHOR_WIDE(36); AUTHOR_WIDE(37); AUTHOR_WIDE(38); AUTHOR_WIDE(39);

namespace {

constexpr int kThreads = 8;

// Whether every thread got the one description of Wide<N>.
template <int N>
bool describedAtOnce() {
  std::latch start(kThreads);
  std::vector<const skelvane::meta::Type*> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&start, &got, t] {
      start.arrive_and_wait();
      got[t] = skelvane::meta::Any::of(author::Wide<N>{}).type();
    });
  }
  for (std::thread& t : threads) t.join();
  for (const skelvane::meta::Type* t : got) {
    if (t != skelvane::meta::typeOf<author::Wide<N>>() || t->fields.size() != 16) return false;
  }
  return true;
}

template <int... N>
int describedRecords(std::integer_sequence<int, N...>) {
  return (int{describedAtOnce<N>()} + ...);
}

}  // namespace

int main() {
  const int described = describedRecords(std::make_integer_sequence<int, 40>{});
  std::printf("%d of 40 records described, each from %d threads at once\n", described, kThreads);
  return described == 40 ? 0 : 1;
}
