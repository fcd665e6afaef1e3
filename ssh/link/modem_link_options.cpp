/*
 * Picks a modem link's description from its number alone; the device name plays no part.
 */
#include "ssh/link/modem_link_options.h"

namespace qvn {

void DescribeLinkOptions(const IKwLinkOptions_TAPI& options, IKwWideString& out) {
  if (options.number.IsEmpty()) {
    out.Reassign(u"Modem Answering Mode");
  } else {
    out.CopyFrom(options.number);
  }
}

}  // namespace qvn
