#pragma once
// The identifiers this client announces to gateways.

namespace qvn {

// The client id of the connection parameters; never freed.
inline constexpr const char kClientId[] = "QVN_1.1.0";
// Appended to the client id in our identification line.
inline constexpr const char kLibraryVersionSuffix[] = "_LIB.2.1";

}  // namespace qvn
