/*
 * Makes one "hostbased" attempt with a given key pair: it builds the request, signs it and reports
 * whether the server accepted. The key is not offered unsigned first, so the private key is loaded
 * on every attempt that gets this far.
 */
#include "ssh/link/local_address.h"
#include "ssh/connection/ssh2_cli.h"
#include "ssh/userauth/ssh2_userauth_publickey.h"
#include "ssh/userauth/ssh2_userauth_wire.h"
#include "ssh/codec/ssh_writer.h"

namespace qvn {

int IKwSSH_v2_UserAuth_hostbased::TryKey(IKwSSH_v2_CLI& engine, IKwPublicKeyFile& publicKey,
                                         IKwPrivateKeyFile& privateKey) {
  IKwConnectionParams* params = engine.ConnectionParams();
  if (!params || !publicKey.blob.data || publicKey.blobLength <= 0) return 0;
  // The client host: the local address of the gateway connection, or the
  // name it resolves back to when that is a qualified one.
  IKwByteString clientHost;
  if (engine.Socket() && GetLocalAddressText(clientHost, *engine.Socket()))
    ReplaceWithReverseDnsName(clientHost, &engine.StopEvent());

  IKwByteString request;
  // The field order is fixed by the protocol, and the signature covers the fields before it, so
  // all of them must be written before AppendSignature runs.
  SshWriter w(request);
  BeginUserAuthRequest(w, params->user.GetString(), params->user.length, "hostbased");
  w.PutString(publicKey.keyType.GetString(), size_t(publicKey.keyType.length));
  w.PutString(publicKey.blob.data, size_t(publicKey.blobLength));
  w.PutString(clientHost.GetString(), size_t(clientHost.length));
  // The login user is sent a second time as the user name on the client host.
  w.PutString(params->user.GetString(), size_t(params->user.length));

  // Loading comes before signing, and a failure in either returns before anything has been sent.
  if (!LoadPrivateKey(engine, publicKey, privateKey)) return 0;
  if (!AppendSignature(engine, publicKey, privateKey, request)) return 0;
  const uint8_t* reply = nullptr;
  int32_t replyLength = 0;
  if (!engine.SendPayloadAndWait(request, {kMsgUserauthSuccess, kMsgUserauthFailure}, &reply, &replyLength))
    return 0;
  return reply[0] == kMsgUserauthSuccess ? 1 : 0;
}

}  // namespace qvn
