// The bounded wire reader that every parser of outside bytes goes through:
// any sequence of reads over any bytes stays inside them, a failure sticks,
// and the bytes handed out are exactly the ones that were there. The SSH
// writer's encodings read back as written.
//
// Input: uint16 length and the bytes under the reader, then the reads: one
// byte each (modulo 8), a skip followed by its uint16 count.

#include <cstring>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/input_cursor.h"
#include "ssh/codec/ssh_reader.h"
#include "ssh/codec/ssh_writer.h"

using namespace qvn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputCursor input(data, size);
  std::vector<uint8_t> wire = input.TakeBytes(input.TakeUint16());
  const uint8_t* begin = wire.empty() ? nullptr : wire.data();
  const uint8_t* end = begin + wire.size();
  SshReader reader(begin, wire.size());
  bool failed = false;
  while (input.remaining() > 0) {
    size_t before = reader.Remaining();
    bool ok = false;
    switch (input.TakeByte() % 8) {
      case 0: { uint8_t b; ok = reader.ReadByte(b); break; }
      case 1: { bool b; ok = reader.ReadBool(b); break; }
      case 2: { uint32_t v; ok = reader.ReadUint32(v); break; }
      case 3: { uint64_t v; ok = reader.ReadUint64(v); break; }
      case 4: {
        const uint8_t* p = nullptr;
        uint32_t n = 0;
        ok = reader.ReadString(p, n);
        if (ok) {
          FUZZ_CHECK(n <= before - 4 && (n == 0 || (p >= begin && p + n <= end)));
          volatile uint8_t sink = 0;
          for (uint32_t i = 0; i < n; ++i) sink = sink ^ p[i];
        }
        break;
      }
      case 5: { std::string s; ok = reader.ReadString(s); break; }
      case 6: {
        std::string_view text;
        ok = reader.ReadCString(text);
        if (ok) FUZZ_CHECK(text.find('\0') == std::string_view::npos && text.size() <= before - 4);
        break;
      }
      default: ok = reader.Skip(input.TakeUint16()); break;
    }
    if (failed) FUZZ_CHECK(!ok && reader.Remaining() == 0);
    if (!ok) failed = true;
    FUZZ_CHECK(reader.ok() == !failed);
    FUZZ_CHECK(reader.Remaining() <= before);
  }

  // Writer and reader agree on every encoding.
  IKwByteString bytes;
  SshWriter writer(bytes);
  writer.PutUint32(uint32_t(wire.size()));
  writer.PutString(wire.data(), wire.size());
  writer.PutMpintMagnitude(wire.data(), wire.size());
  SshReader back(bytes.Bytes(), size_t(bytes.length));
  uint32_t n = 0;
  std::string s;
  const uint8_t* mpint = nullptr;
  uint32_t mpintLength = 0;
  FUZZ_CHECK(back.ReadUint32(n) && n == wire.size());
  FUZZ_CHECK(back.ReadString(s) && s.size() == wire.size());
  FUZZ_CHECK(s.empty() || std::memcmp(s.data(), wire.data(), s.size()) == 0);
  FUZZ_CHECK(back.ReadString(mpint, mpintLength) && back.Remaining() == 0);
  FUZZ_CHECK(mpintLength == 0 || (mpint[0] != 0 || (mpintLength > 1 && (mpint[1] & 0x80))));
  return 0;
}
