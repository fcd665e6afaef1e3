#pragma once
// "options.inx" as the dialogs change it: the file is loaded first, changed
// in place and written whole, so the elements and attributes that other
// code wrote stay. Only a missing file starts from an empty document; one
// that exists but cannot be read is never replaced by what a dialog knows.
// The file holds the scrambled proxy password, so it is written owner-only.

#include "foundation/xml_node.h"

namespace qvn {

inline constexpr char16_t kOptionsFileName[] = u"options.inx";
inline constexpr char16_t kOptionsRootName[] = u"QuorvaneOptions";

// An options document and its root element "QuorvaneOptions" (found at the
// top level, or added when missing); frees the document when it goes.
class OptionsDocument {
 public:
  OptionsDocument() = default;
  ~OptionsDocument();
  OptionsDocument(const OptionsDocument&) = delete;
  OptionsDocument& operator=(const OptionsDocument&) = delete;

  // Reads the file. A missing file (or folder) gives an empty document with
  // its root; true. False, with the last error set and no document, when
  // the file exists but cannot be read.
  bool Load(const char16_t* path);
  // An empty document with its root: the defaults.
  void MakeEmpty();
  // Writes the document whole (mode 0600). False, with the last error set,
  // when it cannot be written; the old file then stays as it was.
  bool Save(const char16_t* path) const;

  IKwXmlNode* Root() const { return root_; }

 private:
  IKwXmlNode* document_ = nullptr;
  IKwXmlNode* root_ = nullptr;
};

// The Login Agent switch: "LoginAgent" on the root set to "1" or "0".
// False, and nothing written, when the file cannot be read or written.
bool WriteLoginAgentOption(const char16_t* path, bool enabled);

}  // namespace qvn
