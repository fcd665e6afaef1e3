#pragma once
// IKwKeepAliveLink: what the keep-alive thread needs of a connection, so
// that one keep-alive serves the SSH2 transport and the SSH1 client alike.

namespace qvn {

class IKwKeepAliveLink {
 public:
  virtual ~IKwKeepAliveLink() = default;
  // True once the connection is closed or closing: the keep-alive ends.
  virtual bool KeepAliveLinkClosed() const = 0;
  // The protocol's empty IGNORE message; false when it could not be sent.
  virtual bool SendKeepAlivePacket() = 0;
};

}  // namespace qvn
