/*
 * Loads an options document, keeps a pointer to its root and writes the document back whole.
 * WriteLoginAgentOption runs that cycle for one attribute and stops before writing when Load
 * fails.
 */
#include "app/model/options_file.h"

#include "foundation/xml_file.h"
#include "platform/win_error.h"

namespace qvn {

OptionsDocument::~OptionsDocument() { FreeXmlDocument(document_); }

bool OptionsDocument::Load(const char16_t* path) {
  FreeXmlDocument(document_);
  root_ = nullptr;
  if (!LoadXmlFile(document_, path)) {
    uint32_t error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return false;
  }
  // Reached for a missing file and also for a successful load that gave no nodes; both start from
  // a new root.
  if (!document_) {
    MakeEmpty();
  } else {
    root_ = IKwXmlNode::FindPath(document_, kOptionsRootName, nullptr, true);
  }
  return true;
}

void OptionsDocument::MakeEmpty() {
  FreeXmlDocument(document_);
  document_ = new IKwXmlNode(kOptionsRootName);
  root_ = document_;
}

bool OptionsDocument::Save(const char16_t* path) const {
  return SaveXmlFile(path, document_, FileAccess::OwnerOnly) == 1;
}

bool WriteLoginAgentOption(const char16_t* path, bool enabled) {
  OptionsDocument options;
  if (!options.Load(path)) return false;
  options.Root()->SetAttribute(u"LoginAgent", enabled ? u"1" : u"0");
  return options.Save(path);
}

}  // namespace qvn
