// The state record that several of the author's cases share: one job whose
// status the work function sets.
#pragma once

#include <string>

#include "skelvane/sdk/sdk.h"

namespace author {

struct Job {
  std::string Status;
  std::string StatusDesc() const { return "What the work function did"; }
};

struct St {
  author::Job Job;
};

}  // namespace author

SKELVANE_RECORD(author::Job, "main", "Job",
                SKELVANE_FIELD(Status, "status", "produce"));
SKELVANE_RECORD(author::St, "main", "St",
                SKELVANE_FIELD(Job, "job"));
