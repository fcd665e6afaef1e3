#pragma once
// Fills a session's SSH2 algorithm preferences from the SSH element of a
// session profile:
//
//   <SSH>
//     <UserAuth Methods="publickey,password" KeyFile_publickey="id_rsa"/>
//     <Cipher Methods="aes256-ctr,aes128-cbc"/>
//     ...
//   </SSH>
//
// Each of "UserAuth", "KeyExchange", "HostKeyType", "Cipher", "MAC" and
// "Compression" gives its group from its "Methods" comma list; a missing
// element or an absent or empty list gives the table order.

#include "foundation/xml_node.h"
#include "ssh/session/connection_params.h"

namespace qvn {

// sshElement may be null (every group gets the table order).
void ReadSshAlgorithmPrefs(IKwSessionSettings& settings, IKwXmlNode* sshElement);

}  // namespace qvn
