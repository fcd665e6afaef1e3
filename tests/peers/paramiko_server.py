#!/usr/bin/python3
"""An SSH server on paramiko for the engine's tests, for what OpenSSH no
longer offers: the ciphers blowfish-cbc, cast128-cbc, arcfour and the
Rijndael name of aes256-cbc, the RIPEMD-160 MACs, "zlib" compression before
authentication, key re-exchanges at a chosen byte count, group-exchange
groups of any size, and faults no real server commits.

    paramiko_server.py CONFIG.json

The config (written by paramiko_peer.cpp) names the port, the host keys,
the algorithm lists, the login, the re-key limit, an optional fixed
group-exchange group and an optional fault. The server prints
"listening on PORT" once it accepts connections, serves each connection on
a thread of its own, accepts the one password login, and echoes the data of
every "direct-tcpip" channel back to its sender.
"""

import hashlib
import json
import socket
import sys
import threading
import warnings

warnings.filterwarnings("ignore")

import paramiko  # noqa: E402
from paramiko import kex_gex, kex_group1  # noqa: E402
from paramiko.message import Message  # noqa: E402
from paramiko.packet import Packetizer  # noqa: E402
from cryptography.hazmat.primitives.ciphers import algorithms, modes  # noqa: E402

Transport = paramiko.Transport


def ripemd160(*data):
    return hashlib.new("ripemd160", *data)


def no_mode(iv):
    return None


# The algorithms OpenSSH dropped, registered with paramiko's own tables.
Transport._cipher_info.update(
    {
        "blowfish-cbc": {"class": algorithms.Blowfish, "mode": modes.CBC, "block-size": 8, "key-size": 16},
        "cast128-cbc": {"class": algorithms.CAST5, "mode": modes.CBC, "block-size": 8, "key-size": 16},
        "arcfour": {"class": algorithms.ARC4, "mode": no_mode, "block-size": 8, "key-size": 16},
        "rijndael-cbc@lysator.liu.se": {"class": algorithms.AES, "mode": modes.CBC, "block-size": 16, "key-size": 32},
    }
)
Transport._mac_info.update(
    {
        "hmac-ripemd160": {"class": ripemd160, "size": 20},
        "hmac-ripemd160@openssh.com": {"class": ripemd160, "size": 20},
    }
)


class FixedGroup:
    """A modulus pack that always offers the configured group."""

    def __init__(self, p, g):
        self.p = p
        self.g = g

    def get_modulus(self, minbits, preferredbits, maxbits):
        return self.g, self.p


def mpint_field(value):
    m = Message()
    m.add_mpint(value)
    return m.asbytes()


def install_fault(fault):
    """Replaces the server side of the fixed-group exchange (or of the group
    exchange's group message) with a faulty one."""
    if fault.startswith("f="):
        # The server's value f replaced by a degenerate one. For each of
        # them the client's shared secret is known without its exponent
        # (which is odd), so the reply is signed correctly and only the
        # client's range check can refuse it.
        which = fault[2:]

        def parse_kexdh_init(self, m):
            self.e = m.get_mpint()
            P = self.P
            f = {"0": 0, "1": 1, "p-1": P - 1, "p": P}[which]
            K = {"0": 0, "1": 1, "p-1": P - 1, "p": 0}[which]
            key = self.transport.get_server_key().asbytes()
            hm = Message()
            hm.add(
                self.transport.remote_version,
                self.transport.local_version,
                self.transport.remote_kex_init,
                self.transport.local_kex_init,
            )
            hm.add_string(key)
            hm.add_mpint(self.e)
            hm.add_mpint(f)
            hm.add_mpint(K)
            H = self.hash_algo(hm.asbytes()).digest()
            self.transport._set_K_H(K, H)
            sig = self.transport.get_server_key().sign_ssh_data(H, self.transport.host_key_type)
            r = Message()
            r.add_byte(bytes([31]))
            r.add_string(key)
            r.add_mpint(f)
            r.add_string(sig)
            self.transport._send_message(r)
            self.transport._activate_outbound()

        kex_group1.KexGroup1._parse_kexdh_init = parse_kexdh_init
    elif fault in ("reply-overlong-blob", "reply-truncated-blob", "reply-overlong-signature"):

        def parse_kexdh_init(self, m):
            self.e = m.get_mpint()
            key = self.transport.get_server_key().asbytes()
            r = Message()
            r.add_byte(bytes([31]))
            if fault == "reply-overlong-blob":
                # K_S claims more bytes than the whole message holds.
                r.add_int(len(key) + 4096)
                r.add_bytes(key)
                r.add_mpint(self.f)
            elif fault == "reply-truncated-blob":
                # A consistent string whose key blob lacks its end.
                r.add_string(key[: len(key) - 7])
                r.add_mpint(self.f)
                r.add_string(b"\0\0\0\x07ssh-rsa\0\0\0\x01x")
            else:
                r.add_string(key)
                r.add_mpint(self.f)
                r.add_int(1000)
                r.add_bytes(b"short")
            self.transport._send_message(r)

        kex_group1.KexGroup1._parse_kexdh_init = parse_kexdh_init
    elif fault == "gex-group-short":

        def parse_request(self, m):
            m.get_int(), m.get_int(), m.get_int()
            p, g = self.transport._get_modulus_pack().get_modulus(0, 0, 0)[1], 2
            r = Message()
            r.add_byte(bytes([31]))
            field = mpint_field(p)
            r.add_bytes(field[: len(field) // 2])  # p cut in the middle, no g
            self.transport._send_message(r)

        kex_gex.KexGex._parse_kexdh_gex_request = parse_request
    elif fault == "short-kexinit":

        def send_kex_init(self):
            self.clear_to_send_lock.acquire()
            try:
                self.clear_to_send.clear()
            finally:
                self.clear_to_send_lock.release()
            self.in_kex = True
            m = Message()
            m.add_byte(bytes([20]))
            m.add_bytes(b"\x01" * 16)
            m.add_list(list(self.preferred_kex))
            m.add_list(["ssh-rsa"])
            m.add_list(list(self.preferred_ciphers))
            self.local_kex_init = m.asbytes()
            self._send_message(m)

        Transport._send_kex_init = send_kex_init


class Server(paramiko.ServerInterface):
    def __init__(self, config):
        self.config = config

    def get_allowed_auths(self, username):
        return "password"

    def check_auth_password(self, username, password):
        if username == self.config["user"] and password == self.config["password"]:
            return paramiko.AUTH_SUCCESSFUL
        return paramiko.AUTH_FAILED

    def check_channel_request(self, kind, chanid):
        return paramiko.OPEN_FAILED_ADMINISTRATIVELY_PROHIBITED

    def check_channel_direct_tcpip_request(self, chanid, origin, destination):
        return paramiko.OPEN_SUCCEEDED


def echo(channel):
    try:
        while True:
            data = channel.recv(65536)
            if not data:
                break
            channel.sendall(data)
    except Exception as e:  # the client went away
        print("echo ended:", e, flush=True)
    finally:
        channel.close()


def serve(connection, config, keys, second_key):
    t = Transport(connection)
    t.set_log_channel("qvn.paramiko")
    opts = t.get_security_options()
    opts.kex = config["kex"]
    opts.ciphers = config["ciphers"]
    opts.digests = config["macs"]
    opts.compression = config["compression"]
    for key in keys:
        t.add_server_key(key)
    if config.get("gex_p"):
        t._modulus_pack = FixedGroup(int(config["gex_p"], 16), int(config.get("gex_g") or "2", 16))
    else:
        t.load_server_moduli()
    try:
        t.start_server(server=Server(config))
        if config.get("fault") == "rekey-other-host-key":
            # Once the first exchange is done, re-key with another key.
            if t.is_active():
                t.add_server_key(second_key)
                t.renegotiate_keys()
        while t.is_active():
            channel = t.accept(1)
            if channel is not None:
                threading.Thread(target=echo, args=(channel,), daemon=True).start()
    except Exception as e:
        print("connection ended:", repr(e), flush=True)
    finally:
        t.close()


def main():
    with open(sys.argv[1]) as f:
        config = json.load(f)
    if config.get("rekey_bytes"):
        n = int(config["rekey_bytes"])
        Packetizer.REKEY_BYTES = n
        Packetizer.REKEY_PACKETS = 1 << 30
    install_fault(config.get("fault", ""))
    import logging

    logging.basicConfig(stream=sys.stdout, level=logging.INFO, format="%(message)s")

    keys = []
    for path, kind in config["host_keys"]:
        keys.append(paramiko.RSAKey.from_private_key_file(path) if kind == "rsa" else paramiko.DSSKey.from_private_key_file(path))
    second_key = None
    if config.get("second_rsa_key"):
        second_key = paramiko.RSAKey.from_private_key_file(config["second_rsa_key"])

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        listener.bind(("127.0.0.1", int(config["port"])))
    except OSError as e:
        print("cannot bind:", e, flush=True)
        sys.exit(3)
    listener.listen(64)
    print("listening on", config["port"], flush=True)
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=serve, args=(connection, config, keys, second_key), daemon=True).start()


if __name__ == "__main__":
    main()
