// The example adapter's state record and work functions: its entry
// (main.cpp) and its author's own test (author_test.cpp) both use them. The
// state file's "conf"."work" names the work function that the entry hands to
// Run; a few are shapes that the framework refuses, to show its messages.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "skelvane/sdk/sdk.h"

namespace example {

struct Conf {
  std::string Work;
  std::int64_t Code = 0;
  std::string Note;
  std::string WorkDesc() const { return "Name of the work function to run"; }
  std::string CodeDesc() const { return "Exit code that the work function gives"; }
  // Not the shape the framework calls (no input, one std::string): it warns
  // at every start and describes the field with an empty text.
  const char* NoteDesc() const { return "What the work function did"; }
};

struct State {
  example::Conf Conf;
};

// A record that the framework has no description of.
struct Unlisted {
  std::int64_t Code = 0;
};

// Notes who was called and gives the exit code that the state asks for.
inline std::int64_t finish(State& state, const std::string& by) {
  state.Conf.Note = by;
  return state.Conf.Code;
}

inline skelvane::meta::Any work(const std::string& name) {
  using skelvane::meta::Any;
  if (name == "lambda") return Any::of([](State* s) -> std::int64_t { return finish(*s, "lambda"); });
  if (name == "capturing") {
    return Any::of([by = std::string("capturing lambda")](State* s) -> std::int64_t { return finish(*s, by); });
  }
  if (name == "function") {
    return Any::of(std::function<std::int64_t(State*)>([](State* s) { return finish(*s, "std::function"); }));
  }
  if (name == "reference") return Any::of([](State& s) -> std::int64_t { return finish(s, "reference"); });
  // Refused by the framework's shape check, each with its message.
  if (name == "char") return Any::of([](char) -> std::int64_t { return 0; });
  if (name == "text") return Any::of(std::string("not a function"));
  if (name == "unlisted") return Any::of([](Unlisted* u) -> std::int64_t { return u->Code; });
  return Any();
}

}  // namespace example

SKELVANE_RECORD(example::Conf, "main", "Conf",
                SKELVANE_FIELD(Work, "work", "optional"),
                SKELVANE_FIELD(Code, "code", "optional"),
                SKELVANE_FIELD(Note, "note", "optional"));
SKELVANE_RECORD(example::State, "main", "State",
                SKELVANE_FIELD(Conf, "conf"));
