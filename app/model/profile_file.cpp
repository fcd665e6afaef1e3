/*
 * Connects a profile file on disk with the editor's grid and port list. Load and Save each build a
 * temporary tree, pass its root to ExchangeProfileSettings and give the resulting PortMap element
 * to the port list. The status and error kept from Load decide whether a later Save may go ahead,
 * so Load comes first for an existing file.
 */
#include "app/model/profile_file.h"

#include <string_view>

#include "app/model/profile_exchange.h"
#include "foundation/xml_file.h"
#include "foundation/xml_node.h"
#include "platform/string_compare.h"
#include "platform/win_error.h"

namespace qvn {

namespace {

// Owns the tree and frees it on every way out of Load and Save, so nodes taken from it must not be
// kept longer.
struct Document {
  IKwXmlNode* root = nullptr;
  ~Document() { FreeXmlDocument(root); }
};

// Reads the file; a missing one gives an empty document.
ProfileReadStatus ReadDocument(const std::u16string& path, Document& doc, uint32_t& error) {
  if (LoadXmlFile(doc.root, path.c_str())) return ProfileReadStatus::kRead;
  // Read at once, before another system call can replace it.
  error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return ProfileReadStatus::kMissing;
  return ProfileReadStatus::kUnreadable;
}

// The "QuorvaneProfile" element among the top-level nodes, appended at the
// end of the top level when it is missing.
IKwXmlNode* ProfileRoot(Document& doc) {
  if (!doc.root) doc.root = new IKwXmlNode(u"QuorvaneProfile");
  return IKwXmlNode::FindPath(doc.root, u"QuorvaneProfile", nullptr, true);
}

}  // namespace

ProfileReadStatus ProfileFile::Load(IKwGrid* grid, PortMapList* ports) {
  Document doc;
  error_ = 0;
  status_ = ReadDocument(path_, doc, error_);  // a file that cannot be read opens with the defaults
  IKwXmlNode* portMap = nullptr;
  if (grid) {
    portMap = ExchangeProfileSettings(*grid, ProfileRoot(doc), false);
  } else if (doc.root) {
    // Without a grid nothing is created here, so portMap may stay null and the port list has to
    // accept that.
    portMap = IKwXmlNode::FindPath(doc.root, u"QuorvaneProfile/Local/PortMap", nullptr, false);
  }
  if (ports) ports->ReadPortMap(portMap);
  return status_;
}

bool ProfileFile::Save(IKwGrid* grid, const PortMapList* ports) {
  if (status_ == ProfileReadStatus::kUnreadable) {
    SetLastError(error_);
    return false;
  }
  Document doc;
  uint32_t error = 0;
  // A file that has vanished since Load counts as missing, not unreadable, and is created anew
  // from the grid.
  if (ReadDocument(path_, doc, error) == ProfileReadStatus::kUnreadable) {
    error_ = error;
    SetLastError(error);
    return false;
  }
  IKwXmlNode* root = ProfileRoot(doc);
  IKwXmlNode* portMap = grid ? ExchangeProfileSettings(*grid, root, true)
                             : IKwXmlNode::FindPath(nullptr, u"Local/PortMap", root, true);
  if (ports) ports->WritePortMap(portMap);
  if (!SaveXmlFile(path_.c_str(), doc.root, FileAccess::OwnerOnly)) {
    error_ = GetLastError();
    return false;
  }
  // The file now exists with known content, so a status of kMissing from Load no longer applies.
  status_ = ProfileReadStatus::kRead;
  return true;
}

std::u16string ProfileEditorTitle(const char16_t* path) {
  std::u16string_view name = path ? path : u"";
  size_t slash = name.find_last_of(u"/\\");
  if (slash != name.npos) name.remove_prefix(slash + 1);
  size_t dot = name.rfind(u'.');
  // Only the last dot counts: "a/Office.v2.QVN" gives "Office.v2 | Edit", while "notes.txt" keeps
  // its ending.
  if (dot != name.npos && lstrcmpiW(std::u16string(name.substr(dot)).c_str(), u".qvn") == 0) name = name.substr(0, dot);
  if (name.empty()) return u"Edit";
  return std::u16string(name) + u" | Edit";
}

}  // namespace qvn
