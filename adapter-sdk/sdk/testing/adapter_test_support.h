// Test support: builds an Adapter with replaced operations and runs its
// start-up without New, whose options may be defined only once per process.
#pragma once

#include <functional>
#include <memory>

#include "skelvane/sdk/internal/adapter.h"
#include "skelvane/sdk/internal/state.h"

namespace skelvane::sdk {

struct AdapterAccess {
  struct Operations {
    std::function<strfmt::MaybeError(const meta::Any&)> save;
    std::function<void(std::int64_t)> quit;
    std::function<strfmt::MaybeError(const meta::Any&)> load;
    std::function<strfmt::MaybeError(AdapterModel*, const meta::Any&)> parse;
    iox::Writer* out = nullptr;
  };

  // An adapter for `state` with these operations; `model` stands for the
  // "model" option.
  static std::shared_ptr<Adapter> make(meta::Any state, Operations ops, bool model) {
    auto a = std::make_shared<Adapter>();
    a->originSchema = std::move(state);
    a->parsedModel = NewAdapterModel();
    a->saveFn = std::move(ops.save);
    a->quitFn = std::move(ops.quit);
    a->loadFn = std::move(ops.load);
    a->parseFn = std::move(ops.parse);
    a->out = ops.out;
    a->model = model;
    return a;
  }

  // New's start-up steps in New's order, less the three that act on the whole
  // process: the options, the host option block (read from the file named on
  // the process's command line) and the logging set-up (the test's logger stays).
  static void startUp(Adapter& a) {
    for (Adapter::Step step : Adapter::startUpSteps) {
      if (step == &Adapter::initOptions || step == &Adapter::loadOstrelOptions || step == &Adapter::initLogger) {
        continue;
      }
      (a.*step)();
    }
  }
};

}  // namespace skelvane::sdk
