// The adapter's state record: the content of the state file, the source of
// the adapter model and the argument of the work function.
#pragma once

#include <cstdint>
#include <string>

#include "jsontext/escaped.h"
#include "meta/meta.h"

namespace skelvane {

struct Record {
  meta::List<std::string> Columns;
  std::string ColumnsDesc() const { return "Columns of issue"; }
};

struct CommentTable {
  meta::List<std::string> Heads;
  meta::List<Record> Records;
  std::string HeadsDesc() const { return "Comment head"; }
  std::string RecordsDesc() const { return "Records"; }
};

struct CommenterIssue {
  std::string UID;
  std::string File;
  std::int64_t LineNumber = 0;
  std::string From;
  std::string CommentType;
  // Held as the state file writes it: made once, written once.
  jsontext::EscapedText Comment;
  skelvane::CommentTable CommentTable;
  std::string UIDDesc() const { return "UID the unique id of the issue, MergeKey"; }
  std::string FileDesc() const { return "The file to provide the comment"; }
  std::string LineNumberDesc() const { return "Line number of issue"; }
  std::string FromDesc() const { return "Issues source - Skelvane"; }
  std::string CommentTypeDesc() const { return "Type of comment, which could be String/Table - String"; }
  std::string CommentDesc() const { return "Comment for the issue"; }
  std::string CommentTableDesc() const { return "Comment for the issue in tabular format"; }
};

struct Commenter {
  meta::List<CommenterIssue> Issues;
  std::string IssuesDesc() const { return "Formatted issues"; }
};

struct Automation {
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
  skelvane::Results Results;
};

struct Skelvane {
  skelvane::Connect Connect;
  skelvane::Automation Automation;
};

struct State {
  skelvane::Skelvane Skelvane;
  skelvane::Commenter Commenter;
};

}  // namespace skelvane

// Field tables: each field's member, JSON tag text and state tag text. A
// field's description operation, `<Field>Desc`, is found by its name.
META_RECORD(skelvane::Record, "main", "Record",
            META_FIELD(Columns, "columns"));

META_RECORD(skelvane::CommentTable, "main", "CommentTable",
            META_FIELD(Heads, "heads"),
            META_FIELD(Records, "records", "produce"));

META_RECORD(skelvane::CommenterIssue, "main", "CommenterIssue",
            META_FIELD(UID, "uid"),
            META_FIELD(File, "file"),
            META_FIELD(LineNumber, "lineNumber"),
            META_FIELD(From, "from"),
            META_FIELD(CommentType, "commentType"),
            META_FIELD(Comment, "comment"),
            META_FIELD(CommentTable, "commentTable", "optional"));

META_RECORD(skelvane::Commenter, "main", "Commenter",
            META_FIELD(Issues, "issues", "produce"));

META_RECORD(skelvane::Automation, "main", "Automation",
            META_FIELD(PrComment, "prComment", "optional"));

META_RECORD(skelvane::comparison, "main", "comparison",
            META_FIELD(Path, "path,omitempty", "optional"));

META_RECORD(skelvane::Results, "main", "Results",
            META_FIELD(Comparison, "comparison,omitempty"));

META_RECORD(skelvane::Connect, "main", "Connect",
            META_FIELD(Results, "results,omitempty"));

META_RECORD(skelvane::Skelvane, "main", "Skelvane",
            META_FIELD(Connect, "connect,omitempty"),
            META_FIELD(Automation, "automation,omitempty"));

META_RECORD(skelvane::State, "main", "State",
            META_FIELD(Skelvane, "skelvane,omitempty"),
            META_FIELD(Commenter, "commenter"));
