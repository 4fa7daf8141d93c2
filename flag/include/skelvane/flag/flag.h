// The process's command-line options: an option set with switches and text
// options, its parser, its error messages and its usage text, plus the
// process-wide argument vector and the one option set the process parses.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "skelvane/iox/iox.h"

namespace skelvane::flag {

// What parse does after it has reported a bad option or a help request.
enum class ErrorHandling {
  ContinueOnError,  // return the result to the caller
  ExitOnError,      // end the process: 0 for help, 2 for an error
};

struct ParseResult {
  enum class Status { Ok, Help, Error };
  Status status = Status::Ok;
  std::string message;  // the error's text; empty unless status is Error

  bool ok() const { return status == Status::Ok; }
};

class FlagSet {
 public:
  FlagSet(std::string name, ErrorHandling handling);
  FlagSet(const FlagSet&) = delete;
  FlagSet& operator=(const FlagSet&) = delete;

  // Define a switch / a text option bound to *dest, writing `def` into it at
  // once. Defining a name twice is a programming error: std::logic_error
  // "flag redefined: <name>".
  void boolVar(bool* dest, std::string name, bool def, std::string usage);
  void stringVar(std::string* dest, std::string name, std::string def, std::string usage);

  // Parses the arguments that follow the program path. A bad option writes
  // "<message>\n" and the usage text, a help request (-h, -help) the usage
  // text alone, in either handling mode; with ExitOnError the exit function
  // is then called with 2 or 0 (should it return, the result is returned).
  ParseResult parse(const std::vector<std::string>& args);

  // The arguments left once parsing stopped ("--" itself is not among them).
  const std::vector<std::string>& args() const { return rest_; }
  bool parsed() const { return parsed_; }

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  ErrorHandling handling() const { return handling_; }

  // Where usage text and messages go; nullptr means standard error.
  void SetOutput(iox::Writer* w) { output_ = w; }
  iox::Writer& Output() const;

  // Replaces the process exit used by ExitOnError (tests intercept it).
  void setExit(std::function<void(int)> exitFn) { exit_ = std::move(exitFn); }

  // Writes the header chunk, then one chunk per option in byte order of names.
  void printUsage() const;

 private:
  enum class Kind { Switch, Text };
  struct Option {
    Kind kind;
    std::string usage;
    std::string defText;  // "true"/"false" for a switch, the text for a text option
    bool* switchDest = nullptr;
    std::string* textDest = nullptr;
  };
  using OptionMap = std::map<std::string, Option, std::less<>>;

  void define(std::string name, Option opt);
  ParseResult fail(std::string message) const;
  ParseResult finish(ParseResult result);
  static std::string usageEntry(const std::string& name, const Option& opt);

  std::string name_;
  ErrorHandling handling_;
  OptionMap options_;  // std::string ordering is byte order, as usage needs
  std::vector<std::string> rest_;
  bool parsed_ = false;
  iox::Writer* output_ = nullptr;
  std::function<void(int)> exit_;
};

// The process's argument vector, program path first. The adapter framework
// stores it once as the process starts, before main; nothing else reads argv.
void setProcessArgs(int argc, char** argv);
const std::vector<std::string>& processArgs();

// The process-wide option set (ExitOnError), named after processArgs()[0] ("" when
// the vector is empty). setProcessArgs renames it if it already exists.
FlagSet& commandLine();

}  // namespace skelvane::flag
