#pragma once
// IKwSSH_v2_UserAuth: the base of the user-authentication methods. A method
// object is created by name for one attempt and deleted after it; it runs
// the whole exchange of its method on the session thread.

namespace qvn {

class IKwSSH_v2_CLI;

class IKwSSH_v2_UserAuth {
 public:
  IKwSSH_v2_UserAuth() = default;
  IKwSSH_v2_UserAuth(const IKwSSH_v2_UserAuth&) = delete;
  IKwSSH_v2_UserAuth& operator=(const IKwSSH_v2_UserAuth&) = delete;

  // The wire name; none in the base class.
  virtual const char* GetName() const { return nullptr; }
  virtual ~IKwSSH_v2_UserAuth() = default;
  // Runs the method to its end: 1 success, 0 failure.
  virtual int Authenticate(IKwSSH_v2_CLI& engine) {
    (void)engine;
    return 0;
  }
};

}  // namespace qvn
