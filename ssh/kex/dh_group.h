#pragma once
// The Diffie-Hellman groups of the SSH key exchanges and the checks on what
// a server sends: the fixed MODP groups 2 (1024 bits, RFC 2409) and 14
// (2048 bits, RFC 3526), both with generator 2, the bounds on a group a
// server offers in a group exchange, the range of a public value, and the
// size of the private exponent.

#include "ssh/crypto/openssl_handles.h"

namespace qvn {

struct IKwDhGroup {
  BignumPtr p;
  BignumPtr g;
};

// Made afresh for each exchange; false when no number can be had.
bool CreateDhGroup1Params(IKwDhGroup& out);
bool CreateDhGroup14Params(IKwDhGroup& out);

// A group-exchange prime must have 1024 to 8192 bits: smaller groups are
// breakable, larger ones only cost time.
inline constexpr int kMinGroupExchangeBits = 1024;
inline constexpr int kMaxGroupExchangeBits = 8192;

// An odd p of 1024 to 8192 bits and 1 < g < p - 1.
bool IsAcceptableExchangeGroup(const BIGNUM* p, const BIGNUM* g);

// 1 < value < p - 1: 0, 1 and p - 1 would force the shared secret into a
// set of one or two values, p and above are not group elements.
bool IsValidDhPublicValue(const BIGNUM* value, const BIGNUM* p);

// The security strength of a finite-field group by its prime's size (NIST
// SP 800-57 Part 1, table 2: 1024 -> 80, 2048 -> 112, 3072 -> 128, 7680 ->
// 192, 15360 -> 256 bits), and the private exponent size: twice that.
int DhSecurityStrengthBits(int primeBits);
int DhPrivateExponentBits(int primeBits);

// A fresh private exponent for the group: DhPrivateExponentBits(p) bits
// with the top and the lowest bit set, from the library's generator (never
// the platform provider), the current time mixed in first. False when the
// generator fails.
bool GenerateDhPrivateExponent(const BIGNUM* p, BIGNUM* x);

}  // namespace qvn
