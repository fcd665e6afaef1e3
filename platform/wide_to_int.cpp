#include "platform/wide_to_int.h"

namespace qvn {

int32_t _wtoi(const char16_t* text) {
  if (!text) return 0;
  while (*text == u' ' || (*text >= 0x09 && *text <= 0x0D)) ++text;
  bool negative = false;
  if (*text == u'+' || *text == u'-') negative = *text++ == u'-';
  // Accumulate as a negative magnitude so that INT32_MIN is reachable.
  int64_t value = 0;
  for (; *text >= u'0' && *text <= u'9'; ++text) {
    value = value * 10 - (*text - u'0');
    if (value < INT32_MIN) {
      value = INT32_MIN - int64_t{1};  // saturated; keep consuming digits
    }
  }
  if (negative) return value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
  if (-value > INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(-value);
}

int32_t _wtol(const char16_t* text) { return _wtoi(text); }

}  // namespace qvn
