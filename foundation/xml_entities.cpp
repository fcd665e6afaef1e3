#include "foundation/xml_entities.h"

#include "platform/string_compare.h"

namespace qvn {

const IKwXmlEntity kXmlEntities[8] = {
    {u"amp", u'&'},   {u"lt", u'<'},    {u"gt", u'>'},    {u"apos", u'\''},
    {u"quot", u'"'},  {u"#10", u'\n'},  {u"#13", u'\r'},  {u"#9", u'\t'},
};

namespace {

// The entity whose name equals the n units at name, ignoring case.
const IKwXmlEntity* FindEntity(const char16_t* name, int32_t n) {
  if (n < 1 || n > 4) return nullptr;
  char16_t key[5];
  for (int32_t i = 0; i < n; ++i) key[i] = name[i];
  key[n] = 0;
  for (const IKwXmlEntity& e : kXmlEntities) {
    if (lstrcmpiW(e.name, key) == 0) return &e;
  }
  return nullptr;
}

// The entity that stands for the character, or empty.
const IKwXmlEntity* EntityFor(char16_t c) {
  for (const IKwXmlEntity& e : kXmlEntities) {
    if (e.character == c) return &e;
  }
  return nullptr;
}

}  // namespace

void EscapeXmlText(const char16_t* text, int32_t length, IKwWideString& out) {
  if (!text) return;
  int32_t start = 0;
  for (int32_t i = 0; i < length; ++i) {
    const IKwXmlEntity* entity = EntityFor(text[i]);
    if (!entity) continue;
    out.AppendChars(text + start, i - start);
    out.AppendChar(u'&');
    out.Append(entity->name);
    out.AppendChar(u';');
    start = i + 1;
  }
  out.AppendChars(text + start, length - start);
}

int32_t UnescapeXmlValue(char16_t* value, int32_t length) {
  if (!value || length <= 0) return 0;
  int32_t r = 0;
  int32_t w = 0;
  while (r < length) {
    char16_t c = value[r];
    if (c < 0x20) {
      while (r < length && value[r] < 0x20) ++r;
      value[w++] = u' ';
      continue;
    }
    int32_t semi = -1;
    if (c == u'&') {
      for (int32_t i = r + 1; i < length; ++i) {
        if (value[i] == u';') {
          semi = i;
          break;
        }
      }
    }
    if (semi < 0) {
      value[w++] = c;
      ++r;
      continue;
    }
    // Copy "&" and the name forward (w never passes r), dropping control
    // units that another unit of the name follows.
    int32_t amp = w;
    value[w++] = u'&';
    for (int32_t i = r + 1; i < semi; ++i) {
      if (value[i] < 0x20 && i + 1 < semi) continue;
      value[w++] = value[i];
    }
    const IKwXmlEntity* entity = FindEntity(value + amp + 1, w - amp - 1);
    if (entity) {
      value[amp] = entity->character;
      w = amp + 1;
    } else {
      // The control unit that ends an unknown name is kept; one that the
      // writer has no reference for (all but TAB, LF and CR) would be
      // written back as it is and read back as a blank, so it becomes the
      // blank here.
      if (w - 1 > amp && value[w - 1] < 0x20 && !EntityFor(value[w - 1])) value[w - 1] = u' ';
      value[w++] = u';';
    }
    r = semi + 1;
  }
  if (w < length) value[w] = 0;
  return w;
}

}  // namespace qvn
