// Throughput of the JSON codec on a comparison report of about 100 MB,
// made in memory, phase by phase as the adapter runs them: the syntax check
// alone, decoding into the report records (which checks in the same pass),
// formatting the new issues into review-comment records, and encoding the
// state that holds them as the save does, in pieces. With
// CODEC_BENCH_REPORT=<file> the report is read from that file instead, such
// as bench/data/report-real-100.json, whose texts read like real findings
// (make bench writes it, or: gen_report --kind real 100 <report> <state>).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <random>
#include <sstream>

#include "adapters/skelvane-results/report.h"
#include "adapters/skelvane-results/state.h"
#include "skelvane/jsonio/jsonio.h"
#include "skelvane/jsontext/jsontext.h"

// The framework's modules by their short names.
namespace jsontext = skelvane::jsontext;
namespace meta = skelvane::meta;
namespace jsonio = skelvane::jsonio;

namespace {
using Issue = results::SkelvaneIssue;
using Report = results::SkelvaneReport;
}  // namespace

namespace {

constexpr std::size_t kTargetBytes = 100u << 20;

// prose of about `length` bytes: mostly words, now and then a quoted name,
// a path with backslashes, markup, a line feed or non-ASCII text.
std::string prose(std::mt19937& rng, std::size_t length) {
  static const char* const kWords[] = {
      "the",      "pointer",   "may",     "be",        "null",       "when",    "dereferenced", "after",
      "calling",  "function",  "buffer",  "overflow",  "allocation", "freed",   "memory",       "returns",
      "value",    "unchecked", "index",   "bounds",    "loop",       "variable", "\"config\"",  "C:\\build\\src",
      "a < b",    "x > 0",     "&&",      "<script>",  "résumé",     "naïve",   "日本語",       "Grüße",
      "\u2028",   "tab\there", "line\nbreak", "'quoted'", "{braces}", "[list]", "path/to/file.c", "->"};
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kWords) - 1);
  std::string s;
  while (s.size() < length) {
    if (!s.empty()) s += ' ';
    s += kWords[pick(rng)];
  }
  return s;
}

// The report's texts are views of JSON strings' content: the generated
// texts live here, escaped as in a report.
jsontext::RawString keep(const std::string& s) {
  static std::deque<std::string> bodies;
  std::string& body = bodies.emplace_back();
  jsontext::appendEscaped(body, s);
  return std::string_view(body);
}

std::vector<Issue> makeIssues(std::size_t count) {
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> hex(0, 15);
  std::uniform_int_distribution<std::int64_t> line(0, 20000);
  std::vector<Issue> issues(count);
  static const char* const kImpacts[] = {"High", "Medium", "Low"};
  for (std::size_t i = 0; i < count; ++i) {
    Issue& is = issues[i];
    std::string key;
    for (int k = 0; k < 32; ++k) key += "0123456789abcdef"[hex(rng)];
    is.MergeKey = keep(key);
    is.StrippedMainEventFilePathname =
        keep("src/module" + std::to_string(i % 97) + "/component/file_" + std::to_string(i) + ".cpp");
    is.MainEventLineNumber = line(rng);
    is.MainEventColumnNumber = line(rng) % 120;
    is.IssueTypeDescription = keep(prose(rng, 50));
    is.CweCategory = keep(std::to_string(line(rng) % 1000));
    is.Impact = kImpacts[i % 3];
    is.MainEventDescription = keep(prose(rng, 220));
    is.LocalEffect = keep(prose(rng, 100));
    is.RemediationAdvice = keep(prose(rng, 400));
    is.PresentInReferenceSnapshot = i % 2 == 0;
  }
  return issues;
}

struct Data {
  Report report;
  std::string text;
  jsonio::TextStore store;  // for the texts of a report read from a file
};

// Issues are added until the indented report text reaches kTargetBytes.
const Data& theData() {
  static const Data data = [] {
    Data d;
    if (const char* path = std::getenv("CODEC_BENCH_REPORT")) {
      std::ifstream in(path, std::ios::binary);
      std::ostringstream all;
      all << in.rdbuf();
      d.text = std::move(all).str();
      if (!in || jsonio::decodeViews(d.text, d.report, d.store) || !d.report.Issues) {
        std::fprintf(stderr, "codec_bench: cannot read a report from %s\n", path);
        std::exit(1);
      }
      return d;
    }
    d.report.Type = "Skelvane comparison report";
    d.report.FormatVersion = 3;
    std::string probe;
    Report one{d.report.Type, 3, makeIssues(100)};
    (void)jsonio::encodeIndented(probe, one);
    d.report.Issues = makeIssues(kTargetBytes / (probe.size() / 100));
    (void)jsonio::encodeIndented(d.text, d.report);
    return d;
  }();
  return data;
}

void BM_Check(benchmark::State& state) {
  const Data& d = theData();
  for (auto _ : state) {
    auto err = jsonio::check(d.text);
    benchmark::DoNotOptimize(err);
    if (err) state.SkipWithError(err->message.c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.text.size()));
}

void BM_Decode(benchmark::State& state) {
  const Data& d = theData();
  for (auto _ : state) {
    auto report = std::make_unique<Report>();
    jsonio::TextStore store;
    auto err = jsonio::decodeViews(d.text, *report, store);
    if (err) state.SkipWithError(err->message.c_str());
    benchmark::DoNotOptimize(report.get());
    state.PauseTiming();
    if (report->Issues->size() != d.report.Issues->size()) state.SkipWithError("issues lost");
    report.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.text.size()));
  state.counters["issues"] = static_cast<double>(d.report.Issues->size());
}

// The review-comment records of the new issues, as the work function makes them.
meta::List<results::CommenterIssue> formatted(const Data& d) {
  meta::List<results::CommenterIssue> records;
  records.emplace();
  records->reserve(d.report.Issues->size());
  for (const Issue& issue : *d.report.Issues) {
    if (issue.MainEventLineNumber != 0 && !issue.PresentInReferenceSnapshot) {
      records->push_back(results::FormatSkelvaneIssue(issue));
    }
  }
  return records;
}

void BM_Format(benchmark::State& state) {
  const Data& d = theData();
  std::size_t comments = 0;
  for (auto _ : state) {
    auto records = std::make_unique<meta::List<results::CommenterIssue>>(formatted(d));
    benchmark::DoNotOptimize(records.get());
    state.PauseTiming();
    comments = (*records)->size();
    records.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.text.size()));
  state.counters["comments"] = static_cast<double>(comments);
}

void BM_EncodeState(benchmark::State& state) {
  const Data& d = theData();
  results::State s;
  s.Commenter.Issues = formatted(d);
  std::size_t bytes = 0;
  for (auto _ : state) {
    jsonio::TextPieces text;
    auto err = jsonio::encodeIndented(text, meta::typeOf<results::State>(), &s);
    if (err) state.SkipWithError(err->message.c_str());
    benchmark::DoNotOptimize(&text);
    state.PauseTiming();
    bytes = 0;
    for (std::string_view piece : text.pieces()) bytes += piece.size();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.text.size()));
  state.counters["state_bytes"] = static_cast<double>(bytes);
}

// The floors the codec is measured against: reading every byte of the text
// once (looking for a byte the text does not hold), and copying it into a
// buffer that is already mapped.
void BM_ReadFloor(benchmark::State& state) {
  const Data& d = theData();
  for (auto _ : state) {
    const void* none = std::memchr(d.text.data(), '\x01', d.text.size());
    benchmark::DoNotOptimize(none);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.text.size()));
}

void BM_CopyFloor(benchmark::State& state) {
  const Data& d = theData();
  std::string out(d.text.size(), '\0');
  for (auto _ : state) {
    out.replace(0, out.size(), d.text);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.text.size()));
}

BENCHMARK(BM_ReadFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Check)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Format)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeState)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
