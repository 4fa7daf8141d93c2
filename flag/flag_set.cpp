/*
 * Implements the option set. Each definition binds a name to a destination and writes the default
 * into it at once. parse then walks the arguments left to right and writes each option's value
 * straight into its destination. Every failure goes through fail, which writes the message and
 * then the usage, and then through finish, which calls the exit function under ExitOnError. Usage
 * text is built as one entry per option, in the map's name order. The output writer and the exit
 * function are state that tests replace.
 */
#include <cstddef>
#include <cstdlib>
#include <stdexcept>

#include "skelvane/flag/flag.h"
#include "skelvane/strfmt/strfmt.h"

namespace skelvane::flag {

namespace {

// A newline, four spaces and a tab: the indent that puts the help text, and each further help
// line, under the option name.
constexpr std::string_view kContinuation = "\n    \t";

// The words a switch accepts after "=": exactly these spellings, nothing else.
bool parseSwitchWord(std::string_view v, bool& out) {
  if (v == "1" || v == "t" || v == "T" || v == "true" || v == "TRUE" || v == "True") {
    out = true;
    return true;
  }
  if (v == "0" || v == "f" || v == "F" || v == "false" || v == "FALSE" || v == "False") {
    out = false;
    return true;
  }
  return false;
}

}  // namespace

FlagSet::FlagSet(std::string name, ErrorHandling handling)
    : name_(std::move(name)), handling_(handling), exit_([](int code) { std::exit(code); }) {}

void FlagSet::define(std::string name, Option opt) {
  if (options_.find(name) != options_.end()) {
    throw std::logic_error("flag redefined: " + name);
  }
  options_.emplace(std::move(name), std::move(opt));
}

void FlagSet::boolVar(bool* dest, std::string name, bool def, std::string usage) {
  *dest = def;
  define(std::move(name), Option{Kind::Switch, std::move(usage), def ? "true" : "false", dest, nullptr});
}

void FlagSet::stringVar(std::string* dest, std::string name, std::string def, std::string usage) {
  *dest = def;
  define(std::move(name), Option{Kind::Text, std::move(usage), std::move(def), nullptr, dest});
}

iox::Writer& FlagSet::Output() const { return output_ != nullptr ? *output_ : iox::standardError(); }

ParseResult FlagSet::fail(std::string message) const {
  // Output failures are nobody's concern here: the exit code tells the story.
  (void)Output().Write(message + "\n");
  printUsage();
  return ParseResult{ParseResult::Status::Error, std::move(message)};
}

// Help exits with 0 and errors with 2, while an Ok result never calls exit_; if exit_ returns, the
// result is still returned.
ParseResult FlagSet::finish(ParseResult result) {
  if (handling_ == ErrorHandling::ExitOnError && !result.ok()) {
    exit_(result.status == ParseResult::Status::Help ? 0 : 2);
  }
  return result;
}

ParseResult FlagSet::parse(const std::vector<std::string>& args) {
  // parsed_ turns true even when the arguments are empty or the first one fails.
  parsed_ = true;
  std::size_t i = 0;
  const std::size_t n = args.size();
  ParseResult result;
  while (i < n) {
    const std::string& arg = args[i];
    if (arg.size() < 2 || arg[0] != '-') break;  // "", "-" and non-options stop
    std::size_t dashes = 1;
    if (arg[1] == '-') {
      dashes = 2;
      if (arg.size() == 2) {  // "--" ends the options and is consumed
        ++i;
        break;
      }
    }
    std::string_view name = std::string_view(arg).substr(dashes);
    // A third dash, as in ---debug, or a name that starts with '=', as in -=x, is bad syntax.
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      result = fail(strfmt::sprintf("bad flag syntax: %s", {arg}));
      break;
    }
    ++i;

    std::string_view value;
    bool hasValue = false;
    // Splits at the first '=' after the first character. So --name=a=b gives the name "name" and
    // the value "a=b", and --name= gives an empty value that still counts as given.
    if (std::size_t eq = name.find('=', 1); eq != std::string_view::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      hasValue = true;
    }

    auto it = options_.find(name);
    if (it == options_.end()) {
      // help and h are special only when no option of that name is defined; -help=x is still a
      // help request, and its value is ignored.
      if (name == "help" || name == "h") {
        printUsage();
        result = ParseResult{ParseResult::Status::Help, {}};
      } else {
        result = fail(strfmt::sprintf("flag provided but not defined: -%s", {name}));
      }
      break;
    }

    Option& opt = it->second;
    if (opt.kind == Kind::Switch) {
      bool on = true;
      // A bare switch turns on. With =value, only parseSwitchWord's spellings count, and the next
      // argument is never taken.
      if (hasValue && !parseSwitchWord(value, on)) {
        result = fail(strfmt::sprintf("invalid boolean value %q for -%s: %v", {value, name, "parse error"}));
        break;
      }
      *opt.switchDest = on;
    } else {
      if (!hasValue) {
        if (i == n) {
          result = fail(strfmt::sprintf("flag needs an argument: -%s", {name}));
          break;
        }
        value = args[i++];  // taken whatever it looks like
      }
      opt.textDest->assign(value);
    }
  }
  // On every path, errors and help included, rest_ takes the arguments from wherever i stopped, so
  // a bad-syntax argument stays in it and an undefined option does not.
  rest_.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return finish(std::move(result));
}

std::string FlagSet::usageEntry(const std::string& name, const Option& opt) {
  std::string b;
  b.reserve(16 + name.size() + opt.usage.size() + opt.defText.size());
  b += "  -";
  b += name;
  if (opt.kind == Kind::Text) b += " string";
  // A one-letter switch keeps its help on the same line.
  if (b.size() <= 4) {
    b += '\t';
  } else {
    b += kContinuation;
  }
  for (char c : opt.usage) {
    if (c == '\n') {
      b += kContinuation;
    } else {
      b += c;
    }
  }
  if (opt.kind == Kind::Text) {
    // A text option with an empty default shows no default; any other default is shown quoted and
    // escaped.
    if (!opt.defText.empty()) {
      b += " (default ";
      strfmt::appendQuoted(b, opt.defText);
      b += ')';
    }
  } else if (opt.defText != "false") {
    b += " (default " + opt.defText + ")";
  }
  b += '\n';
  return b;
}

void FlagSet::printUsage() const {
  iox::Writer& out = Output();
  (void)out.Write(strfmt::sprintf("Usage of %s:\n", {name_}));
  // One write per entry: the output may rewrite the start of each chunk.
  for (const auto& [name, opt] : options_) {
    (void)out.Write(usageEntry(name, opt));
  }
}

}  // namespace skelvane::flag
