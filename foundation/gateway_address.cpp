#include "foundation/gateway_address.h"

namespace qvn {
namespace {

// A view of units [begin, end) of the private copy.
struct Span {
  const char16_t* begin;
  const char16_t* end;
};

const char16_t* Find(Span s, char16_t unit) {
  for (const char16_t* p = s.begin; p < s.end; ++p) {
    if (*p == unit) return p;
  }
  return nullptr;
}

const char16_t* FindLast(Span s, char16_t unit) {
  for (const char16_t* p = s.end; p > s.begin; --p) {
    if (p[-1] == unit) return p - 1;
  }
  return nullptr;
}

const char16_t* SkipLead(const char16_t* p, const char16_t* end) {
  while (p < end && (*p == u'/' || *p == u'\\' || *p <= 0x20)) ++p;
  return p;
}

void Put(IKwWideString& field, Span s, bool trim) {
  field.Assign(s.begin, static_cast<int32_t>(s.end - s.begin));
  if (trim) field.Trim();
}

}  // namespace

void IKwGatewayAddress::Parse(const char16_t* text, IKwGatewayAddress& out) {
  IKwWideString copy(text);  // the fields may hold the caller's text; the copy is wiped when freed
  Span rest{copy.GetString(), copy.GetString() + copy.length};
  Span none{rest.begin, rest.begin};

  // scheme "://"
  Span scheme = none;
  for (const char16_t* p = rest.begin; p + 2 < rest.end; ++p) {
    if (p[0] == u':' && p[1] == u'/' && p[2] == u'/') {
      scheme = Span{rest.begin, p};
      rest.begin = SkipLead(p + 3, rest.end);
      break;
    }
  }
  // "/" path
  Span path = none;
  if (const char16_t* slash = Find(rest, u'/')) {
    path = Span{slash + 1, rest.end};
    rest.end = slash;
  }
  // user [":" password] "@"
  Span user = none;
  Span password = none;
  if (const char16_t* at = FindLast(rest, u'@')) {
    Span userPart{rest.begin, at};
    rest.begin = SkipLead(at + 1, rest.end);
    if (const char16_t* colon = Find(userPart, u':')) {
      user = Span{userPart.begin, colon};
      password = Span{colon + 1, userPart.end};
    } else {
      user = userPart;
    }
    if (user.begin == user.end) password = none;
  }
  // ":" port, cut at the first ":" of the run that ends at the last one
  Span port = none;
  if (const char16_t* colon = FindLast(rest, u':')) {
    port = Span{colon + 1, rest.end};
    while (colon > rest.begin && colon[-1] == u':') --colon;
    rest.end = colon;
  }

  Put(out.scheme, scheme, false);
  Put(out.user, user, false);
  Put(out.password, password, false);
  Put(out.host, rest, true);
  Put(out.port, port, true);
  Put(out.path, path, false);
}

}  // namespace qvn
