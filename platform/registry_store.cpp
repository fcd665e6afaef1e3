/*
 * Stores registry-style values in one text file of [key] sections and name=value lines. A query
 * reads the file into lines, Locate finds those of the key and name, and ParseValue turns the
 * first one it can parse into a type and bytes. For a change, Rewrite takes the locks, reads the
 * file, lets the caller's function edit the lines and writes the whole text back. Nothing is
 * cached between calls. ReadString and WriteString sit on top and convert between UTF-16 strings
 * and little-endian bytes.
 */
#include "platform/registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/string_compare.h"
#include "platform/win_error.h"

namespace qvn {
namespace {

std::mutex gWriteMutex;

constexpr char kHex[] = "0123456789abcdef";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Utf8Of(const std::u16string& text) {
  std::string out;
  if (text.empty()) return out;
  auto n = static_cast<int32_t>(text.size());
  int32_t size = WideCharToMultiByte(CP_UTF8, 0, text.data(), n, nullptr, 0);
  out.resize(static_cast<size_t>(size));
  WideCharToMultiByte(CP_UTF8, 0, text.data(), n, out.data(), size);
  return out;
}

std::u16string WideOf(const std::string& bytes) {
  std::u16string out;
  if (bytes.empty()) return out;
  auto n = static_cast<int32_t>(bytes.size());
  int32_t size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), n, nullptr, 0);
  out.resize(static_cast<size_t>(size));
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), n, out.data(), size);
  return out;
}

// "%XX" for control bytes, "%" and the given specials.
std::string Escape(const std::string& bytes, const char* specials) {
  std::string out;
  for (char c : bytes) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative without this cast; they
    // would pass for control bytes and give kHex a negative index.
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || c == '%' || std::strchr(specials, c)) {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A "%" without two hex digits after it stays as it is, so "100%" is unchanged while "%3d"
    // becomes "=".
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) << 4 | HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A name holding one of these would otherwise be split at the wrong "=" or pass for a section or
// comment line. "a=b" is stored as "a%3db".
const char kNameSpecials[] = "=[];#";
const char kKeySpecials[] = "[]";

struct Value {
  uint32_t type = REG_NONE;
  std::vector<uint8_t> bytes;
};

// Parses the part after "=": "sz:" text or "hex(type):" digits.
bool ParseValue(const std::string& text, Value& out) {
  if (text.compare(0, 3, "sz:") == 0) {
    // The units go out low byte first with a terminator added: "sz:A" gives 41 00 00 00, so the
    // size reported for text counts the final zero unit.
    std::u16string units = WideOf(Unescape(text.substr(3)));
    out.type = REG_SZ;
    out.bytes.clear();
    for (char16_t u : units) {
      out.bytes.push_back(static_cast<uint8_t>(u & 0xFF));
      out.bytes.push_back(static_cast<uint8_t>(u >> 8));
    }
    out.bytes.push_back(0);
    out.bytes.push_back(0);
    return true;
  }
  if (text.compare(0, 4, "hex(") != 0) return false;
  size_t close = text.find("):", 4);
  if (close == std::string::npos || close == 4) return false;
  uint64_t type = 0;
  for (size_t i = 4; i < close; ++i) {
    // Tested before the multiplication, so type stays well within 64 bits. 4294967296 gets through
    // here, as 429496729 is not above the limit before the last digit, and is refused by the
    // 32-bit test after the loop.
    if (text[i] < '0' || text[i] > '9' || type > 0xFFFFFFFFull / 10) return false;
    type = type * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  if (type > 0xFFFFFFFFull) return false;
  std::string digits = text.substr(close + 2);
  if (digits.size() % 2) return false;
  out.type = static_cast<uint32_t>(type);
  out.bytes.clear();
  for (size_t i = 0; i < digits.size(); i += 2) {
    int hi = HexValue(digits[i]);
    int lo = HexValue(digits[i + 1]);
    // By now out holds the type and perhaps some of the bytes, so a caller may use it only after
    // true.
    if (hi < 0 || lo < 0) return false;
    out.bytes.push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  return true;
}

// The line for a value: text form when it is well-formed text.
std::string FormatValue(const std::u16string& name, uint32_t type, const uint8_t* data, uint32_t size) {
  std::string line = Escape(Utf8Of(name), kNameSpecials) + "=";
  // Text needs whole UTF-16 units ending in a zero. For REG_SZ, which is 1, the bytes 41 00 00 00
  // become "sz:A", while 41 00 alone has no terminator and becomes "hex(1):4100".
  bool text = (type == REG_SZ) && size >= 2 && size % 2 == 0;
  std::u16string units;
  if (text) {
    for (uint32_t i = 0; i + 1 < size; i += 2) units.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    text = units.back() == 0;
    units.pop_back();
    for (size_t i = 0; text && i < units.size(); ++i) {
      char16_t u = units[i];
      // Inner zeros and unpaired surrogates force the hex form; a lone surrogate has no valid
      // UTF-8 encoding and would not come back the same.
      if (u == 0) text = false;
      if (u >= 0xD800 && u <= 0xDBFF) {
        if (i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
          ++i;
        else
          text = false;
      } else if (u >= 0xDC00 && u <= 0xDFFF) {
        text = false;
      }
    }
  }
  if (text) return line + "sz:" + Escape(Utf8Of(units), "");
  line += "hex(" + std::to_string(type) + "):";
  for (uint32_t i = 0; i < size; ++i) {
    line += kHex[data[i] >> 4];
    line += kHex[data[i] & 0xF];
  }
  return line;
}

// A CR counts as a blank: the reader drops only one CR at a line end and a
// rewrite writes none, so a line ending in more than one must not change
// its meaning when the file is written again.
std::string Trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return std::string();
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// The store's lines. False (with the errno code) when the file exists but
// cannot be read: a writer must then not replace it.
bool ReadLines(const std::string& file, std::vector<std::string>& lines, uint32_t& error) {
  lines.clear();
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A store that does not exist yet counts as an empty one, which lets the first write create
    // it.
    if (errno == ENOENT) return true;
    error = WinErrorFromErrno(errno);
    return false;
  }
  std::string all;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = WinErrorFromErrno(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    all.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return true;
}

// Whether a line opens a section; its key in *key.
bool SectionOf(const std::string& line, std::u16string* key) {
  std::string t = Trimmed(line);
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
  *key = WideOf(Unescape(t.substr(1, t.size() - 2)));
  return true;
}

// Whether a line holds a value; its name and the text after "=".
bool ValueOf(const std::string& line, std::u16string* name, std::string* rest) {
  std::string t = Trimmed(line);
  if (t.empty() || t[0] == ';' || t[0] == '#' || t[0] == '[') return false;
  size_t eq = t.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  *name = WideOf(Unescape(t.substr(0, eq)));
  *rest = t.substr(eq + 1);
  return true;
}

// lstrcmpiW ignores case, so keys and names match as in the Windows registry; a null b counts as
// empty.
bool Same(const std::u16string& a, const char16_t* b) { return lstrcmpiW(a.c_str(), b ? b : u"") == 0; }

// The lines of every value of that key and name, in order; and where the
// key's (first) section ends.
struct Located {
  std::vector<size_t> values;
  ptrdiff_t sectionEnd = -1;  // index after the section's last line
};

// A key may have several sections; values collects matches from all of them, while sectionEnd
// follows only the first. Blank lines at its end are not counted: for the lines "[a]", "x=sz:1",
// "", "[b]" and key a it is 2, so a new value goes in above the blank line.
Located Locate(const std::vector<std::string>& lines, const char16_t* key, const char16_t* name) {
  Located found;
  bool inKey = false;
  bool firstSection = true;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::u16string section;
    if (SectionOf(lines[i], &section)) {
      if (inKey) firstSection = false;
      inKey = Same(section, key);
      if (inKey && firstSection) found.sectionEnd = static_cast<ptrdiff_t>(i + 1);
      continue;
    }
    if (!inKey) continue;
    std::u16string valueName;
    std::string rest;
    if (firstSection && !Trimmed(lines[i]).empty()) found.sectionEnd = static_cast<ptrdiff_t>(i + 1);
    if (ValueOf(lines[i], &valueName, &rest) && Same(valueName, name)) found.values.push_back(i);
  }
  return found;
}

// Creates the missing folders of the store's path (mode 0700).
void CreateFoldersFor(const std::string& file) {
  // The search starts at the second character so that the root is skipped. "/a/b/c" makes "/a" and
  // "/a/b"; results are ignored, since mkdir also fails for a folder that exists.
  for (size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1)) {
    mkdir(file.substr(0, slash).c_str(), 0700);
  }
}

// Runs a change of the lines under the store's locks and writes the result.
template <typename Change>
uint32_t Rewrite(const std::string& file, Change change) {
  std::lock_guard<std::mutex> guard(gWriteMutex);
  CreateFoldersFor(file);
  // The lock is on a file of its own because the store itself is replaced by the write. The flock
  // is for other processes, the mutex for threads of this one.
  int lock = open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock >= 0) {
    while (flock(lock, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  struct Unlock {
    int fd;
    ~Unlock() {
      if (fd >= 0) close(fd);
    }
  } unlock{lock};

  std::vector<std::string> lines;
  uint32_t error = ERROR_SUCCESS;
  // Read only after the locking above, so that a change another writer has just finished is kept.
  if (!ReadLines(file, lines, error)) return error;
  uint32_t status = change(lines);
  if (status != ERROR_SUCCESS) return status;
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  if (!WriteFileAtomically(file, all.data(), all.size(), FileAccess::OwnerOnly)) return GetLastError();
  return ERROR_SUCCESS;
}

}  // namespace

RegistryStore RegistryStore::ForUser(const UserFolders& folders) {
  // Without a configuration folder the path stays empty; the methods then report failure and touch
  // no file.
  return RegistryStore(folders.configHome.empty() ? std::string() : folders.configHome + "/Varnel/Quorvane/registry");
}

uint32_t RegistryStore::QueryValue(const char16_t* key, const char16_t* name, uint32_t* type, void* data,
                                   uint32_t* size) const {
  std::vector<std::string> lines;
  uint32_t error = ERROR_SUCCESS;
  if (file_.empty()) return ERROR_FILE_NOT_FOUND;
  if (!ReadLines(file_, lines, error)) return error;
  Value value;
  bool found = false;
  // A line that cannot be parsed is passed over, and a later one for the same name can still
  // answer.
  for (size_t i : Locate(lines, key, name).values) {
    std::u16string n;
    std::string rest;
    if (ValueOf(lines[i], &n, &rest) && ParseValue(rest, value)) {
      found = true;
      break;
    }
  }
  if (!found) return ERROR_FILE_NOT_FOUND;
  if (type) *type = value.type;
  uint32_t needed = static_cast<uint32_t>(value.bytes.size());
  if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  // *size gets the needed count even when the buffer is too small, so the caller can allocate and
  // ask again. With 4 bytes stored and room for 2, the result is ERROR_MORE_DATA and a size of 4.
  uint32_t room = *size;
  *size = needed;
  if (!data) return ERROR_SUCCESS;
  if (room < needed) return ERROR_MORE_DATA;
  if (needed) std::memcpy(data, value.bytes.data(), needed);
  return ERROR_SUCCESS;
}

uint32_t RegistryStore::SetValue(const char16_t* key, const char16_t* name, uint32_t type, const void* data,
                                 uint32_t size) {
  if (file_.empty() || !key) return ERROR_PATH_NOT_FOUND;
  if (size && !data) return ERROR_INVALID_PARAMETER;
  std::u16string valueName = name ? name : u"";
  std::string line = FormatValue(valueName, type, static_cast<const uint8_t*>(data), size);
  return Rewrite(file_, [&](std::vector<std::string>& lines) {
    Located found = Locate(lines, key, name);
    if (!found.values.empty()) {
      lines[found.values[0]] = line;
      for (size_t k = found.values.size(); k-- > 1;) lines.erase(lines.begin() + static_cast<ptrdiff_t>(found.values[k]));
    } else if (found.sectionEnd >= 0) {
      lines.insert(lines.begin() + found.sectionEnd, line);
    } else {
      if (!lines.empty() && !Trimmed(lines.back()).empty()) lines.push_back(std::string());
      lines.push_back("[" + Escape(Utf8Of(key), kKeySpecials) + "]");
      lines.push_back(line);
    }
    return ERROR_SUCCESS;
  });
}

uint32_t RegistryStore::DeleteValue(const char16_t* key, const char16_t* name) {
  if (file_.empty() || !key) return ERROR_FILE_NOT_FOUND;
  {
    // Nothing to delete: leave the store (and its folder) alone.
    uint32_t size = 0;
    if (QueryValue(key, name, nullptr, nullptr, &size) == ERROR_FILE_NOT_FOUND) return ERROR_FILE_NOT_FOUND;
  }
  return Rewrite(file_, [&](std::vector<std::string>& lines) -> uint32_t {
    Located found = Locate(lines, key, name);
    // Looked up again, as the first check ran without the locks and another writer may have
    // removed the value since.
    if (found.values.empty()) return ERROR_FILE_NOT_FOUND;
    for (size_t k = found.values.size(); k-- > 0;) lines.erase(lines.begin() + static_cast<ptrdiff_t>(found.values[k]));
    return ERROR_SUCCESS;
  });
}

bool RegistryStore::ReadString(const char16_t* key, const char16_t* name, std::u16string& out) const {
  out.clear();
  uint32_t type = REG_NONE;
  uint32_t size = 0;
  if (QueryValue(key, name, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  std::vector<uint8_t> bytes(size);
  // This reads the file a second time. If the value has grown, ERROR_MORE_DATA makes the call
  // fail; if it has shrunk, size is lowered and the loop stops at the new end.
  if (QueryValue(key, name, &type, bytes.data(), &size) != ERROR_SUCCESS) return false;
  for (uint32_t i = 0; i + 1 < size; i += 2) {
    auto unit = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
    if (unit == 0) break;
    out.push_back(unit);
  }
  return true;
}

uint32_t RegistryStore::WriteString(const char16_t* key, const char16_t* name, const char16_t* text) {
  std::vector<uint8_t> bytes;
  for (const char16_t* p = text ? text : u""; *p; ++p) {
    bytes.push_back(static_cast<uint8_t>(*p & 0xFF));
    bytes.push_back(static_cast<uint8_t>(*p >> 8));
  }
  // FormatValue picks the text form only when the data ends in a zero unit. For an empty or null
  // text these two bytes are all there is, and the value is stored as "sz:".
  bytes.push_back(0);
  bytes.push_back(0);
  return SetValue(key, name, REG_SZ, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

}  // namespace qvn
