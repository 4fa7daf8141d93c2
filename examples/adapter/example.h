// The example adapter's state record and work functions: its entry
// (main.cpp) and its author's own test (author_test.cpp) both use them. The
// state file's "conf"."work" names the work function that the entry hands to
// Run; a few are shapes that the framework refuses, to show its messages.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "adapter-sdk/sdk/sdk.h"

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

inline meta::Any work(const std::string& name) {
  if (name == "lambda") return meta::Any::of([](State* s) -> std::int64_t { return finish(*s, "lambda"); });
  if (name == "capturing") {
    return meta::Any::of([by = std::string("capturing lambda")](State* s) -> std::int64_t { return finish(*s, by); });
  }
  if (name == "function") {
    return meta::Any::of(std::function<std::int64_t(State*)>([](State* s) { return finish(*s, "std::function"); }));
  }
  if (name == "reference") return meta::Any::of([](State& s) -> std::int64_t { return finish(s, "reference"); });
  // Refused by the framework's shape check, each with its message.
  if (name == "char") return meta::Any::of([](char) -> std::int64_t { return 0; });
  if (name == "text") return meta::Any::of(std::string("not a function"));
  if (name == "unlisted") return meta::Any::of([](Unlisted* u) -> std::int64_t { return u->Code; });
  return meta::Any();
}

}  // namespace example

META_RECORD(example::Conf, "main", "Conf",
            META_FIELD(Work, "work", "optional"),
            META_FIELD(Code, "code", "optional"),
            META_FIELD(Note, "note", "optional"));
META_RECORD(example::State, "main", "State",
            META_FIELD(Conf, "conf"));
