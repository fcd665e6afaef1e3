// The SSH1 handshake after the identification lines: the session key, user
// authentication, then compression; and the shell request that opens the
// interactive session in which channels run.

#include <new>

#include <zlib.h>

#include "ssh/codec/ssh_writer.h"
#include "ssh/session/session_callback.h"
#include "ssh/ssh1/ssh1_messages.h"
#include "ssh/ssh1/ssh1_transport.h"

namespace qvn {

bool IKwSSH_v1::PerformHandshake() {
  if (!ExchangeSessionKey()) return false;
  const bool authenticated = AuthenticateUser();
  // The user name and password are not needed again.
  if (params_) params_->ReleaseCredentials();
  if (!authenticated || IsClosed()) return false;
  const uint8_t level = prefs_->compressionLevel;
  if (level >= 1 && level <= 9 && !RequestCompression()) return false;
  return !IsClosed();
}

bool IKwSSH_v1::StartCompression(int level) {
  if (level < 1 || level > 9) return false;
  auto deflate = std::unique_ptr<IKwSSH_v2_Compression_zlib_deflate>(new (std::nothrow)
                                                                         IKwSSH_v2_Compression_zlib_deflate(level));
  auto inflate = std::unique_ptr<IKwSSH_v2_Compression_zlib_inflate>(new (std::nothrow)
                                                                         IKwSSH_v2_Compression_zlib_inflate);
  if (!deflate || !deflate->ok() || !inflate || !inflate->ok()) return false;
  inflate_ = std::move(inflate);
  std::lock_guard<std::mutex> lock(sendLock_);
  deflate_ = std::move(deflate);
  compressionActive_.store(true);
  return true;
}

bool IKwSSH_v1::RequestCompression() {
  const uint8_t level = prefs_->compressionLevel;
  uint8_t data[4];
  StoreUint32(data, level);
  int32_t length = 0;
  const uint8_t* payload = nullptr;
  if (SendMessage(kSsh1CmsgRequestCompression, data, sizeof(data)) &&
      WaitForMessage(&length, &payload, kSsh1SmsgSuccess)) {
    // From the next packet on, both directions are compressed.
    if (StartCompression(level)) return true;
    Disconnect("Out of memory starting the packet compression.", kEventError);
    return false;
  }
  if (IsClosed()) return false;
  Notify(kEventLogText, reinterpret_cast<intptr_t>("Packet compression is disabled by the server."));
  return true;
}

bool IKwSSH_v1::StartShell(bool withPty) {
  if (withPty) {
    // This program never asks for a terminal: no type, no size, no modes.
    IKwByteString data;
    SshWriter w(data);
    w.PutString("");
    for (int i = 0; i < 4; ++i) w.PutUint32(0);
    w.PutByte(0);
    int32_t length = 0;
    const uint8_t* payload = nullptr;
    if (!SendMessage(kSsh1CmsgRequestPty, data.Bytes(), size_t(data.length)) ||
        !WaitForMessage(&length, &payload, kSsh1SmsgSuccess))
      return false;
  }
  return SendMessage(kSsh1CmsgExecShell);
}

}  // namespace qvn
