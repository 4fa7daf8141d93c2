// The test double's operations and its process-wide slot.
#include "skelvane/sdk/mocks.h"

#include "skelvane/log/exported.h"
#include "skelvane/sdk/internal/adapter.h"
#include "skelvane/sdk/internal/state.h"

namespace skelvane::sdk {
namespace {

std::shared_ptr<MockAdapterSDK>& slot() {
  static std::shared_ptr<MockAdapterSDK> installed;
  return installed;
}

std::string typeText(const meta::Type* t) { return t ? t->text : std::string("<nil>"); }

}  // namespace

void installMockAdapter(std::shared_ptr<MockAdapterSDK> mock) {
  slot() = std::move(mock);
  setStartOverride(slot() ? &MockAdapterSDK::startInstalled : nullptr);
}
void removeMockAdapter() { installMockAdapter(nullptr); }
std::shared_ptr<MockAdapterSDK> defaultMockAdapter() { return slot(); }

std::shared_ptr<AdapterSDK> MockAdapterSDK::startInstalled(const meta::Any& schema) { return slot()->load(schema); }

MockAdapterSDK::MockAdapterSDK(meta::Any loadData_, std::shared_ptr<logutil::MockLogger> mockLogger_)
    : loadData(std::move(loadData_)), mockLogger(std::move(mockLogger_)) {}

std::shared_ptr<AdapterSDK> MockAdapterSDK::load(const meta::Any& val) {
  const meta::Type* t = val.type();
  if (t == nullptr || t->kind != meta::Kind::Pointer) {
    logutil::Error("the load data should be a pointer value");
    return nullptr;
  }
  // Only a record of exactly the referenced type may be copied in; anything
  // else is refused before the caller's record is touched.
  if (loadData.type() != t->elem) {
    logutil::Errorf("the load data %s does not match the state %s", typeText(loadData.type()), t->text);
    return nullptr;
  }
  void* target = t->ops.target(val.ptr());
  if (target == nullptr) {
    logutil::Errorf("the state %s refers to nothing", t->text);
    return nullptr;
  }
  if (t->elem->ops.assign == nullptr) {
    logutil::Errorf("the state %s cannot be copied into", t->text);
    return nullptr;
  }
  t->elem->ops.assign(target, loadData.ptr());
  userData = val;
  return shared_from_this();
}

void MockAdapterSDK::Run(meta::Any fn) {
  // Without a prior load the state is empty, which the shape check refuses
  // (exit code 1) without calling the work function.
  auto [code, err] = runAdapterFunc(fn, userData);
  if (err) logutil::Error(*err);
  savedData = userData;
  exitCode = code;
}

std::pair<std::shared_ptr<AdapterModel>, strfmt::MaybeError> MockAdapterSDK::GetModel() const {
  auto model = NewAdapterModel();
  auto err = parseStructTagsFromState(model.get(), loadData);
  return {std::move(model), std::move(err)};
}

}  // namespace skelvane::sdk
