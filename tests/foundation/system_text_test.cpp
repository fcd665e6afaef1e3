/*
 * Checks two texts the program exchanges with the system and its settings: the message for an
 * error code, and the comma-separated widths of a list's columns. The error tests cover known and
 * unknown codes, then run through the errno values to see that each ends in a readable message.
 * The width tests use an in-memory list in place of a real control, so that reading and applying
 * can be compared directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/column_widths.h"
#include "foundation/system_error_text.h"
#include "platform/win_error.h"

using namespace qvn;

TEST(FormatSystemError, TextsCodesAndUnknownCodes) {
  IKwWideString out(u"untouched");
  // Code 0 means no error: the call returns false and leaves the output alone.
  EXPECT_FALSE(FormatSystemError(out, 0, true));
  EXPECT_EQ(std::u16string(out.GetString()), u"untouched");

  struct Case {
    uint32_t code;
    bool appendCode;
    const char16_t* text;
  };
  const Case cases[] = {
      {ERROR_ACCESS_DENIED, true, u"Access is denied. (0x00000005)"},
      {ERROR_ACCESS_DENIED, false, u"Access is denied."},
      {WSAEADDRINUSE, true, u"The local address and port are already in use. (0x00002740)"},
      {WSAECONNREFUSED, false, u"The connection was refused by the remote host."},
      {0x1234, true, u"Error Code: 0x00001234"},  // no text: the code once
      {0xdeadbeef, false, u"Error Code: 0xdeadbeef"},
  };
  for (const Case& c : cases) {
    // The same record is used for the whole table, so each call has to replace the text before it.
    EXPECT_TRUE(FormatSystemError(out, c.code, c.appendCode));
    EXPECT_EQ(std::u16string(out.GetString()), c.text) << c.code;
  }
}

TEST(FormatSystemError, EveryMappedErrnoHasAText) {
  // Whatever a failed call stores must be something the user can read.
  for (int err = 1; err < 134; ++err) {
    IKwWideString out;
    ASSERT_TRUE(FormatSystemError(out, WinErrorFromErrno(err), false));
    // Tells the fallback apart by its first letter, so a real message must not begin with "E" or
    // this check would reject it.
    EXPECT_NE(out.GetString()[0], u'E') << "errno " << err;  // not "Error Code: ..."
    ASSERT_TRUE(FormatSystemError(out, WsaErrorFromErrno(err), false));
    EXPECT_NE(out.GetString()[0], u'E') << "errno " << err;
  }
}

namespace {
class FakeList : public IKwListViewColumns {
 public:
  int32_t count;
  // One entry more than the three columns used below.
  int32_t widths[4] = {10, 20, 30, 40};
  explicit FakeList(int32_t n) : count(n) {}
  int32_t GetColumnCount() const override { return count; }
  int32_t GetColumnWidth(int32_t column) const override { return widths[column]; }
  void SetColumnWidth(int32_t column, int32_t width) override {
    // An index past the last column fails the test here, which is how the row with five widths
    // proves that the extra ones never reach the list.
    ASSERT_LT(column, count);
    widths[column] = width;
  }
};
}  // namespace

TEST(ColumnWidths, GetAndApply) {
  IKwWideString text(u"stale");
  FakeList three(3);
  GetColumnWidths(text, three);
  EXPECT_EQ(std::u16string(text.GetString()), u"10,20,30");
  // A count of -1 stands for a list without a header. It must give an empty text rather than keep
  // the old one.
  FakeList headerless(-1);
  GetColumnWidths(text, headerless);
  EXPECT_EQ(text.length, 0);

  struct Case {
    const char16_t* text;
    int32_t widths[3];
  };
  // Widths go to columns by their place among the non-empty items: "100,,200" sets column 0 to 100
  // and column 1 to 200, and column 2 keeps its 30. A negative item does use up its place: in
  // "-1,7,-8" the 7 still goes to column 1.
  const Case cases[] = {
      {u"100,,200", {100, 200, 30}},     // empty items do not count as positions
      {u"abc,5", {0, 5, 30}},            // not a number: width 0
      {u"-1,7,-8", {10, 7, 30}},         // negative: the column stays
      {u"1,2,3,4,5", {1, 2, 3}},         // items past the last column are ignored
      {u"", {10, 20, 30}},
      {nullptr, {10, 20, 30}},
  };
  for (const Case& c : cases) {
    FakeList list(3);
    ApplyColumnWidths(c.text, list);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list.widths[i], c.widths[i]) << i;
  }
}
