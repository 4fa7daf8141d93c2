// The adapter's state record: the content of the state file, the source of
// the adapter model and the argument of the work function.
#pragma once

#include <cstdint>
#include <string>

#include "skelvane/jsontext/escaped.h"
#include "skelvane/meta/meta.h"

namespace results {

// One row of a comment table: the texts of its columns, kept in order in a skelvane::meta::List.
struct Record {
  skelvane::meta::List<std::string> Columns;
  std::string ColumnsDesc() const { return "Columns of issue"; }
};

// A table of text with the column heads in Heads and one Record per row in Records; nothing in
// this struct ties a row's number of columns to the number of heads.
struct CommentTable {
  skelvane::meta::List<std::string> Heads;
  skelvane::meta::List<Record> Records;
  std::string HeadsDesc() const { return "Comment head"; }
  std::string RecordsDesc() const { return "Records"; }
};

// One review comment as the state holds it; by its description, CommentType tells whether the
// comment is the String in Comment or the Table in CommentTable.
struct CommenterIssue {
  std::string UID;
  std::string File;
  // Given a default of 0 because a std::int64_t member has no value of its own in a default-built
  // issue.
  std::int64_t LineNumber = 0;
  std::string From;
  std::string CommentType;
  // Held as the state file writes it: made once, written once.
  skelvane::jsontext::EscapedText Comment;
  results::CommentTable CommentTable;
  std::string UIDDesc() const { return "UID the unique id of the issue, MergeKey"; }
  std::string FileDesc() const { return "The file to provide the comment"; }
  std::string LineNumberDesc() const { return "Line number of issue"; }
  std::string FromDesc() const { return "Issues source - Skelvane"; }
  std::string CommentTypeDesc() const { return "Type of comment, which could be String/Table - String"; }
  std::string CommentDesc() const { return "Comment for the issue"; }
  std::string CommentTableDesc() const { return "Comment for the issue in tabular format"; }
};

struct Commenter {
  skelvane::meta::List<CommenterIssue> Issues;
  std::string IssuesDesc() const { return "Formatted issues"; }
};

struct Automation {
  // Off in a default-built state; the fixture's stateWithReport writes it as true.
  bool PrComment = false;
  std::string PrCommentDesc() const { return "Flag to enable/disable PR comment"; }
};

struct comparison {
  std::string Path;
  std::string PathDesc() const { return "Path to skelvane report"; }
};

struct Results {
  comparison Comparison;
};

// A member named like its type names the type with its namespace.
struct Connect {
  results::Results Results;
};

struct Skelvane {
  results::Connect Connect;
  results::Automation Automation;
};

// The root of the state file, whose members nest as its JSON does: stateWithReport, for example,
// writes
// {"skelvane":{"connect":{"results":{"comparison":{"path":"report.json"}}},"automation":{"prComment":true}},"commenter":{"issues":null}},
// so the report path sits four records below Skelvane.
struct State {
  results::Skelvane Skelvane;
  results::Commenter Commenter;
};

}  // namespace results

// Field tables: each field's member, JSON tag text and state tag text. A
// field's description operation, `<Field>Desc`, is found by its name.
SKELVANE_RECORD(results::Record, "main", "Record",
                SKELVANE_FIELD(Columns, "columns"));

// Records carries the state tag text "produce", as Commenter's Issues does, while Heads has a JSON
// tag alone.
SKELVANE_RECORD(results::CommentTable, "main", "CommentTable",
                SKELVANE_FIELD(Heads, "heads"),
                SKELVANE_FIELD(Records, "records", "produce"));

// CommentTable is the only field of an issue given the state tag text "optional"; the other six
// have a JSON tag alone.
SKELVANE_RECORD(results::CommenterIssue, "main", "CommenterIssue",
                SKELVANE_FIELD(UID, "uid"),
                SKELVANE_FIELD(File, "file"),
                SKELVANE_FIELD(LineNumber, "lineNumber"),
                SKELVANE_FIELD(From, "from"),
                SKELVANE_FIELD(CommentType, "commentType"),
                SKELVANE_FIELD(Comment, "comment"),
                SKELVANE_FIELD(CommentTable, "commentTable", "optional"));

SKELVANE_RECORD(results::Commenter, "main", "Commenter",
                SKELVANE_FIELD(Issues, "issues", "produce"));

SKELVANE_RECORD(results::Automation, "main", "Automation",
                SKELVANE_FIELD(PrComment, "prComment", "optional"));

// Path is the one field with both an option after a comma in its JSON tag and the state tag text
// "optional".
SKELVANE_RECORD(results::comparison, "main", "comparison",
                SKELVANE_FIELD(Path, "path,omitempty", "optional"));

SKELVANE_RECORD(results::Results, "main", "Results",
                SKELVANE_FIELD(Comparison, "comparison,omitempty"));

SKELVANE_RECORD(results::Connect, "main", "Connect",
                SKELVANE_FIELD(Results, "results,omitempty"));

SKELVANE_RECORD(results::Skelvane, "main", "Skelvane",
                SKELVANE_FIELD(Connect, "connect,omitempty"),
                SKELVANE_FIELD(Automation, "automation,omitempty"));

// Skelvane's JSON tag carries an option while Commenter's does not, and neither has a state tag
// text.
SKELVANE_RECORD(results::State, "main", "State",
                SKELVANE_FIELD(Skelvane, "skelvane,omitempty"),
                SKELVANE_FIELD(Commenter, "commenter"));
