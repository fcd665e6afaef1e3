/*
 * Checks the text and memory records the rest of the program is built on: wide and byte strings,
 * string arrays, byte buffers and memory blocks, along with some free text functions and the wait
 * cursor. Besides the content, the tests look at capacities and buffer addresses, because callers
 * hold these records' fields directly and depend on when a buffer grows, stays or moves. Several
 * cases pass a record a part of its own text, or null and empty input.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/byte_buffer.h"
#include "foundation/byte_string.h"
#include "foundation/mem_block.h"
#include "foundation/string_array.h"
#include "foundation/wait_cursor.h"
#include "foundation/wide_string.h"
#include "foundation/wide_text.h"
#include "platform/code_page.h"
#include "platform/string_compare.h"

using namespace qvn;

// A record that never held text has no buffer, yet GetString gives a readable empty text.
// Appending nothing must not allocate one.
TEST(WideString, ZeroRecordIsEmptyText) {
  IKwWideString s;
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.GetString()[0], 0);
  s.Append(nullptr);
  s.Append(u"");
  EXPECT_EQ(s.buffer, nullptr);
}

TEST(WideString, GrowthIsExact) {
  IKwWideString s(u"abcde");
  EXPECT_EQ(s.capacity, 5);
  s.AppendChars(u"xyz", 3);
  EXPECT_EQ(s.capacity, 8);
  EXPECT_EQ(s.length, 8);
  // The capacity does not count the terminator, so index 8 is valid in a record with capacity 8.
  EXPECT_EQ(s.buffer[8], 0);
}

TEST(ByteString, WideRoundTripThroughUtf8) {
  IKwByteString b;
  // In UTF-8 the three characters take 1 + 2 + 4 = 7 bytes. The last one is a surrogate pair in
  // the source text and has to be converted as one.
  EXPECT_EQ(b.AssignWide(u"h\u00e9\U0001F600", -1, CP_UTF8), 7);
  IKwWideString w;
  w.AssignMultiByte(b.buffer, b.length, CP_UTF8);
  EXPECT_EQ(std::u16string(w.GetString()), u"h\u00e9\U0001F600");
}

TEST(StringArray, SplitCommaListSkipsEmptyPieces) {
  IKwStringArray a;
  // Blanks belong to a piece: "b " keeps its own.
  EXPECT_EQ(IKwStringArray::SplitCommaList(u",a,,b ,", a), 2);
  EXPECT_EQ(std::u16string(a[0]), u"a");
  EXPECT_EQ(std::u16string(a[1]), u"b ");
}

namespace {
std::u16string Text(const IKwWideString& s) { return std::u16string(s.GetString(), s.length); }
}  // namespace

// Assigning no characters empties the text but keeps the memory, so a record filled again and
// again need not allocate each time.
TEST(WideString, AssignZeroKeepsBufferAndCapacity) {
  IKwWideString s(u"hello");
  char16_t* buffer = s.buffer;
  EXPECT_EQ(s.Assign(u"xyz", 0), 0);
  EXPECT_EQ(s.buffer, buffer);
  EXPECT_EQ(s.capacity, 5);
  EXPECT_EQ(s.buffer[0], 0);
  s.AppendChars(u"abc", 3);
  s.AssignMultiByte("q", 0, CP_UTF8);
  EXPECT_EQ(s.length, 0);
  EXPECT_EQ(s.capacity, 5);
  EXPECT_EQ(s.buffer, buffer);
}

TEST(WideString, AppendBackslashAddsOneSeparator) {
  IKwWideString s(u"/a/b/c/");
  // The separator added is "/", whatever the name says, and the result is the new length. A text
  // that already ends in one stays as it is.
  EXPECT_EQ(s.AppendBackslash(), 7);
  EXPECT_EQ(Text(s), u"/a/b/c/");
  IKwWideString e;
  EXPECT_EQ(e.AppendBackslash(), 1);
  EXPECT_EQ(Text(e), u"/");
}

TEST(WideString, PrependBuildsExactBuffer) {
  IKwWideString s(u"cd");
  s.Prepend(u"ab", 2);
  EXPECT_EQ(Text(s), u"abcd");
  EXPECT_EQ(s.capacity, 4);
  // No characters, an empty text and a null pointer each add nothing, whatever length goes with
  // them.
  s.Prepend(u"zz", 0);
  s.Prepend(u"", -1);
  s.Prepend(nullptr, 3);
  EXPECT_EQ(Text(s), u"abcd");
  IKwWideString e;
  e.Prepend(u"xyz", -1);
  EXPECT_EQ(Text(e), u"xyz");
  // A prefix taken from the record's own text.
  s.Prepend(s.buffer + 2, 2);
  // The source "cd" was part of the buffer being replaced, so it has to be copied before that
  // buffer is released.
  EXPECT_EQ(Text(s), u"cdabcd");
}

TEST(WideString, TrimRemovesBlanksAndControlsAtBothEnds) {
  IKwWideString s(u"  a b \r\n");
  s.Trim();
  EXPECT_EQ(Text(s), u"a b");
  IKwWideString blanks(u"    ");
  char16_t* buffer = blanks.buffer;
  blanks.Trim();
  EXPECT_EQ(blanks.length, 0);
  // Trimming a text away completely still keeps its buffer.
  EXPECT_EQ(blanks.buffer, buffer);
  EXPECT_EQ(blanks.buffer[0], 0);
}

TEST(WideString, SetLengthNegativeFindsTerminator) {
  IKwWideString s;
  // Text written straight into the buffer does not change the length. SetLength(-1) has to follow,
  // and it counts up to the terminator.
  char16_t* b = s.GetBuffer(10);
  EXPECT_GE(s.capacity, 10);
  b[0] = u'x';
  b[1] = u'y';
  b[2] = u'z';
  b[3] = 0;
  EXPECT_EQ(s.SetLength(-1), 3);
  EXPECT_EQ(Text(s), u"xyz");
  IKwWideString none;
  EXPECT_EQ(none.SetLength(-1), 0);
  EXPECT_EQ(none.buffer, nullptr);
}

TEST(WideString, SelfAssignmentAndAppendFromOwnBuffer) {
  IKwWideString s(u"abcdef");
  // Source and target overlap here, so the characters have to be moved, not copied as separate
  // ranges.
  s.Assign(s.buffer + 2, -1);
  EXPECT_EQ(Text(s), u"cdef");
  s.AppendChars(s.buffer, 4);  // grows while the source is the old buffer
  EXPECT_EQ(Text(s), u"cdefcdef");
  s.Reassign(s.buffer + 4);
  EXPECT_EQ(Text(s), u"cdef");
  // Reassign makes a new buffer of the exact size: the capacity falls from 8 to 4, where Assign
  // keeps what is there.
  EXPECT_EQ(s.capacity, 4);
}

TEST(WideString, LoadStringGrowsToTheTextAndShrinksExactly) {
  IKwWideString s;
  const char16_t* text = s.LoadString(754);
  EXPECT_EQ(std::u16string(text), u"Session Info");
  EXPECT_EQ(s.capacity, s.length);
  // A record too small for the text loads again at 128 more units.
  IKwWideString small(u"abcde");
  small.LoadString(754);
  EXPECT_EQ(Text(small), u"Session Info");
  // The record ends with exactly the 12 units of the text, although the loading needed more room
  // for a while.
  EXPECT_EQ(small.capacity, 12);
  IKwWideString missing;
  EXPECT_EQ(std::u16string(missing.LoadString(0xFFFFFFF0u)), u"");
}

TEST(ByteString, AssignWideConvertsCompletelyIntoExactBuffer) {
  IKwByteString b("ab");  // capacity 2, too small for the text below
  std::u16string text = u"\u00e9t\u00e9 \u4e2d";  // 2 + 1 + 2 + 1 + 3 bytes
  EXPECT_EQ(b.AssignWide(text.c_str(), -1, CP_UTF8), 9);
  EXPECT_EQ(b.capacity, 9);
  EXPECT_EQ(std::string(b.GetString()), "\xc3\xa9t\xc3\xa9 \xe4\xb8\xad");
  EXPECT_EQ(b.AssignWide(u"x", 0, CP_UTF8), 0);
  EXPECT_EQ(b.length, 0);
  // A null source counts as empty, even with a length beside it.
  EXPECT_EQ(b.AssignWide(nullptr, 4, CP_UTF8), 0);
}

TEST(ByteString, AppendsAndTerminator) {
  IKwByteString b;
  // The length is given, so the zero inside is an ordinary byte and the "c" after it is kept.
  b.AppendBytes("ab\0c", 4);
  b.AppendFill('z', 2);
  b.AppendFill('z', 0);
  b.AppendBytes(nullptr, 3);
  b.Append("");
  EXPECT_EQ(b.length, 6);
  EXPECT_EQ(b.capacity, 6);
  EXPECT_EQ(std::string(b.GetString(), 6), std::string("ab\0czz", 6));
  EXPECT_EQ(b.buffer[6], 0);
  b.Release();
  EXPECT_EQ(b.buffer, nullptr);
  EXPECT_EQ(b.GetString()[0], 0);
}

TEST(StringArray, GrowsInStepsOfSixteenAndCutsOnSetCapacity) {
  IKwStringArray a;
  EXPECT_EQ(a.Add(u"0"), 1);
  EXPECT_EQ(a.capacity, 16);
  for (int i = 1; i < 16; ++i) a.Add(u"x");
  EXPECT_EQ(a.capacity, 16);
  // The 17th item does not fit into 16 places and takes the next step of 16.
  a.Add(u"16");
  EXPECT_EQ(a.capacity, 32);
  EXPECT_EQ(a.count, 17);
  EXPECT_EQ(a.Add(nullptr), 0);
  EXPECT_EQ(a.count, 17);

  IKwStringArray five;
  for (const char16_t* t : {u"a", u"b", u"c", u"d", u"e"}) five.Add(t);
  // A capacity below the count drops the items at the end: "c", "d" and "e" go.
  five.SetCapacity(2);
  EXPECT_EQ(five.count, 2);
  EXPECT_EQ(five.capacity, 2);
  EXPECT_EQ(std::u16string(five[1]), u"b");
  five.Add(u"c");  // full again: the next step of 16
  EXPECT_EQ(five.capacity, 16);
  // Places not used yet hold null.
  EXPECT_EQ(five.items[3], nullptr);
}

TEST(StringArray, SplitOfNothingGivesNoItems) {
  IKwStringArray a;
  a.Add(u"old");
  EXPECT_EQ(IKwStringArray::SplitCommaList(nullptr, a), 0);
  // The earlier item is gone: a split replaces the array's content even when it finds nothing.
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(IKwStringArray::SplitCommaList(u",,,", a), 0);
  EXPECT_EQ(IKwStringArray::SplitCommaList(u"a b,c", a), 2);
  EXPECT_EQ(std::u16string(a[0]), u"a b");
}

TEST(StringArray, SortsWithBothComparators) {
  IKwStringArray a;
  for (const char16_t* t : {u"beta", u"Alpha", u"alpha", u"Beta"}) a.Add(t);
  SortStringArray(a, CompareStrings);
  std::vector<std::u16string> got(a.items, a.items + a.count);
  EXPECT_EQ(got, (std::vector<std::u16string>{u"alpha", u"Alpha", u"beta", u"Beta"}));
  SortStringArray(a, CompareStringsNoCase);
  // Without letter case "alpha" and "Alpha" are equal, and their order among themselves is not
  // fixed. So only the group at each end is checked.
  EXPECT_EQ(lstrcmpiW(a[0], u"ALPHA"), 0);
  EXPECT_EQ(lstrcmpiW(a[3], u"BETA"), 0);
}

TEST(ByteBuffer, ReservesInStepsOf64) {
  struct Case {
    int32_t reserve;
    int32_t capacity;
  };
  // The size is rounded up to a multiple of 64: 65 becomes 128, 64 stays, and 0 allocates nothing.
  for (Case c : {Case{64, 64}, Case{65, 128}, Case{1, 64}, Case{0, 0}}) {
    IKwByteBuffer b;
    b.Reserve(c.reserve);
    EXPECT_EQ(b.capacity, c.capacity) << c.reserve;
  }
  IKwByteBuffer b;
  std::vector<uint8_t> bytes(70);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(b.Append(bytes.data(), 60), 1);
  EXPECT_EQ(b.AppendByte(60), 1);
  EXPECT_EQ(b.Append(bytes.data() + 61, 9), 1);  // crosses 64: moves to a 128-byte block
  EXPECT_EQ(b.capacity, 128);
  // 60 + 1 + 9 = 70 bytes, and the first 61 must have survived the move.
  ASSERT_EQ(b.length, 70);
  EXPECT_EQ(std::memcmp(b.data, bytes.data(), 70), 0);
  EXPECT_EQ(b.Append(nullptr, 3), 0);
  EXPECT_EQ(b.Append(bytes.data(), -1), 0);
  EXPECT_EQ(b.length, 70);
}

TEST(MemBlock, ResizeKeepsWhatIsAsked) {
  struct Case {
    int32_t keep;
    int32_t n;
    int32_t kept;  // bytes of the old content expected at the start
  };
  // A negative keep means the whole old content, and a keep past the old size is held to it: 80 of
  // a 50-byte block copies 50.
  for (Case c : {Case{10, 100, 10}, Case{-1, 100, 50}, Case{0, 100, 0}, Case{80, 100, 50}}) {
    IKwMemBlock m;
    m.Resize(0, 50);
    for (int i = 0; i < 50; ++i) m.data[i] = static_cast<uint8_t>(i + 1);
    ASSERT_NE(m.Resize(c.keep, c.n), nullptr);
    EXPECT_EQ(m.size, c.n);
    for (int i = 0; i < c.kept; ++i) ASSERT_EQ(m.data[i], i + 1) << c.keep;
  }
  IKwMemBlock m;
  uint8_t* data = m.Resize(0, 50);
  // A block is not made smaller: asking for 40 gives back the same 50 bytes.
  EXPECT_EQ(m.Resize(5, 40), data);  // big enough already
  EXPECT_EQ(m.size, 50);
  EXPECT_EQ(m.Resize(0, -3), nullptr);
}

TEST(MemBlock, NegativeSizeNeverHandsOutBytes) {
  // A block marked unusable (negative size) has no bytes to give, whatever
  // the count beside it claims.
  IKwBlob blob;
  blob.block.size = -1;
  blob.count = 16;
  int32_t count = 0;
  EXPECT_EQ(GetBlobData(blob, &count), nullptr);
  // The count is handed out even when the data is refused, so a caller must test the pointer
  // before using the count.
  EXPECT_EQ(count, 16);
  EXPECT_EQ(blob.block.size, 0);
  // A count past the block's size is refused too.
  blob.block.Resize(0, 8);
  EXPECT_EQ(GetBlobData(blob, nullptr), nullptr);
  blob.count = 8;
  // Data is given only when the count is above zero and fits the block; 8 of 8 just fits.
  EXPECT_EQ(GetBlobData(blob, nullptr), blob.block.data);
  blob.count = 0;
  EXPECT_EQ(GetBlobData(blob, nullptr), nullptr);

  IKwMemBlock unusable;
  unusable.size = -5;
  EXPECT_EQ(unusable.Resize(-1, -6), nullptr);  // asks for nothing real
  ASSERT_NE(unusable.Resize(-1, 4), nullptr);   // a real block, nothing copied
  EXPECT_EQ(unusable.size, 4);
}

TEST(WideText, DuplicateAndDigits) {
  char16_t* copy = DuplicateWideString(u"abc");
  EXPECT_EQ(std::u16string(copy), u"abc");
  // The duplicate belongs to the caller and is released with FreeWideText.
  FreeWideText(copy);
  EXPECT_EQ(DuplicateWideString(nullptr), nullptr);
  struct Case {
    const char16_t* text;
    bool digits;
  };
  // Only the ASCII digits count. U+FF11 is a digit one too, in its full-width form, and is
  // refused, as are signs and blanks.
  for (Case c : {Case{u"0", true}, Case{u"0123456789", true}, Case{u"", false}, Case{nullptr, false},
                 Case{u"-1", false}, Case{u" 1", false}, Case{u"1a", false}, Case{u"\uff11", false}}) {
    EXPECT_EQ(IsAllDigits(c.text), c.digits) << (c.text ? std::string(c.text, c.text + WideLength(c.text)) : "null");
  }
}

TEST(WideText, FreeWideStringPairReleasesBoth) {
  IKwWideString pair[2];
  pair[0].Append(u"key one");
  pair[1].Append(u"key two");
  FreeWideStringPair(pair);
  EXPECT_EQ(pair[0].buffer, nullptr);
  EXPECT_EQ(pair[1].buffer, nullptr);
  EXPECT_EQ(pair[1].capacity, 0);
}

namespace {
// Records what the user interface would be asked to do.
class RecordingCursor : public ICursorHooks {
 public:
  std::vector<std::string> calls;
  // The addresses of the two members below serve as cursor handles, which makes them easy to tell
  // apart without real cursors.
  CursorHandle shown = &arrow;
  int arrow = 0;
  int wait = 0;
  CursorHandle LoadWaitCursor() override {
    calls.push_back("load");
    return &wait;
  }
  CursorHandle SetCursor(CursorHandle cursor) override {
    calls.push_back(cursor == &wait ? "set wait" : cursor == &arrow ? "set arrow" : "set other");
    CursorHandle before = shown;
    shown = cursor;
    return before;
  }
};
}  // namespace

TEST(WaitCursor, ShowsWaitAndRestoresOnScopeExitAndException) {
  RecordingCursor hooks;
  InstallCursorHooks(&hooks);
  try {
    IKwWaitCursor wait;
    EXPECT_EQ(hooks.shown, &hooks.wait);
    // The destructor has to restore the cursor while the exception leaves the block.
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(hooks.shown, &hooks.arrow);
  {
    IKwWaitCursor wait;
    EXPECT_EQ(wait.Restore(), &hooks.wait);  // gives what SetCursor returned
    EXPECT_EQ(wait.Restore(), nullptr);      // nothing held any more
  }
  // Each scope gives one load, one set and one restore. After the early Restore in the second, the
  // destructor adds no further call.
  EXPECT_EQ(hooks.calls,
            (std::vector<std::string>{"load", "set wait", "set arrow", "load", "set wait", "set arrow"}));
  // The hooks are a local of this test, so they are taken out before they are destroyed.
  InstallCursorHooks(nullptr);
  IKwWaitCursor headless;  // without a user interface nothing happens
  EXPECT_EQ(headless.previous, nullptr);
}
