#pragma once
// Permission checks do not apply to root, and the tests often run as root.
// RunAsNormalUser runs a piece of a test the way a normal user would meet
// it: as root, in a child process that has given up root for the unused
// account 65534 ("nobody"), after handing it the folder the piece works in
// and the entries in it (their modes stay); as a normal user, right here.

#include <functional>
#include <string>

namespace qvn::test {

// body's result; false when the child could not be started or did not end
// normally. Keep body to file work: the child shares nothing back but the
// result.
bool RunAsNormalUser(const std::string& folder, const std::function<bool()>& body);

}  // namespace qvn::test
