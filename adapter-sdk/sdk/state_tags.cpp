// Resource entries and described fields: reading a field's state tag, filing
// a resource in the config lists and "model", describing a field for "types".
#include "skelvane/log/exported.h"
#include "skelvane/sdk/internal/state.h"

namespace skelvane::sdk {
namespace {

// A missing or unusable description operation costs one warning, no failure.
std::string describe(const meta::Type* typ, const meta::FieldEntry& field) {
  auto [text, err] = parseDescription(typ, field);
  if (err) logutil::Warn(*err);
  return std::move(text);
}

void append(meta::List<std::string>& list, std::string_view ns) {
  if (!list) list.emplace();
  list->emplace_back(ns);
}

}  // namespace

std::tuple<std::string_view, bool, strfmt::MaybeError> getValidStateTag(std::string_view ns,
                                                                        const meta::FieldEntry& field) {
  const meta::StateTag& tag = field.state;
  switch (tag.form) {
    case meta::StateTag::Form::Valid:
      return {tag.stateType, tag.sensitive, std::nullopt};
    case meta::StateTag::Form::TooManyParts:
      return {{}, false,
              strfmt::Error{strfmt::sprintf("parse resource '%s' state tag '%s' error: the correct syntax should be "
                                            "'state:\"stateType[,sensitive]\"' or 'state:\"sensitive\"'",
                                            {ns, field.stateTag})}};
    case meta::StateTag::Form::BadSensitive:
      break;
  }
  return {{}, false,
          strfmt::Error{strfmt::sprintf(
              "parse resource '%s' state tag error: invalid sensitive tag '%s', it can only be 'sensitive'",
              {ns, tag.secondPart})}};
}

strfmt::MaybeError addFieldToModel(std::string_view ns, AdapterModel* model, const meta::Type* typ,
                                   const meta::FieldEntry& field) {
  auto [stateType, sensitive, err] = getValidStateTag(ns, field);
  if (err) return err;
  if (stateType.empty()) {
    return strfmt::Error{strfmt::sprintf("add resource '%s' to model error: should have state tag", {ns})};
  }
  // Every refusal comes before the append, so a resource is either in a list
  // and in "model", or in neither.
  meta::List<std::string>* list = nullptr;
  if (stateType == "produce") {
    list = &model->Config.Produce;
  } else if (stateType == "optional") {
    list = &model->Config.Optional;
  } else if (stateType == "require") {
    if (ns.ends_with('*')) {
      return strfmt::Error{strfmt::sprintf(
          "parse state type of resource '%s' error, custom type can not be require resources", {ns})};
    }
    list = &model->Config.Require;
  } else {
    return strfmt::Error{strfmt::sprintf(
        "parse state type of resource '%s' error: invalid state type '%s', available types are produce, optional, "
        "require",
        {ns, stateType})};
  }
  append(*list, ns);

  CustomField entry;
  entry.IsSensitive = sensitive;
  entry.Type = ostrelTypeName(ns, field.type);
  entry.Description = describe(typ, field);
  std::string_view key = ns;
  if (key.ends_with(".*")) key.remove_suffix(2);
  model->Model.insert_or_assign(std::string(key), std::move(entry));
  return std::nullopt;
}

std::pair<CustomField, strfmt::MaybeError> createCustomField(std::string_view ns, const meta::Type* typ,
                                                             const meta::FieldEntry& field) {
  // A described field's state type is not judged; only its syntax and the
  // sensitive flag count.
  auto [stateType, sensitive, err] = getValidStateTag(ns, field);
  if (err) return {CustomField{}, std::move(err)};
  CustomField entry;
  entry.Type = ostrelTypeName(ns, field.type);
  entry.IsSensitive = sensitive;
  entry.Description = describe(typ, field);
  return {std::move(entry), std::nullopt};
}

}  // namespace skelvane::sdk
