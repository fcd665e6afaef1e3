#pragma once
// Reading XML files into the tree and writing the tree back.
//
// The reader is tolerant: it never fails on malformed input, keeps what it
// could read, and reports nothing; callers look for their root element and
// fall back to their defaults when it is missing. It reads elements and
// attributes only (text, comments, declarations and document types are
// passed over) and works without recursion, so no nesting depth can
// exhaust the stack. Every tree it gives is one the writer writes so that
// it reads back the same (an attribute without a value comes back with an
// empty one): names and values the writer could not write back whole are
// cleaned as they are read.
//
// The writer refuses a name that the reader would give back as another one
// or not at all, so no save renames or loses an element or an attribute
// (a value's control units other than TAB, LF and CR still read back as
// blanks, as the reader's value rules say). It has a fixed layout: the declaration line, one TAB of
// indentation per level, every attribute on a line of its own, CR LF line
// ends, UTF-8 without a byte-order mark.

#include <cstdint>

#include "foundation/byte_string.h"
#include "foundation/xml_node.h"
#include "platform/atomic_file.h"

namespace qvn {

// Where the writer puts its bytes: one call per piece of the layout.
class IKwByteSink {
 public:
  virtual ~IKwByteSink() = default;
  virtual bool Write(const char* bytes, int32_t length) = 0;
};

// A sink that collects the bytes in memory. Its buffer doubles when it
// grows, so collecting a large document costs linear time.
class IKwByteStringSink : public IKwByteSink {
 public:
  bool Write(const char* bytes, int32_t length) override {
    if (length <= 0) return true;
    if (length > INT32_MAX - bytes_.length) return false;
    int32_t needed = bytes_.length + length;
    if (needed > bytes_.capacity) {
      int32_t doubled = bytes_.capacity > INT32_MAX / 2 ? INT32_MAX : bytes_.capacity * 2;
      bytes_.Grow(needed > doubled ? needed : doubled);
    }
    bytes_.AppendBytes(bytes, length);
    return true;
  }
  const IKwByteString& bytes() const { return bytes_; }

 private:
  IKwByteString bytes_;
};

// Reads the file and parses it into document, replacing the old tree.
// 0 (document unchanged, last error set) when the file cannot be read;
// otherwise 1, whatever the bytes held.
int LoadXmlFile(IKwXmlNode*& document, const char16_t* path);

// Deletes the existing tree, then parses the bytes (UTF-8) into document.
void ParseXmlDocument(IKwXmlNode*& document, const IKwByteString& bytes);

// Writes the document whole to a temporary file beside path and renames it
// over path, so a failure (full disk, crash) leaves the old file as it was.
// access = OwnerOnly for files that hold scrambled passwords. 1 on
// success; 0, with the last error set, otherwise (ERROR_INVALID_DATA for a
// tree holding a name the reader could not give back, see xml_names.h).
int SaveXmlFile(const char16_t* path, const IKwXmlNode* document, FileAccess access = FileAccess::Default);

// Writes the declaration and the document; 0 as soon as one write fails,
// and 0 with ERROR_INVALID_DATA at the first element holding a name the
// reader could not give back.
int WriteXmlDocument(IKwByteSink& file, const IKwXmlNode* document);

}  // namespace qvn
