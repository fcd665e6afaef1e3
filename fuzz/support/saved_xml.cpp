#include "fuzz/support/saved_xml.h"

#include <fstream>
#include <iterator>

#include "foundation/xml_file.h"
#include "platform/file_system.h"

namespace qvn::fuzz {

bool RereadsAsWritten(const std::string& nativePath) {
  std::ifstream f(nativePath, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  IKwXmlNode* doc = nullptr;
  if (LoadXmlFile(doc, WidePath(nativePath).c_str()) != 1) return false;
  IKwByteStringSink sink;
  const bool written = WriteXmlDocument(sink, doc) == 1;
  FreeXmlDocument(doc);
  return written && std::string(sink.bytes().GetString(), static_cast<size_t>(sink.bytes().length)) == bytes;
}

}  // namespace qvn::fuzz
