// The per-user store's file, of any content (hand-edited, damaged, from an
// older program): every query answers without running past it, and storing
// a value keeps every other value as it was.

#include <string>

#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/input_file.h"
#include "platform/registry_store.h"
#include "platform/win_error.h"

using namespace qvn;

namespace {

constexpr char16_t kKey[] = u"Software\\Varnel\\Quorvane";

struct Value {
  uint32_t status = 0;
  uint32_t type = 0;
  std::string bytes;
};

// Asks twice: a null buffer first gets the byte count, then a buffer of that size gets the data. A
// failed first call returns its status with empty bytes, so absent values can be compared too.
Value Query(const RegistryStore& store, const char16_t* name) {
  Value v;
  uint32_t size = 0;
  v.status = store.QueryValue(kKey, name, &v.type, nullptr, &size);
  if (v.status != ERROR_SUCCESS) return v;
  v.bytes.resize(size);
  // Kept apart from size because the call may rewrite it; the check then proves both calls gave
  // the same length.
  uint32_t room = size;
  v.status = store.QueryValue(kKey, name, &v.type, v.bytes.data(), &room);
  FUZZ_CHECK(v.status == ERROR_SUCCESS && room == size);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::InputFile file("registry");
  file.Write(data, size);
  RegistryStore store(file.nativePath());

  // FuzzNewValue must stay out of this list, since the write below changes it.
  const char16_t* names[] = {u"HomeFolderPath", u"StoredPasswordPassPhrase", u"Other"};
  Value before[3];
  for (int i = 0; i < 3; ++i) before[i] = Query(store, names[i]);
  std::u16string text;
  // The result is ignored because damaged content may hold no readable string.
  store.ReadString(kKey, u"HomeFolderPath", text);

  const char16_t fresh[] = u"/home/fuzz";
  if (store.WriteString(kKey, u"FuzzNewValue", fresh) != ERROR_SUCCESS) return 0;
  // A name that failed before the write must fail with the same status after it.
  for (int i = 0; i < 3; ++i) {
    Value after = Query(store, names[i]);
    FUZZ_CHECK(after.status == before[i].status && after.type == before[i].type && after.bytes == before[i].bytes);
  }
  std::u16string back;
  FUZZ_CHECK(store.ReadString(kKey, u"FuzzNewValue", back) && back == fresh);
  return 0;
}
