// The usage-text writer of the process-wide option set: option lines of the
// usage text name their option with two dashes ("  --debug"), while the parser
// and its messages keep one.
#pragma once

#include <string_view>

#include "skelvane/iox/iox.h"

namespace skelvane::cliopt {

// Forwards each chunk to `w`; a chunk that begins with "  -" (an option line
// of the usage text) reaches `w` as "  --" and then the rest, in two writes.
// Only the first three bytes of a chunk are looked at. Errors of `w` are
// dropped: nobody could act on a broken standard error, and the option
// parser must go on to its exit code.
class appendDashWriter : public iox::Writer {
 public:
  explicit appendDashWriter(iox::Writer& w) : w_(&w) {}
  strfmt::MaybeError Write(std::string_view data) override;

 private:
  iox::Writer* w_;
};

// Makes an appendDashWriter over standard error the output of
// flag::commandLine(). Call before the command line is parsed; calling it
// again changes nothing.
void install();

}  // namespace skelvane::cliopt
