// The adapter framework as an adapter's entry sees it: build the adapter for
// one run, run the work function. The entry needs nothing else: the
// framework prepares the process before main (adapter.cpp). The framework's
// own pieces are in internal/; the model records are in model.h.
#pragma once

#include <memory>
#include <string>

#include "skelvane/meta/meta.h"
#include "skelvane/strfmt/strfmt.h"

namespace skelvane::sdk {

using AdapterType = std::string;

// The handle New returns.
class AdapterSDK {
 public:
  virtual ~AdapterSDK() = default;
  // Tests the work function's shape against the state, calls it, saves the
  // state file and ends the process with the function's exit code.
  virtual void Run(meta::Any fn) = 0;
};

// Builds the adapter for one run and carries out the whole start-up. Returns
// only when the start-up succeeded and no model output was asked for.
std::shared_ptr<AdapterSDK> New(std::string adapterName, AdapterType adapterType, meta::Any schema);

// Fills the record that `data` refers to from the state file (the last
// element of the argument vector).
strfmt::MaybeError Load(const meta::Any& data);

// Rewrites the state file from the record (or a reference to it). The text is
// built whole in memory before the file is touched.
strfmt::MaybeError Save(const meta::Any& data);

}  // namespace skelvane::sdk
