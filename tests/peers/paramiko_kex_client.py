#!/usr/bin/python3
"""An SSH client on paramiko for the tests of the server role of the key
exchange: it connects, runs the first exchange with exactly the algorithms
of its config, checks the server's host key, asks for "none"
authentication, optionally starts a re-key of its own and then sends a
global request that the server must answer under the new keys.

    paramiko_kex_client.py CONFIG.json

The config names the port, the key exchange, the host-key type and its
blob (hex), the cipher and the MAC, whether to re-key, and the group
exchange's variants: the old request with one size, a range of its own
(min and max bits), and whether the client holds the server's group to
that range as RFC 4419 lets it (paramiko itself only bounds the group to
1024-8192 bits; OpenSSH's client checks its range). Each step prints one
line; the last is "done" or "error: " and the exception.
"""

import json
import socket
import sys
import threading
import warnings

warnings.filterwarnings("ignore")

import paramiko  # noqa: E402
from paramiko import kex_gex  # noqa: E402


def negotiate(transport, timeout):
    """Runs the first key exchange; raises what ended it when it failed.

    start_client's own wait reads "active" and then the completion event: a
    failure that lands between the two reads (a client slowed down by a
    busy machine) returns as a success, and the next call fails with "No
    existing session" instead of the reason. The event is set only after a
    failure has cleared "active" and kept its exception, so waiting for the
    event first and then reading "active" gives the outcome every time.
    """
    done = threading.Event()
    transport.start_client(event=done)
    if not done.wait(timeout):
        raise paramiko.SSHException("no key exchange within %d s" % timeout)
    if not transport.is_active():
        raise transport.get_exception() or paramiko.SSHException("Negotiation failed.")


def main():
    with open(sys.argv[1]) as f:
        config = json.load(f)
    if config.get("gex_old_style"):
        start = kex_gex.KexGex.start_kex
        kex_gex.KexGex.start_kex = lambda self, _test_old_style=False: start(self, _test_old_style=True)
    if config.get("gex_max_bits"):
        kex_gex.KexGex.min_bits = config["gex_min_bits"]
        kex_gex.KexGex.preferred_bits = config["gex_max_bits"]
        kex_gex.KexGex.max_bits = config["gex_max_bits"]
    if config.get("gex_strict_range"):
        parse_group = kex_gex.KexGex._parse_kexdh_gex_group

        def strict(self, m):
            start = m.packet.tell()
            bits = m.get_mpint().bit_length()
            if bits < self.min_bits or bits > self.max_bits:
                raise paramiko.SSHException(
                    "group of %d bits is outside the requested range %d-%d" % (bits, self.min_bits, self.max_bits))
            m.packet.seek(start)
            return parse_group(self, m)

        kex_gex.KexGex._parse_kexdh_gex_group = strict

    sock = socket.create_connection(("127.0.0.1", config["port"]), timeout=30)
    transport = paramiko.Transport(sock)
    try:
        options = transport.get_security_options()
        options.kex = (config["kex"],)
        options.key_types = (config["host_key_type"],)
        options.ciphers = (config["cipher"],)
        options.digests = (config["mac"],)
        negotiate(transport, 30)
        print("keys active", flush=True)
        key = transport.get_remote_server_key()
        if key.get_name() != config["host_key_type"] or key.asbytes().hex() != config["host_key"]:
            print("error: the server showed another host key", flush=True)
            return 1
        print("host key matches", flush=True)
        try:
            transport.auth_none("qvn")
            print("auth: none accepted", flush=True)
        except paramiko.BadAuthenticationType as e:
            print("auth: " + ",".join(e.allowed_types), flush=True)
        if config.get("rekey"):
            transport.renegotiate_keys()
            print("rekeyed", flush=True)
            answer = transport.global_request("keys-checked@qvn.test", wait=True)
            print("global request answered" if answer is None else "global request accepted", flush=True)
        print("done", flush=True)
        return 0
    except Exception as e:  # noqa: BLE001 - every failure is the test's outcome
        print("error: " + str(e), flush=True)
        return 1
    finally:
        transport.close()


if __name__ == "__main__":
    sys.exit(main())
