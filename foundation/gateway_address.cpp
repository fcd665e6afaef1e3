#include "foundation/gateway_address.h"

#include <string>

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

// The parts of an address as spans of one text.
struct AddressSpans {
  Span scheme, user, password, host, port, path;
  const char16_t* colon;  // start of the ":" run before the port, or the end of the host part
};

AddressSpans SplitAddress(Span rest) {
  Span none{rest.begin, rest.begin};
  AddressSpans out{none, none, none, none, none, none, nullptr};

  // scheme "://"
  for (const char16_t* p = rest.begin; p + 2 < rest.end; ++p) {
    if (p[0] == u':' && p[1] == u'/' && p[2] == u'/') {
      out.scheme = Span{rest.begin, p};
      rest.begin = SkipLead(p + 3, rest.end);
      break;
    }
  }
  // "/" path
  if (const char16_t* slash = Find(rest, u'/')) {
    out.path = Span{slash + 1, rest.end};
    rest.end = slash;
  }
  // user [":" password] "@"
  if (const char16_t* at = FindLast(rest, u'@')) {
    Span userPart{rest.begin, at};
    rest.begin = SkipLead(at + 1, rest.end);
    if (const char16_t* colon = Find(userPart, u':')) {
      out.user = Span{userPart.begin, colon};
      out.password = Span{colon + 1, userPart.end};
    } else {
      out.user = userPart;
    }
    if (out.user.begin == out.user.end) out.password = none;
  }
  // ":" port, cut at the first ":" of the run that ends at the last one
  out.port = Span{rest.end, rest.end};
  out.colon = rest.end;
  if (const char16_t* colon = FindLast(rest, u':')) {
    out.port = Span{colon + 1, rest.end};
    while (colon > rest.begin && colon[-1] == u':') --colon;
    rest.end = colon;
    out.colon = colon;
  }
  out.host = rest;
  return out;
}

}  // namespace

void IKwGatewayAddress::Parse(const char16_t* text, IKwGatewayAddress& out) {
  IKwWideString copy(text);  // the fields may hold the caller's text; the copy is wiped when freed
  AddressSpans parts = SplitAddress(Span{copy.GetString(), copy.GetString() + copy.length});
  Put(out.scheme, parts.scheme, false);
  Put(out.user, parts.user, false);
  Put(out.password, parts.password, false);
  Put(out.host, parts.host, true);
  Put(out.port, parts.port, true);  // empty without a ":"
  Put(out.path, parts.path, false);
}

IKwGatewayPortPlace LocateGatewayPort(const char16_t* text) {
  const char16_t* base = text ? text : u"";
  AddressSpans parts = SplitAddress(Span{base, base + std::char_traits<char16_t>::length(base)});
  IKwGatewayPortPlace place;
  place.present = parts.colon != parts.port.begin;
  place.colon = int32_t(parts.colon - base);
  place.portBegin = int32_t(parts.port.begin - base);
  place.portEnd = int32_t(parts.port.end - base);
  return place;
}

}  // namespace qvn
