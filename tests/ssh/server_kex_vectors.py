#!/usr/bin/python3
# Computes the fixed known answers of server_kex_vector_test.cpp with
# nothing but Python's integers and hashlib: the exchange hash H of the
# server role and the keys derived from it (RFC 4253, sections 7.2 and 8;
# RFC 4419, section 3), for fixed identification lines, KEXINIT payloads,
# host-key blob, client value e and server exponent y.
#
#   /usr/bin/python3 tests/ssh/server_kex_vectors.py
#
# It prints the rows of the test's table: name, H, then the keys A to F for
# aes256-cbc and hmac-sha1.

import hashlib
import struct

P1 = int(
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
    "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF", 16)
P14 = int(
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
    "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE45B3DC2007CB8A163BF0598DA48361C55D39A69163FA8FD24CF5F"
    "83655D23DCA3AD961C62F356208552BB9ED529077096966D670C354E4ABC9804F1746C08CA18217C32905E462E36CE3B"
    "E39E772C180E86039B2783A2EC07A28FB5C55DF06F4C52C9DE2BCBF6955817183995497CEA956AE515D2261898FA0510"
    "15728E5A8AACAA68FFFFFFFFFFFFFFFF", 16)
G = 2

CLIENT_LINE = b"SSH-2.0-OpenSSH_9.2p1 Debian-2+deb12u10"
SERVER_LINE = b"SSH-2.0-QvnKexTestServer_1.0"
CLIENT_KEXINIT = bytes([20]) + bytes([0xC1] * 16) + b"client kexinit payload"
SERVER_KEXINIT = bytes([20]) + bytes([0x5E] * 16) + b"server kexinit payload"
X = int("3C" * 28, 16)  # the client's exponent, which only makes e
Y = int("5A" * 28, 16)  # the server's


def string(b):
    return struct.pack(">I", len(b)) + b


def mpint(n, extra_zero=False):
    if n == 0:
        return struct.pack(">I", 0)
    b = n.to_bytes((n.bit_length() + 7) // 8, "big")
    if b[0] & 0x80 or extra_zero:
        b = b"\x00" + b
    return string(b)


HOST_KEY_N = int("C3" + "5A" * 127, 16)
K_S = string(b"ssh-rsa") + mpint(65537) + mpint(HOST_KEY_N)


def derive(K, H, letter, session_id, length):
    out = hashlib.sha1(K + H + letter + session_id).digest()
    while len(out) < length:
        out += hashlib.sha1(K + H + out).digest()
    return out[:length]


CASES = [
    # name, p, request message (group exchange), e written with a needless leading zero
    ("group1", P1, None, False),
    ("group14, e with a leading zero", P14, None, True),
    ("group exchange", P14, bytes([34]) + struct.pack(">III", 1024, 1536, 2048), False),
    ("old group exchange request", P14, bytes([30]) + struct.pack(">I", 2048), False),
]

for name, p, request, extra_zero in CASES:
    e = pow(G, X, p)
    e_field = mpint(e, extra_zero)
    f = pow(G, Y, p)
    K = mpint(pow(e, Y, p))
    group_part = b""
    if request:
        group_part = request[1:] + mpint(p) + mpint(G)
    H = hashlib.sha1(string(CLIENT_LINE) + string(SERVER_LINE) + string(CLIENT_KEXINIT) + string(SERVER_KEXINIT) +
                     string(K_S) + group_part + e_field + mpint(f) + K).digest()
    # aes256-cbc (16-byte IV, 32-byte key) and hmac-sha1 (20-byte key)
    keys = [derive(K, H, letter, H, length).hex()
            for letter, length in ((b"A", 16), (b"B", 16), (b"C", 32), (b"D", 32), (b"E", 20), (b"F", 20))]
    print('    {"%s", "%s",' % (name, H.hex()))
    print("     {" + ",\n      ".join('"%s"' % k for k in keys) + "}},")
