// The adapter's state record: the content of the state file, the source of
// the adapter model and the argument of the work function.
#pragma once

#include <cstdint>
#include <string>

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
  std::string Comment;
  CommentTable CommentTable_;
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

struct Connect {
  Results Results_;
};

struct Skelvane {
  Connect Connect_;
  Automation Automation_;
};

struct State {
  Skelvane Skelvane_;
  Commenter Commenter_;
};

}  // namespace skelvane

// Field tables: program name, member, JSON tag text, state tag text; then the
// description operations. (A C++ member cannot share its type's name, so
// members whose program name is also a type name carry a trailing underscore.)
template <>
struct meta::Describe<skelvane::Record> {
  static Type describe() {
    using R = skelvane::Record;
    return Record<R>("main", "Record",
                     Field<&R::Columns>("Columns", "columns"),
                     Operation<&R::ColumnsDesc>("ColumnsDesc"));
  }
};

template <>
struct meta::Describe<skelvane::CommentTable> {
  static Type describe() {
    using R = skelvane::CommentTable;
    return Record<R>("main", "CommentTable",
                     Field<&R::Heads>("Heads", "heads"),
                     Field<&R::Records>("Records", "records", "produce"),
                     Operation<&R::HeadsDesc>("HeadsDesc"),
                     Operation<&R::RecordsDesc>("RecordsDesc"));
  }
};

template <>
struct meta::Describe<skelvane::CommenterIssue> {
  static Type describe() {
    using R = skelvane::CommenterIssue;
    return Record<R>("main", "CommenterIssue",
                     Field<&R::UID>("UID", "uid"),
                     Field<&R::File>("File", "file"),
                     Field<&R::LineNumber>("LineNumber", "lineNumber"),
                     Field<&R::From>("From", "from"),
                     Field<&R::CommentType>("CommentType", "commentType"),
                     Field<&R::Comment>("Comment", "comment"),
                     Field<&R::CommentTable_>("CommentTable", "commentTable", "optional"),
                     Operation<&R::UIDDesc>("UIDDesc"),
                     Operation<&R::FileDesc>("FileDesc"),
                     Operation<&R::LineNumberDesc>("LineNumberDesc"),
                     Operation<&R::FromDesc>("FromDesc"),
                     Operation<&R::CommentTypeDesc>("CommentTypeDesc"),
                     Operation<&R::CommentDesc>("CommentDesc"),
                     Operation<&R::CommentTableDesc>("CommentTableDesc"));
  }
};

template <>
struct meta::Describe<skelvane::Commenter> {
  static Type describe() {
    using R = skelvane::Commenter;
    return Record<R>("main", "Commenter",
                     Field<&R::Issues>("Issues", "issues", "produce"),
                     Operation<&R::IssuesDesc>("IssuesDesc"));
  }
};

template <>
struct meta::Describe<skelvane::Automation> {
  static Type describe() {
    using R = skelvane::Automation;
    return Record<R>("main", "Automation",
                     Field<&R::PrComment>("PrComment", "prComment", "optional"),
                     Operation<&R::PrCommentDesc>("PrCommentDesc"));
  }
};

template <>
struct meta::Describe<skelvane::comparison> {
  static Type describe() {
    using R = skelvane::comparison;
    return Record<R>("main", "comparison",
                     Field<&R::Path>("Path", "path,omitempty", "optional"),
                     Operation<&R::PathDesc>("PathDesc"));
  }
};

template <>
struct meta::Describe<skelvane::Results> {
  static Type describe() {
    using R = skelvane::Results;
    return Record<R>("main", "Results", Field<&R::Comparison>("Comparison", "comparison,omitempty"));
  }
};

template <>
struct meta::Describe<skelvane::Connect> {
  static Type describe() {
    using R = skelvane::Connect;
    return Record<R>("main", "Connect", Field<&R::Results_>("Results", "results,omitempty"));
  }
};

template <>
struct meta::Describe<skelvane::Skelvane> {
  static Type describe() {
    using R = skelvane::Skelvane;
    return Record<R>("main", "Skelvane",
                     Field<&R::Connect_>("Connect", "connect,omitempty"),
                     Field<&R::Automation_>("Automation", "automation,omitempty"));
  }
};

template <>
struct meta::Describe<skelvane::State> {
  static Type describe() {
    using R = skelvane::State;
    return Record<R>("main", "State",
                     Field<&R::Skelvane_>("Skelvane", "skelvane,omitempty"),
                     Field<&R::Commenter_>("Commenter", "commenter"));
  }
};
