// The derivation of the adapter model from the state record: a breadth-first
// walk over the field tables that decides, field by field, whether a field is
// a resource, a described field of a type, or a record to walk further.
#include <deque>

#include "skelvane/sdk/internal/state.h"

namespace skelvane::sdk {
namespace {

bool isSimple(const meta::FieldEntry& field) { return IsSupportedTypes(ostrelTypeName("", field.type)); }

// Walks the record of one queued field; queues its record and list fields.
strfmt::MaybeError runTask(const bfsTask& task, AdapterModel* model, std::deque<bfsTask>& work) {
  const bool tagged = !task.Field->stateTag.empty();
  // A tagged record, or anything below a list, is listed under "types".
  const bool described = tagged || task.OnlyParseType;
  const meta::Type* current = task.Field->type;
  const bool listField = isArrayType(current);
  if (listField) {
    if (!described) {
      return strfmt::Error{strfmt::sprintf("parse %s of type %s error: array custom type must have state tag",
                                           {task.Namespace, ostrelTypeName("", current)})};
    }
    current = current->elem;
  }
  if (current->kind == meta::Kind::Pointer) current = current->elem;
  if (current->kind != meta::Kind::Record) {
    // Maps, lists of lists, references to lists and unsupported simple types
    // have no fields to walk.
    return strfmt::Error{strfmt::sprintf(
        "parse %s of type %s error: custom type should be a struct, a pointer to a struct or an array of them",
        {task.Namespace, ostrelTypeName("", task.Field->type)})};
  }

  std::map<std::string, CustomField> fields;
  for (const meta::FieldEntry& field : current->fields) {
    const std::string_view json = getValidJSONTag(current, field);
    if (json.empty()) continue;
    std::string ns = makeNamespace(task.Namespace, json);
    if (described) {
      auto [entry, err] = createCustomField(ns, current, field);
      if (err) return err;
      fields.insert_or_assign(std::string(json), std::move(entry));
    }
    if (isSimple(field)) {
      if (described) continue;
      if (auto err = addFieldToModel(ns, model, current, field)) return err;
      continue;
    }
    work.push_back({std::move(ns), &field, current, listField || task.OnlyParseType});
  }

  if (described) model->Types.insert_or_assign(ostrelTypeName(task.Namespace, current), std::move(fields));
  if (tagged && !task.OnlyParseType) {
    return addFieldToModel(task.Namespace + ".*", model, task.ParentType, *task.Field);
  }
  return std::nullopt;
}

}  // namespace

std::string makeNamespace(std::string_view parent, std::string_view current) {
  if (parent.empty()) return std::string(current);
  std::string ns;
  ns.reserve(parent.size() + 1 + current.size());
  ns.append(parent).append(1, '.').append(current);
  return ns;
}

strfmt::MaybeError parseStructTagsFromState(AdapterModel* model, const meta::Any& state) {
  const meta::Type* root = state.type();
  if (root == nullptr) return strfmt::Error{"The state <nil> should be a pointer to a struct"};
  if (root->kind == meta::Kind::Pointer) root = root->elem;
  if (root->kind != meta::Kind::Record) {
    return strfmt::Error{strfmt::sprintf("The state %s should be a pointer to a struct", {ostrelTypeName("", root)})};
  }

  // The root record holds no resources of its own: its simple fields are
  // refused, its other fields are queued.
  std::deque<bfsTask> work;
  for (const meta::FieldEntry& field : root->fields) {
    const std::string_view json = getValidJSONTag(root, field);
    if (json.empty()) continue;
    if (isSimple(field)) return strfmt::Error{strfmt::sprintf("cannot have first level resources: %s", {field.name})};
    work.push_back({std::string(json), &field, root, false});
  }
  while (!work.empty()) {
    const bfsTask task = std::move(work.front());
    work.pop_front();
    if (auto err = runTask(task, model, work)) return err;
  }
  return std::nullopt;
}

}  // namespace skelvane::sdk
