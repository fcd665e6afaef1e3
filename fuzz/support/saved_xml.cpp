#include "fuzz/support/saved_xml.h"

#include <cstring>

#include "foundation/file_read.h"
#include "foundation/xml_file.h"
#include "platform/file_system.h"

namespace qvn::fuzz {

bool RereadsAsWritten(const std::string& nativePath) {
  IKwByteString bytes;
  if (!ReadFileBytes(WidePath(nativePath).c_str(), bytes)) return false;
  IKwXmlNode* doc = nullptr;
  ParseXmlDocument(doc, bytes);
  IKwByteStringSink sink;
  const bool written = WriteXmlDocument(sink, doc) == 1;
  FreeXmlDocument(doc);
  const IKwByteString& again = sink.bytes();
  return written && again.length == bytes.length &&
         std::memcmp(again.GetString(), bytes.GetString(), static_cast<size_t>(bytes.length)) == 0;
}

}  // namespace qvn::fuzz
