#pragma once
// Which key files the key-based user-authentication methods offer, and in
// which order: the entries of the key folder whose names end in ".pub" (in
// any case), sorted by name so that the order never depends on the file
// system. A private key file of the same name without ".pub" must stand
// beside each.

#include <string>
#include <vector>

namespace qvn {

// The key folder: "keys/" in the ssh folder of the home folder; empty when
// no home folder is settled.
std::string SshKeyFolder();

// The public key entries (names, not paths) of the folder: all of them for
// an empty key name, else the one named keyName + ".pub" (exactly, or else
// the first that differs only in case). Folders are left out.
std::vector<std::string> FindPublicKeyEntries(const std::string& folder, const std::string& keyName);

// The name of the private key file for a public key entry: the entry's
// name without its extension, exactly or else differing only in case; empty
// when no such regular file exists.
std::string FindPrivateKeyBeside(const std::string& folder, const std::string& publicEntry);

}  // namespace qvn
