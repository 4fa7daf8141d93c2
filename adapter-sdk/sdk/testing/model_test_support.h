// Test support for the model derivation: the default logger recorded, and
// hand-built record types, so that a case can state its field table in one line.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "skelvane/log/exported.h"
#include "skelvane/sdk/internal/state.h"
#include "testutil/recording.h"

namespace skelvane::sdk::testing {

// Routes the default logger into a fresh recording hook for each test.
class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = std::make_shared<::testutil::RecordingHook>();
    logutil::Init("test", {log_});
  }
  // "<level>: <message>" per record.
  const std::vector<std::string>& logged() const { return log_->lines; }

 private:
  std::shared_ptr<::testutil::RecordingHook> log_;
};

// One field of a hand-built record: program name, JSON tag, state tag, type.
struct F {
  std::string_view name, json, state;
  const meta::Type* type;
};

// Hand-built types with stable addresses. A record gets a description
// operation "<Name>Desc" returning "desc" for each field whose name is in
// `described` (all fields when it is left out).
class TypeTable {
 public:
  const meta::Type* record(std::string text, std::vector<F> fields) {
    std::vector<std::string_view> all;
    for (const F& f : fields) all.push_back(f.name);
    return record(std::move(text), std::move(fields), all);
  }
  const meta::Type* record(std::string text, std::vector<F> fields, const std::vector<std::string_view>& described) {
    meta::Type& t = types_.emplace_back(meta::Type::basic(meta::Kind::Record, std::move(text)));
    // "package.Name" names the record; "struct { ... }" leaves it unnamed.
    if (!t.text.starts_with("struct {")) {
      const std::string_view full = t.text;
      const auto dot = full.rfind('.');
      t.package = full.substr(0, dot == std::string_view::npos ? 0 : dot);
      t.name = full.substr(dot == std::string_view::npos ? 0 : dot + 1);
    }
    for (const F& f : fields) t.fields.push_back(meta::FieldEntry(f.name, f.json, f.state, f.type, nullptr));
    for (std::string_view n : described) {
      const std::string& name = names_.emplace_back(std::string(n) + "Desc");
      t.methods.push_back({name, false, {}, {&meta::typeOf<std::string>}, [](void*) { return std::string("desc"); }});
    }
    t.ops = meta::valueOps<int>();
    return &t;
  }
  const meta::Type* list(const meta::Type* elem) { return wrap(meta::Kind::List, "[]", elem); }
  const meta::Type* ref(const meta::Type* elem) { return wrap(meta::Kind::Pointer, "*", elem); }

 private:
  const meta::Type* wrap(meta::Kind k, std::string_view prefix, const meta::Type* elem) {
    meta::Type& t = types_.emplace_back(meta::Type::basic(k, std::string(prefix) + elem->text));
    t.elem = elem;
    return &t;
  }
  std::deque<meta::Type> types_;
  std::deque<std::string> names_;
};

}  // namespace skelvane::sdk::testing
