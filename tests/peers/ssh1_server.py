#!/usr/bin/python3
"""An SSH protocol 1.5 server for the SSH1 client's tests.

No SSH1 server exists on this system, so this one is written from the
protocol description, on python3-cryptography (DES, Blowfish) and zlib,
with RSA done on Python integers so that any key size can be offered. It is
checked against real SSH1 clients (plink -1, ssh1) before the engine's tests
trust it.

    ssh1_server.py CONFIG.json

CONFIG keys (all optional but "port"):
  port               the 127.0.0.1 port to listen on
  host_key_file      an unencrypted SSH1 private key file for the host key
  host_key_bits      else a host key of this size is made (1024)
  server_key_bits    the server key's size (768), made at start
  cipher_mask        SSH1 cipher numbers offered ([2, 3, 6])
  auth_mask          authentication numbers offered ([2, 3])
  user               the one login name ("qvn")
  passwords          accepted passwords (["ssh1-password"])
  authorized_keys    SSH1 ".pub" files whose keys may log in
  no_auth            CMSG_USER is answered with SUCCESS at once
  challenge_top      "random" (as real servers), "zero" or "nonzero": the
                     top byte of the 32-byte RSA challenge
  compression        "accept" or "refuse" CMSG_REQUEST_COMPRESSION
  port_forward       "accept" or "refuse" CMSG_PORT_FORWARD_REQUEST; when
                     accepted, 127.0.0.1:<server port> listens and each
                     connection there becomes a PORT_OPEN to the client
  port_open_host     the host text sent in those PORT_OPENs (default: the
                     host of the request)
  open_delay_ms      wait this long before answering a client PORT_OPEN
  refuse_open        answer every client PORT_OPEN with OPEN_FAILURE
  close_after        {"port": P, "bytes": N}: once N client bytes went to a
                     channel toward port P, send CHANNEL_CLOSE and stop
  interleave         send IGNORE and DEBUG before every reply
  exit_after_shell_ms  SMSG_EXITSTATUS this long after the shell started
  disconnect_after_shell  [texts]: DISCONNECT messages right after the shell
  capture            a path prefix: every message sent is appended to
                     PREFIX-<stage>.messages as a 2-byte length and the
                     payload (seeds for the fuzz targets)
  fault              {"kind": K, "stage": S, ...}: misbehave once, in the
                     first packet sent at stage S ("key": the SUCCESS after
                     the session key, "user": the reply to CMSG_USER,
                     "shell": right after the shell started). Kinds:
                     "crc" (a wrong CRC), "short_length" (L = 4),
                     "long_length" (L = 262145), "cut" (half a packet, then
                     the connection closes), "insertion" (a packet of
                     repeated cipher blocks in the insertion-attack
                     pattern), "inflate_garbage" (compressed data that does
                     not inflate), "inflate_bomb" (a payload that inflates
                     to more than 640 KiB); "truncate_public_key" with
                     "bytes": N cuts SMSG_PUBLIC_KEY after N payload bytes

Logs "listening on PORT", then one line per event ("CIPHER 3des", "USER x",
"AUTH password ok", "AUTH rsa challenge", "AUTH rsa-response ok",
"COMPRESSION 6 accepted", "FORWARD_REQUEST 4000 host 22 accepted", "SHELL",
"OPEN host port ok", "CLOSE", "IGNORE <seconds>", "DISCONNECT text",
"EXIT_CONFIRMATION", "BAD_PACKET why", "END") for the tests to check.
"""

import hashlib
import json
import os
import queue
import secrets
import socket
import struct
import sys
import threading
import time
import warnings
import zlib

warnings.filterwarnings("ignore")
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes  # noqa: E402

MSG_DISCONNECT = 1
SMSG_PUBLIC_KEY = 2
CMSG_SESSION_KEY = 3
CMSG_USER = 4
CMSG_AUTH_RSA = 6
SMSG_AUTH_RSA_CHALLENGE = 7
CMSG_AUTH_RSA_RESPONSE = 8
CMSG_AUTH_PASSWORD = 9
CMSG_REQUEST_PTY = 10
CMSG_WINDOW_SIZE = 11
CMSG_EXEC_SHELL = 12
CMSG_EXEC_CMD = 13
SMSG_SUCCESS = 14
SMSG_FAILURE = 15
CMSG_STDIN_DATA = 16
SMSG_EXITSTATUS = 20
MSG_CHANNEL_OPEN_CONFIRMATION = 21
MSG_CHANNEL_OPEN_FAILURE = 22
MSG_CHANNEL_DATA = 23
MSG_CHANNEL_CLOSE = 24
MSG_CHANNEL_CLOSE_CONFIRMATION = 25
CMSG_PORT_FORWARD_REQUEST = 28
MSG_PORT_OPEN = 29
MSG_IGNORE = 32
CMSG_EXIT_CONFIRMATION = 33
MSG_DEBUG = 36
CMSG_REQUEST_COMPRESSION = 37

CIPHER_NAMES = {2: "des", 3: "3des", 6: "blowfish"}
MAX_PACKET = 262144
START = time.monotonic()


_LOG_LOCK = threading.Lock()


def log(text):
    # Channel threads log too: one line at a time, so no line is split by another.
    with _LOG_LOCK:
        sys.stdout.write(text + "\n")
        sys.stdout.flush()


# ------------------------------------------------------------------ RSA

SMALL_PRIMES = [p for p in range(3, 2000) if all(p % q for q in range(2, int(p ** 0.5) + 1))]


def probably_prime(n):
    for p in SMALL_PRIMES:
        if n % p == 0:
            return n == p
    d, s = n - 1, 0
    while d % 2 == 0:
        d //= 2
        s += 1
    for _ in range(24):
        a = secrets.randbelow(n - 3) + 2
        x = pow(a, d, n)
        if x in (1, n - 1):
            continue
        for _ in range(s - 1):
            x = x * x % n
            if x == n - 1:
                break
        else:
            return False
    return True


def make_prime(bits):
    while True:
        candidate = secrets.randbits(bits) | (3 << (bits - 2)) | 1
        if probably_prime(candidate):
            return candidate


def make_rsa_key(bits):
    e = 65537 if bits >= 64 else 3
    while True:
        p = make_prime(bits - bits // 2)
        q = make_prime(bits // 2)
        n = p * q
        if p == q or n.bit_length() != bits:
            continue
        phi = (p - 1) * (q - 1)
        try:
            d = pow(e, -1, phi)
        except ValueError:
            continue
        return {"n": n, "e": e, "d": d}


def octets(n):
    return (n.bit_length() + 7) // 8


def pkcs1_pad(message, k):
    pad = k - 3 - len(message)
    if pad < 8:
        return None
    ps = bytearray()
    while len(ps) < pad:
        b = secrets.token_bytes(1)
        if b != b"\0":
            ps += b
    return b"\0\2" + bytes(ps) + b"\0" + message


def rsa_encrypt(key, message):
    k = octets(key["n"])
    block = pkcs1_pad(message, k)
    if block is None:
        return None
    return pow(int.from_bytes(block, "big"), key["e"], key["n"])


def rsa_decrypt(key, number):
    k = octets(key["n"])
    if number >= key["n"]:
        return None
    block = pow(number, key["d"], key["n"]).to_bytes(k, "big")
    if block[0] != 0 or block[1] != 2:
        return None
    end = block.find(b"\0", 2)
    if end < 10:
        return None
    return block[end + 1:]


# ------------------------------------------------------ wire encodings

def mpint(n):
    return struct.pack(">H", n.bit_length()) + n.to_bytes(octets(n), "big")


def string(b):
    return struct.pack(">I", len(b)) + b


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, n):
        if self.pos + n > len(self.data):
            raise ValueError("short message")
        part = self.data[self.pos:self.pos + n]
        self.pos += n
        return part

    def u32(self):
        return struct.unpack(">I", self.take(4))[0]

    def byte(self):
        return self.take(1)[0]

    def string(self):
        return self.take(self.u32())

    def mpint(self):
        bits = struct.unpack(">H", self.take(2))[0]
        return int.from_bytes(self.take((bits + 7) // 8), "big")

    def left(self):
        return len(self.data) - self.pos


def read_private_key_file(path):
    # "SSH PRIVATE KEY FILE FORMAT 1.1\n\0", cipher byte (0: plain),
    # reserved u32, u32 bits, mp n, mp e, string comment, then check bytes
    # and mp d, u, p, q.
    data = open(path, "rb").read()
    magic = b"SSH PRIVATE KEY FILE FORMAT 1.1\n\0"
    if not data.startswith(magic):
        raise ValueError("not an SSH1 key file")
    r = Reader(data[len(magic):])
    if r.byte() != 0:
        raise ValueError("encrypted host key")
    r.u32()
    r.u32()
    n, e = r.mpint(), r.mpint()
    r.string()
    check = r.take(4)
    if check[0:2] != check[2:4]:
        raise ValueError("bad check bytes")
    d = r.mpint()
    return {"n": n, "e": e, "d": d}


def read_public_key_file(path):
    fields = open(path).read().split()
    return {"n": int(fields[2]), "e": int(fields[1])}


def ssh1_crc(data):
    return (~zlib.crc32(data, 0xFFFFFFFF)) & 0xFFFFFFFF


# ----------------------------------------------------------- ciphers

def load_libcrypto():
    # Single DES straight from libcrypto's DES_ncbc_encrypt: the library
    # offers DES only as triple DES with one key repeated, which costs three
    # times the work.
    try:
        import ctypes
        import ctypes.util
        lib = ctypes.CDLL(ctypes.util.find_library("crypto") or "libcrypto.so.3")
        lib.DES_set_key_unchecked.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
        lib.DES_ncbc_encrypt.argtypes = [ctypes.c_char_p, ctypes.c_void_p, ctypes.c_long, ctypes.c_void_p,
                                         ctypes.c_void_p, ctypes.c_int]
        return ctypes, lib
    except (OSError, AttributeError):
        return None, None


CTYPES, LIBCRYPTO = load_libcrypto()


class NativeDesCbc:
    def __init__(self, key, encrypt):
        self.schedule = CTYPES.create_string_buffer(128)
        LIBCRYPTO.DES_set_key_unchecked(bytes(key), self.schedule)
        self.iv = CTYPES.create_string_buffer(8)
        self.encrypt = 1 if encrypt else 0

    def update(self, data):
        out = CTYPES.create_string_buffer(len(data))
        LIBCRYPTO.DES_ncbc_encrypt(bytes(data), out, len(data), self.schedule, self.iv, self.encrypt)
        return out.raw


def des_cbc(key, encrypt):
    if LIBCRYPTO:
        return NativeDesCbc(key, encrypt)
    c = Cipher(algorithms.TripleDES(key), modes.CBC(b"\0" * 8))
    return c.encryptor() if encrypt else c.decryptor()


class TripleDes:
    # Three DES-CBC passes, each chained on its own: E(k1) D(k2) E(k3) to
    # encipher, D(k3) E(k2) D(k1) to decipher.
    def __init__(self, key, encrypt):
        k = [key[0:8], key[8:16], key[16:24]]
        if encrypt:
            self.passes = [des_cbc(k[0], True), des_cbc(k[1], False), des_cbc(k[2], True)]
        else:
            self.passes = [des_cbc(k[2], False), des_cbc(k[1], True), des_cbc(k[0], False)]

    def update(self, data):
        for p in self.passes:
            data = p.update(data)
        return data


def swap_words(data):
    out = bytearray(len(data))
    out[0::4], out[1::4], out[2::4], out[3::4] = data[3::4], data[2::4], data[1::4], data[0::4]
    return bytes(out)


class SwappedBlowfish:
    # Blowfish-CBC on 32-bit words taken little-endian.
    def __init__(self, key, encrypt):
        c = Cipher(algorithms.Blowfish(key[:32]), modes.CBC(b"\0" * 8))
        self.inner = c.encryptor() if encrypt else c.decryptor()

    def update(self, data):
        return swap_words(self.inner.update(swap_words(data)))


class SingleDes:
    def __init__(self, key, encrypt):
        self.inner = des_cbc(key[:8], encrypt)

    def update(self, data):
        return self.inner.update(data)


CIPHERS = {2: SingleDes, 3: TripleDes, 6: SwappedBlowfish}


def insertion_blocks(count):
    # Blocks where one value sits at positions whose pattern (8 bytes per
    # block, the first 1 where the value is) has a CRC-32 of zero: the
    # shape the insertion attack leaves in a packet. Any 33 32-bit values
    # are dependent, so elimination finds such a set among the positions.
    def pattern_crc(positions):
        pattern = bytearray(8 * count)
        for i in positions:
            pattern[8 * i] = 1
        return ssh1_crc(bytes(pattern))

    basis = {}  # pivot bit -> (value, positions)
    for i in range(count):
        value, positions = pattern_crc([i]), {i}
        while value:
            top = value.bit_length() - 1
            if top not in basis:
                basis[top] = (value, positions)
                break
            value ^= basis[top][0]
            positions = positions ^ basis[top][1]
        if value == 0 and len(positions) >= 2:
            break
    assert pattern_crc(positions) == 0
    repeated = secrets.token_bytes(8)
    blocks = []
    for i in range(count):
        blocks.append(repeated if i in positions else secrets.token_bytes(8))
    return b"".join(blocks)


# -------------------------------------------------------- connection

class Connection:
    def __init__(self, sock, config, host_key, server_key):
        self.sock = sock
        self.config = config
        self.host_key = host_key
        self.server_key = server_key
        self.send_lock = threading.Lock()
        self.rx = bytearray()
        self.encrypt = None
        self.decrypt = None
        self.deflate = None
        self.inflate = None
        self.stage = "start"
        self.fault = config.get("fault") or {}
        self.channels = {}  # our id -> Channel
        self.next_id = 100
        self.table_lock = threading.Lock()
        self.forward_requests = []
        self.listeners = []
        self.closed = False

    # --- packets ---
    def recv_exact(self, n):
        while len(self.rx) < n:
            chunk = self.sock.recv(max(65536, n - len(self.rx)))
            if not chunk:
                raise EOFError("connection closed")
            self.rx += chunk
        part = bytes(self.rx[:n])
        del self.rx[:n]
        return part

    def recv_packet(self):
        length = struct.unpack(">I", self.recv_exact(4))[0]
        if length < 5 or length > MAX_PACKET:
            raise ValueError("length %d" % length)
        padding = 8 - length % 8
        body = self.recv_exact(length + padding)
        if self.decrypt:
            body = self.decrypt.update(body)
        if ssh1_crc(body[:-4]) != struct.unpack(">I", body[-4:])[0]:
            raise ValueError("crc")
        payload = body[padding:-4]
        if self.inflate:
            payload = self.inflate.decompress(payload)
        if payload[0] == MSG_DISCONNECT:
            log("DISCONNECT " + Reader(payload[1:]).string().decode("utf-8", "replace"))
            raise EOFError("disconnect")
        return payload[0], payload[1:]

    def send_packet(self, kind, data=b""):
        with self.send_lock:
            self.send_locked(kind, data)

    def fault_here(self):
        if self.fault and self.fault.get("stage") == self.stage and not self.fault.get("done"):
            self.fault["done"] = True
            return self.fault["kind"]
        return None

    def send_locked(self, kind, data):
        fault = self.fault_here()
        payload = bytes([kind]) + data
        if self.config.get("capture"):
            with open("%s-%s.messages" % (self.config["capture"], self.stage), "ab") as f:
                f.write(struct.pack(">H", min(len(payload), 0xFFFF)) + payload[:0xFFFF])
        if fault == "inflate_bomb":
            payload = bytes([MSG_IGNORE]) + string(b"\0" * (700 * 1024))
        if self.deflate:
            payload = self.deflate.compress(payload) + self.deflate.flush(zlib.Z_PARTIAL_FLUSH)
            if fault == "inflate_garbage":
                payload = b"\xff\xfe\xfd\xfc" + secrets.token_bytes(12)
        length = len(payload) + 4
        padding = 8 - length % 8
        pad = secrets.token_bytes(padding) if self.encrypt else b"\0" * padding
        body = pad + payload
        crc = ssh1_crc(body)
        if fault == "crc":
            crc ^= 1
        body += struct.pack(">I", crc)
        if fault == "insertion":
            length, body = 508, insertion_blocks(64)
        elif self.encrypt:
            body = self.encrypt.update(body)
        if fault == "short_length":
            self.sock.sendall(struct.pack(">I", 4) + secrets.token_bytes(8))
            return
        if fault == "long_length":
            self.sock.sendall(struct.pack(">I", MAX_PACKET + 1) + secrets.token_bytes(64))
            return
        wire = struct.pack(">I", length) + body
        if fault == "cut":
            self.sock.sendall(wire[:len(wire) // 2])
            self.sock.shutdown(socket.SHUT_RDWR)
            return
        self.sock.sendall(wire)

    def reply(self, kind, data=b""):
        if self.config.get("interleave"):
            self.send_packet(MSG_IGNORE, string(b"padding"))
            self.send_packet(MSG_DEBUG, string(b"a debug line"))
        self.send_packet(kind, data)

    # --- the phases ---
    def run(self):
        self.sock.sendall(b"SSH-1.5-QvnTestSsh1_1.0\n")
        line = b""
        while not line.endswith(b"\n"):
            c = self.sock.recv(1)
            if not c:
                raise EOFError("no version line")
            line += c
            if len(line) > 255:
                raise ValueError("version line too long")
        log("VERSION " + line.decode("latin-1").strip())
        self.exchange_session_key()
        self.authenticate()
        self.prepare()
        self.interactive()

    def exchange_session_key(self):
        cookie = secrets.token_bytes(8)
        masks = self.config.get("cipher_mask", [2, 3, 6])
        cipher_mask = 0
        for c in masks:
            cipher_mask |= 1 << c
        auth_mask = 0
        for a in self.config.get("auth_mask", [2, 3]):
            auth_mask |= 1 << a
        sk, hk = self.server_key, self.host_key
        message = (cookie + struct.pack(">I", sk["n"].bit_length()) + mpint(sk["e"]) + mpint(sk["n"]) +
                   struct.pack(">I", hk["n"].bit_length()) + mpint(hk["e"]) + mpint(hk["n"]) +
                   struct.pack(">III", 0, cipher_mask, auth_mask))
        if self.fault.get("kind") == "truncate_public_key":
            message = message[:self.fault["bytes"]]
        self.send_packet(SMSG_PUBLIC_KEY, message)
        kind, data = self.recv_packet()
        if kind != CMSG_SESSION_KEY:
            raise ValueError("expected the session key, got %d" % kind)
        r = Reader(data)
        cipher = r.byte()
        if r.take(8) != cookie:
            raise ValueError("cookie")
        number = r.mpint()
        flags = r.u32()
        log("FLAGS %d" % flags)
        # The client enciphered with the shorter key first.
        first, second = (hk, sk) if octets(hk["n"]) > octets(sk["n"]) else (sk, hk)
        inner = rsa_decrypt(first, number)
        key = rsa_decrypt(second, int.from_bytes(inner, "big")) if inner is not None else None
        if key is None or len(key) != 32:
            log("SESSION_KEY bad")
            raise ValueError("session key")
        session_id = hashlib.md5(hk["n"].to_bytes(octets(hk["n"]), "big") +
                                 sk["n"].to_bytes(octets(sk["n"]), "big") + cookie).digest()
        key = bytes(a ^ b for a, b in zip(key[:16], session_id)) + key[16:]
        self.session_id = session_id
        if cipher not in CIPHERS or not (cipher_mask & (1 << cipher)):
            log("CIPHER refused %d" % cipher)
            raise ValueError("cipher")
        log("CIPHER " + CIPHER_NAMES[cipher])
        self.encrypt = CIPHERS[cipher](key, True)
        self.decrypt = CIPHERS[cipher](key, False)
        self.stage = "key"
        self.send_packet(SMSG_SUCCESS)

    def authenticate(self):
        self.stage = "user"
        kind, data = self.recv_packet()
        while kind in (MSG_IGNORE, MSG_DEBUG):
            kind, data = self.recv_packet()
        if kind != CMSG_USER:
            raise ValueError("expected the user, got %d" % kind)
        user = Reader(data).string().decode("utf-8", "replace")
        log("USER " + user)
        if self.config.get("no_auth") and user == self.config.get("user", "qvn"):
            self.reply(SMSG_SUCCESS)
            return
        self.reply(SMSG_FAILURE)
        self.stage = "auth"
        authorized = [read_public_key_file(p) for p in self.config.get("authorized_keys", [])]
        allowed = self.config.get("auth_mask", [2, 3])
        pending = None
        while True:
            kind, data = self.recv_packet()
            r = Reader(data)
            if kind in (MSG_IGNORE, MSG_DEBUG):
                continue
            if kind == CMSG_AUTH_PASSWORD and 3 in allowed:
                # A C string, as servers read it: clients may pad it with
                # zero bytes to hide its length.
                password = r.string().split(b"\0")[0].decode("utf-8", "replace")
                ok = user == self.config.get("user", "qvn") and password in self.config.get(
                    "passwords", ["ssh1-password"])
                log("AUTH password %s %s" % ("ok" if ok else "fail", password))
                self.reply(SMSG_SUCCESS if ok else SMSG_FAILURE)
                if ok:
                    return
            elif kind == CMSG_AUTH_RSA and 2 in allowed:
                n = r.mpint()
                key = next((k for k in authorized if k["n"] == n), None)
                if key is None or user != self.config.get("user", "qvn"):
                    log("AUTH rsa refused %d" % n.bit_length())
                    self.reply(SMSG_FAILURE)
                    continue
                challenge = bytearray(secrets.token_bytes(32))
                top = self.config.get("challenge_top", "random")
                if top == "zero":
                    challenge[0] = 0
                elif top == "nonzero" and challenge[0] == 0:
                    challenge[0] = 1
                # As a number: its leading zero bytes are not enciphered.
                value = int.from_bytes(challenge, "big")
                pending = hashlib.md5(bytes(challenge) + self.session_id).digest()
                log("AUTH rsa challenge%s" % (" zero-top" if challenge[0] == 0 else ""))
                self.reply(SMSG_AUTH_RSA_CHALLENGE, mpint(rsa_encrypt(key, value.to_bytes(octets(value), "big"))))
            elif kind == CMSG_AUTH_RSA_RESPONSE and pending is not None:
                ok = r.take(16) == pending
                pending = None
                log("AUTH rsa-response %s" % ("ok" if ok else "fail"))
                self.reply(SMSG_SUCCESS if ok else SMSG_FAILURE)
                if ok:
                    return
            else:
                log("AUTH other %d" % kind)
                self.reply(SMSG_FAILURE)

    def prepare(self):
        self.stage = "prepare"
        while True:
            kind, data = self.recv_packet()
            r = Reader(data)
            if kind in (MSG_IGNORE, MSG_DEBUG, CMSG_WINDOW_SIZE):
                continue
            if kind == CMSG_REQUEST_COMPRESSION:
                level = r.u32()
                ok = self.config.get("compression", "accept") == "accept" and 1 <= level <= 9
                log("COMPRESSION %d %s" % (level, "accepted" if ok else "refused"))
                if ok:
                    with self.send_lock:
                        self.send_locked(SMSG_SUCCESS, b"")
                        self.deflate = zlib.compressobj(level)
                        self.inflate = zlib.decompressobj()
                else:
                    self.reply(SMSG_FAILURE)
            elif kind == CMSG_PORT_FORWARD_REQUEST:
                server_port, host, port = r.u32(), r.string().decode("latin-1"), r.u32()
                ok = self.config.get("port_forward", "accept") == "accept" and self.listen_forward(
                    server_port, host, port)
                log("FORWARD_REQUEST %d %s %d %s" % (server_port, host, port, "accepted" if ok else "refused"))
                self.reply(SMSG_SUCCESS if ok else SMSG_FAILURE)
            elif kind == CMSG_REQUEST_PTY:
                log("PTY")
                self.reply(SMSG_SUCCESS)
            elif kind in (CMSG_EXEC_SHELL, CMSG_EXEC_CMD):
                log("SHELL")
                return
            else:
                log("PREPARE other %d" % kind)
                self.reply(SMSG_FAILURE)

    def interactive(self):
        self.stage = "shell"
        if self.fault.get("stage") == "shell":
            self.send_packet(MSG_IGNORE, string(b""))
        for text in self.config.get("disconnect_after_shell", []):
            self.send_packet(MSG_DISCONNECT, string(text.encode()))
        if "exit_after_shell_ms" in self.config:
            def exit_later():
                time.sleep(self.config["exit_after_shell_ms"] / 1000.0)
                self.send_packet(SMSG_EXITSTATUS, struct.pack(">I", 0))
            threading.Thread(target=exit_later, daemon=True).start()
        while True:
            kind, data = self.recv_packet()
            r = Reader(data)
            if kind == MSG_IGNORE:
                log("IGNORE %.2f" % (time.monotonic() - START))
            elif kind == MSG_DEBUG or kind == CMSG_STDIN_DATA or kind == CMSG_WINDOW_SIZE:
                pass
            elif kind == CMSG_EXIT_CONFIRMATION:
                log("EXIT_CONFIRMATION")
                return
            elif kind == MSG_PORT_OPEN:
                self.client_port_open(r)
            elif kind == MSG_CHANNEL_OPEN_CONFIRMATION:
                ours, theirs = r.u32(), r.u32()
                ch = self.channels.get(ours)
                if ch:
                    ch.confirmed(theirs)
            elif kind == MSG_CHANNEL_OPEN_FAILURE:
                ch = self.channels.get(r.u32())
                if ch:
                    log("OPEN_FAILURE %s" % ch.host)
                    ch.refused()
            elif kind == MSG_CHANNEL_DATA:
                ch = self.channels.get(r.u32())
                if ch:
                    ch.from_client(r.string())
            elif kind == MSG_CHANNEL_CLOSE:
                ch = self.channels.get(r.u32())
                if ch:
                    ch.client_closed()
            elif kind == MSG_CHANNEL_CLOSE_CONFIRMATION:
                ch = self.channels.get(r.u32())
                if ch:
                    ch.client_confirmed()
            else:
                log("SHELL other %d" % kind)

    # --- channels ---
    def new_channel(self, sock, host, port):
        with self.table_lock:
            cid = self.next_id
            self.next_id += 1
            ch = Channel(self, cid, sock, host, port)
            self.channels[cid] = ch
        return ch

    def drop_channel(self, cid):
        with self.table_lock:
            self.channels.pop(cid, None)

    def client_port_open(self, r):
        theirs, host, port = r.u32(), r.string().decode("latin-1"), r.u32()
        delay = self.config.get("open_delay_ms", 0)
        refuse = self.config.get("refuse_open", False)

        def open_it():
            if delay:
                time.sleep(delay / 1000.0)
            sock = None
            if not refuse:
                try:
                    sock = socket.create_connection((host, port), timeout=10)
                    sock.settimeout(None)
                except OSError:
                    sock = None
            if sock is None:
                log("OPEN %s %d refused" % (host, port))
                self.send_packet(MSG_CHANNEL_OPEN_FAILURE, struct.pack(">I", theirs))
                return
            ch = self.new_channel(sock, host, port)
            ch.theirs = theirs
            log("OPEN %s %d ok" % (host, port))
            self.send_packet(MSG_CHANNEL_OPEN_CONFIRMATION, struct.pack(">II", theirs, ch.ours))
            ch.start()

        if delay:
            threading.Thread(target=open_it, daemon=True).start()
        else:
            open_it()

    def listen_forward(self, server_port, host, port):
        try:
            listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            listener.bind(("127.0.0.1", server_port))
            listener.listen(64)
        except OSError:
            return False
        self.listeners.append(listener)
        text = self.config.get("port_open_host", host)

        def accept_loop():
            while not self.closed:
                try:
                    sock, _ = listener.accept()
                except OSError:
                    return
                ch = self.new_channel(sock, text, port)
                self.send_packet(MSG_PORT_OPEN, struct.pack(">I", ch.ours) + string(text.encode()) +
                                 struct.pack(">I", port))

        threading.Thread(target=accept_loop, daemon=True).start()
        return True

    def close(self):
        self.closed = True
        for listener in self.listeners:
            try:
                listener.close()
            except OSError:
                pass
        with self.table_lock:
            channels = list(self.channels.values())
        for ch in channels:
            ch.abort()


class Channel:
    # One forwarded connection. A CLOSE says "no more data from me"; the
    # other side answers with CLOSE_CONFIRMATION once it has taken that in.
    # The record goes when both directions are done.
    def __init__(self, conn, ours, sock, host, port):
        self.conn = conn
        self.ours = ours
        self.theirs = None
        self.sock = sock
        self.host = host
        self.port = port
        self.lock = threading.Lock()
        self.sent_close = False
        self.got_close = False
        self.got_confirmation = False
        self.to_dest = 0
        self.outgoing = queue.Queue()
        self.cut = False
        cut = conn.config.get("close_after")
        self.cut_after = cut["bytes"] if cut and cut.get("port") == port else None

    def start(self):
        threading.Thread(target=self.pump, daemon=True).start()
        threading.Thread(target=self.write_out, daemon=True).start()

    def write_out(self):
        # The client's data goes to the destination on a thread of its own,
        # so the connection's reader never blocks on a slow destination (a
        # server that stopped reading while its own sends wait would lock up
        # with any client that does the same).
        while True:
            item = self.outgoing.get()
            if item is None:
                break
            try:
                self.sock.sendall(item)
            except OSError:
                pass
        try:
            self.sock.shutdown(socket.SHUT_WR)
        except OSError:
            pass

    def confirmed(self, theirs):
        # A connection we opened toward the client (a remote forward).
        self.theirs = theirs
        log("OPENED %s %d" % (self.host, self.port))
        self.start()

    def refused(self):
        self.abort()
        self.conn.drop_channel(self.ours)

    def pump(self):
        try:
            while True:
                data = self.sock.recv(16384)
                if not data:
                    break
                with self.lock:
                    if self.sent_close:
                        return
                self.conn.send_packet(MSG_CHANNEL_DATA, struct.pack(">I", self.theirs) + string(data))
        except OSError:
            pass
        self.send_close()

    def send_close(self):
        with self.lock:
            if self.sent_close:
                return
            self.sent_close = True
        try:
            self.conn.send_packet(MSG_CHANNEL_CLOSE, struct.pack(">I", self.theirs))
        except OSError:
            pass
        self.maybe_done()

    def from_client(self, data):
        if self.got_close or self.cut:
            return
        self.outgoing.put(data)
        self.to_dest += len(data)
        if self.cut_after is not None and self.to_dest >= self.cut_after:
            log("CUT %d" % self.port)
            self.cut = True
            self.send_close()
            try:
                self.sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def client_closed(self):
        with self.lock:
            if self.got_close:
                return
            self.got_close = True
        log("CLOSE %s %d" % (self.host, self.port))
        self.outgoing.put(None)  # the destination's end once all went out
        self.conn.send_packet(MSG_CHANNEL_CLOSE_CONFIRMATION, struct.pack(">I", self.theirs))
        self.maybe_done()

    def client_confirmed(self):
        log("CONFIRMED %s %d" % (self.host, self.port))
        self.got_confirmation = True
        self.maybe_done()

    def maybe_done(self):
        # Both sides said they are done and our CLOSE was confirmed.
        # The socket closes when its threads are done with it (its writer
        # may still be sending what the client sent before its CLOSE).
        if self.sent_close and self.got_close and self.got_confirmation:
            self.conn.drop_channel(self.ours)

    def abort(self):
        self.outgoing.put(None)
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def serve(sock, config, host_key, server_key):
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    conn = Connection(sock, config, host_key, server_key)
    try:
        conn.run()
    except (EOFError, OSError) as e:
        log("END %s" % e)
    except Exception as e:  # a malformed packet, a bad key, an inflate error
        log("BAD_PACKET %s" % e)
    finally:
        conn.close()
        try:
            sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        sock.close()
        log("END")


def main():
    config = json.load(open(sys.argv[1]))
    if config.get("host_key_file"):
        host_key = read_private_key_file(config["host_key_file"])
    else:
        host_key = make_rsa_key(config.get("host_key_bits", 1024))
    # Made once, as a real server keeps it for an hour.
    server_key = make_rsa_key(config.get("server_key_bits", 768))
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        listener.bind(("127.0.0.1", config["port"]))
    except OSError as e:
        log("cannot bind %s" % e)
        return 1
    listener.listen(256)
    log("HOST_KEY %d %d %d" % (host_key["n"].bit_length(), host_key["e"], host_key["n"]))
    log("listening on %d" % config["port"])
    while True:
        sock, _ = listener.accept()
        threading.Thread(target=serve, args=(sock, config, host_key, server_key), daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
