// Links the outer project's own libraries, named like the framework's
// modules, and prints their names.
#include <cstdio>

const char* own_log();
const char* own_flag();
const char* own_meta();
const char* own_iox();
const char* own_utf8();
const char* own_strfmt();

int main() {
  std::printf("%s %s %s %s %s %s\n", own_log(), own_flag(), own_meta(), own_iox(), own_utf8(), own_strfmt());
}
