#pragma once
// IKwLinkOptions_TAPI: what a modem link is opened with.

#include <cstdint>

#include "foundation/wide_string.h"
#include "ssh/link/link.h"

namespace qvn {

class IKwLinkOptions_TAPI : public IKwLinkOptions {
 public:
  // The line (a serial device path); empty: the first usable line, whose
  // name the link then writes here.
  IKwWideString deviceName;
  // The number to dial; empty: answer mode, waiting for incoming calls.
  IKwWideString number;
  // How long a BREAK lasts, in milliseconds.
  uint32_t breakMs = 0;
};

// The dial number, or "Modem Answering Mode" when there is none.
void DescribeLinkOptions(const IKwLinkOptions_TAPI& options, IKwWideString& out);

}  // namespace qvn
