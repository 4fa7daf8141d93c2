// The process's start, the adapter's start-up (New) and its end (Run).
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "skelvane/cliopt/cliopt.h"
#include "skelvane/flag/flag.h"
#include "skelvane/jsonio/jsonio.h"
#include "skelvane/log/exported.h"
#include "skelvane/log/writer.h"
#include "skelvane/sdk/internal/adapter.h"
#include "skelvane/sdk/internal/simple_writer.h"
#include "skelvane/sdk/internal/state.h"

namespace skelvane::sdk {
namespace {

// Module initialisation, before main: keeps the argument vector for the whole
// process, prepares standard output and error and installs the usage writer,
// so that an entry needs only its three steps. glibc hands the functions of
// .init_array the argument vector. This one stands beside New, which every
// adapter calls, so that a program linking the static library gets it.
void startProcess(int argc, char** argv, char**) {
  // Only an empty vector is refused; Linux hands a process started with one a
  // single empty argument. An empty program path before other arguments is a
  // program path like any other.
  bool empty = argc < 1 || argv == nullptr || argv[0] == nullptr;
  if (empty || (argc == 1 && argv[0][0] == '\0')) {
    static const char msg[] = "refusing to start: the argument vector is empty, so there is no program path\n";
    iox::writeAll(STDERR_FILENO, msg);
    ::_exit(2);
  }
  flag::setProcessArgs(argc, argv);
  // A reader of standard output that goes away, or a limit on the size of
  // files, must not end the run: the write fails instead and is reported.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  cliopt::install();
}

[[gnu::used, gnu::section(".init_array")]] void (*startEntry)(int, char**, char**) = &startProcess;

StartOverride startOverride = nullptr;

// The default save: Save, and a note at debug level when the file system
// refused the lock that keeps runs at once from writing the state together.
strfmt::MaybeError saveNotingTheLock(const meta::Any& data) {
  std::string unlocked;
  auto err = saveState(data, &unlocked);
  if (!unlocked.empty()) logutil::Debugf("The state was saved without a lock: %s", unlocked);
  return err;
}

}  // namespace

void setStartOverride(StartOverride start) { startOverride = start; }

const std::array<Adapter::Step, 6> Adapter::startUpSteps = {
    &Adapter::initOptions, &Adapter::loadOstrelOptions, &Adapter::initLogger,
    &Adapter::parse,       &Adapter::handleModel,       &Adapter::load,
};

std::shared_ptr<AdapterSDK> New(std::string adapterName, AdapterType adapterType, meta::Any schema) {
  // A test's stand-in takes the place of the whole start-up.
  if (startOverride != nullptr) return startOverride(schema);

  auto model = NewAdapterModel();
  auto a = std::make_shared<Adapter>();
  a->originSchema = std::move(schema);
  a->parsedModel = model;
  a->defaultName = adapterName;
  a->saveFn = saveNotingTheLock;
  a->quitFn = [](std::int64_t code) { std::_Exit(static_cast<int>(code)); };
  a->loadFn = Load;
  a->parseFn = parseStructTagsFromState;
  a->out = &iox::standardOutput();
  model->Name = std::move(adapterName);
  model->Type = std::move(adapterType);

  // A failing step calls the quit operation itself; should it return, the
  // start-up goes on.
  for (Adapter::Step step : Adapter::startUpSteps) ((*a).*step)();
  return a;
}

void defineOptions(flag::FlagSet& set, const OptionFields& f, const std::string& defaultName) {
  set.boolVar(f.model, "model", false, "Print the schemas and types to stdout.");
  set.boolVar(f.debug, "debug", false, "Set the logging level to DEBUG.");
  set.boolVar(f.newLog, "new-log", false, "A temporary option, set the logs to json structure log.");
  set.boolVar(f.jsonLog, "json-log", false, "Set the logs to json structure log.");
  set.stringVar(f.stage, "stage", "", "Set the stage of current adapter.");
  set.stringVar(f.name, "name", defaultName, "Set adapter name.");
}

void Adapter::initOptions() {
  flag::FlagSet& set = flag::commandLine();
  defineOptions(set, {&model, &debug, &newLog, &jsonLog, &stage, &name}, defaultName);
  const auto& args = flag::processArgs();
  set.parse(std::vector<std::string>(args.begin() + (args.empty() ? 0 : 1), args.end()));
}

void Adapter::loadOstrelOptions() {
  // The host's block can only switch options on; any failure to read it is ignored.
  if (Load(meta::Any::of(&ostrel_))) return;
  debug = debug || ostrel_.Ostrel.Log.Debug;
  newLog = newLog || ostrel_.Ostrel.Log.NewLog;
  jsonLog = jsonLog || ostrel_.Ostrel.Log.JSONLog;
}

void Adapter::initLogger() {
  if (!newLog) {
    logutil::Init(name, {newSimpleWriter(iox::standardOutput())});
    return;
  }
  logcore::Level level = debug ? logutil::DebugLevel : logutil::InfoLevel;
  logutil::Init(name, {logutil::NewConsoleWriter(level, jsonLog)});
}

void Adapter::parse() {
  const meta::Type* t = originSchema.type();
  if (t == nullptr || t->kind != meta::Kind::Pointer) {
    logutil::Errorf("The state %s is not a pointer", t ? ostrelTypeName("", t) : std::string("<nil>"));
    quitFn(1);
    return;
  }
  if (auto err = strfmt::catchOutOfMemory([&] { return parseFn(parsedModel.get(), originSchema); })) {
    logutil::Error(*err);
    quitFn(1);
  }
}

void Adapter::handleModel() {
  if (!model) return;
  std::string text;
  if (auto err = strfmt::catchOutOfMemory([&] { return jsonio::encodeIndented(text, *parsedModel); })) {
    logutil::Errorf("marshal parsed model error: %s", *err);
    quitFn(1);
    std::_Exit(1);
  }
  (void)out->Write(text);
  quitFn(0);
}

void Adapter::load() {
  if (auto err = loadFn(originSchema)) {
    logutil::Error(*err);
    quitFn(1);
  }
}

void Adapter::Run(meta::Any fn) {
  auto [code, err] = runAdapterFunc(fn, originSchema);
  if (err) logutil::Error(*err);
  if (auto saveErr = saveFn(originSchema)) {
    if (code == 0) code = 1;
    logutil::Error(*saveErr);
  }
  quitFn(code);
}

}  // namespace skelvane::sdk
