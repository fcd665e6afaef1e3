/*
 * Keeps the short list of recent profile texts in memory and moves it to and from an XML file.
 * Push and Select keep the selected index, edit text and tooltip in step with the entries, and
 * Push marks the list dirty. Reading resets the whole state before it fills the list, and writing
 * puts the entries into the tree already on disk.
 */
#include "app/model/recent_profiles.h"

#include "foundation/xml_file.h"
#include "foundation/xml_node.h"
#include "platform/string_compare.h"

namespace qvn {

namespace {

constexpr char16_t kRoot[] = u"RecentProfiles";
constexpr char16_t kItem[] = u"Item";
constexpr char16_t kPath[] = u"Path";

// The root element among the top-level elements, or none.
IKwXmlNode* FindRoot(IKwXmlNode* document) {
  for (IKwXmlNode* n = document; n; n = n->nextSibling) {
    if (n->name && std::u16string_view(n->name) == kRoot) return n;
  }
  return nullptr;
}

}  // namespace

void RecentProfiles::Push(const std::u16string& text) {
  int32_t found = -1;
  // The exact match needs a pass of its own. With "office" above "Office", pushing "Office" must
  // move the second entry; a single pass ignoring case would stop at the first and change nothing.
  for (size_t i = 0; i < entries.size() && found < 0; ++i) {
    if (entries[i] == text) found = int32_t(i);
  }
  for (size_t i = 0; i < entries.size() && found < 0; ++i) {
    if (lstrcmpiW(entries[i].c_str(), text.c_str()) == 0) found = int32_t(i);
  }
  if (found == 0) return;
  if (found > 0) entries.erase(entries.begin() + found);
  entries.insert(entries.begin(), text);
  // At most one entry is dropped, as the list held no more than the maximum before the insert.
  if (entries.size() > kMaxRecentProfiles) entries.pop_back();
  Select(0);
  dirty = true;
}

void RecentProfiles::Select(int32_t index) {
  // An index out of range changes nothing, so the Select(0) after reading an empty list leaves
  // selected at -1.
  if (index < 0 || size_t(index) >= entries.size()) return;
  selected = index;
  editText = entries[size_t(index)];
  tooltip = editText;
}

void RecentProfiles::RevertEdit() {
  editText = selected >= 0 && size_t(selected) < entries.size() ? entries[size_t(selected)] : std::u16string();
  tooltip = editText;
}

void ReadRecentProfiles(RecentProfiles& list, const char16_t* path) {
  IKwXmlNode* document = nullptr;
  // The result can be ignored: without a document no root is found and the list stays empty.
  LoadXmlFile(document, path);
  list.entries.clear();
  list.editText.clear();
  list.tooltip.clear();
  list.selected = -1;
  list.dirty = false;
  if (IKwXmlNode* root = FindRoot(document)) {
    // Only accepted entries count towards the limit, so skipped children do not use up places.
    for (IKwXmlNode* child = root->firstChild; child && list.entries.size() < kMaxRecentProfiles;
         child = child->nextSibling) {
      if (!child->name || std::u16string_view(child->name) != kItem) continue;
      const char16_t* value = child->GetAttribute(kPath, nullptr);
      if (value && value[0]) list.entries.emplace_back(value);
    }
    list.Select(0);
  }
  FreeXmlDocument(document);
}

void WriteRecentProfiles(RecentProfiles& list, const char16_t* path) {
  IKwXmlNode* document = nullptr;
  if (!LoadXmlFile(document, path) || !document) {
    FreeXmlDocument(document);
    // A file that cannot be loaded, or has no nodes, is replaced by a new tree.
    document = new IKwXmlNode(kRoot);
  }
  IKwXmlNode* root = IKwXmlNode::FindPath(document, kRoot, nullptr, true);
  if (!root) {
    FreeXmlDocument(document);
    return;
  }
  root->DeleteChildren();
  size_t n = list.entries.size() < kMaxRecentProfiles ? list.entries.size() : kMaxRecentProfiles;
  // Going backwards with PrependChild gives the right order: for A, B the loop adds B, then puts A
  // in front of it.
  for (size_t i = n; i-- > 0;) {
    IKwXmlNode* item = root->PrependChild(kItem);
    item->SetAttribute(kPath, list.entries[i].c_str());
  }
  SaveXmlFile(path, document);
  list.dirty = false;
  FreeXmlDocument(document);
}

}  // namespace qvn
