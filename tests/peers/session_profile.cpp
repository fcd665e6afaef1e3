/*
 * Prepares a home folder for a session run by a test: a profile, an options file and a key pair,
 * each under the Quorvane folder. The functions share no state beyond that folder, and each writes
 * its file whole, replacing earlier content.
 */
#include "peers/session_profile.h"

#include <pwd.h>
#include <unistd.h>

#include "peers/sshd_peer.h"

namespace qvn::test {

std::string WriteProfile(const TempDir& home, const std::string& name, const std::string& user, int gatewayPort,
                         const std::vector<ProfileMapping>& mappings, const std::string& methods,
                         int keepAliveSeconds) {
  std::string ports;
  for (const ProfileMapping& m : mappings) {
    ports += "<Port Type=\"" + std::to_string(m.type) + "\" Local=\"" + std::to_string(m.local) + "\"" +
             (m.destination.empty() ? std::string() : " DestAddr=\"" + m.destination + "\"") + "/>";
  }
  home.write("Quorvane/session.profiles/" + name + ".qvn",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<QuorvaneProfile>\r\n"
             "<Local BindIP=\"127.0.0.1\"><PortMap UseServerPresetPorts=\"0\">" +
                 ports +
                 "</PortMap></Local>\r\n"
                 "<Remote Address=\"" +
                 user + "@127.0.0.1:" + std::to_string(gatewayPort) + "\"><SSH KeepAliveIdleTime=\"" +
                 std::to_string(keepAliveSeconds) + "\"><UserAuth Methods=\"" + methods +
                 "\"/></SSH></Remote>\r\n</QuorvaneProfile>\r\n");
  return name;
}

std::string MakeHomeKey(const TempDir& home, const std::string& name) {
  // The empty file only serves to obtain the path. It is removed again because ssh-keygen asks
  // before overwriting an existing file.
  const std::string path = home.write("Quorvane/ssh/keys/" + name, "");
  ::unlink(path.c_str());
  if (RunCommand({"/usr/bin/ssh-keygen", "-q", "-t", "rsa", "-b", "2048", "-m", "PEM", "-N", "", "-C", name, "-f",
                  path}) != 0) {
    return "";
  }
  return ReadWholeFile(path + ".pub");
}

std::string CurrentUserName() {
  // Looks up the real user ID in the account database, not in USER or LOGNAME, and gives an empty
  // string if it has no entry.
  passwd* pw = ::getpwuid(::getuid());
  return pw ? pw->pw_name : "";
}

void WriteProxyOptions(const TempDir& home, int type, int port) {
  home.write("Quorvane/options.inx",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<QuorvaneOptions>\r\n<ProxyServer Type=\"" +
                 std::to_string(type) + "\" Address=\"127.0.0.1\" Port=\"" + std::to_string(port) +
                 "\"/>\r\n</QuorvaneOptions>\r\n");
}

}  // namespace qvn::test
