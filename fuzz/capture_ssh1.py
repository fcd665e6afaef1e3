#!/usr/bin/python3
"""Captures SSH1 conversations, as seeds for the SSH1 fuzz targets.

Runs the SSH1 test server (tests/peers/ssh1_server.py) on 127.0.0.1 with
plink -1 as its client, through a relay that records both directions, and
writes into OUT:

  server-<keys>.raw        what the server sent from its identification line
                           to the end of its SMSG_PUBLIC_KEY packet (unkeyed)
  server-<keys>.public_key the data of that SMSG_PUBLIC_KEY (after its number)
  plink-session-key.raw    what plink sent from its identification line to
                           the end of its CMSG_SESSION_KEY packet (unkeyed)
  password-<stage>.messages, key-<stage>.messages
                           every message the server sent at each stage of a
                           whole session (user, auth, prepare, shell), each as
                           a 2-byte big-endian length and the payload: a
                           password login, and an RSA login with the key of
                           fuzz/support/fuzz_ssh1_user_key.h (so that the
                           challenge is one the authentication target can
                           decipher) with zlib, a local forward and a remote
                           one carrying data

usage: fuzz/capture_ssh1.py OUT
"""

import hashlib
import json
import os
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_server(work, name, extra):
    port = free_port()
    config = {"port": port, "passwords": ["capture-pw"], "capture": os.path.join(work, name)}
    config.update(extra)
    path = os.path.join(work, name + ".json")
    json.dump(config, open(path, "w"))
    log = open(os.path.join(work, name + ".log"), "w")
    proc = subprocess.Popen(["/usr/bin/python3", os.path.join(ROOT, "tests/peers/ssh1_server.py"), path],
                            stdout=log, stderr=subprocess.STDOUT)
    end = time.time() + 20
    while time.time() < end:
        text = open(os.path.join(work, name + ".log")).read()
        if "listening on %d" % port in text:
            host = [l for l in text.splitlines() if l.startswith("HOST_KEY ")][0].split()
            return proc, port, int(host[2]), int(host[3])
        time.sleep(0.05)
    proc.kill()
    raise RuntimeError("the SSH1 server did not start")


def fingerprint(e, n):
    b = lambda v: v.to_bytes((v.bit_length() + 7) // 8, "big")
    h = hashlib.md5(b(n) + b(e)).hexdigest()
    return ":".join(h[i:i + 2] for i in range(0, 32, 2))


def first_packet_end(stream):
    # The identification line, then one packet: uint32 L, 8 - L % 8
    # padding bytes, L bytes.
    line = stream.index(b"\n") + 1
    length = struct.unpack(">I", stream[line:line + 4])[0]
    return line, line + 4 + length + 8 - length % 8


class Relay:
    """Carries one connection to the server and records both directions."""

    def __init__(self, server_port):
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.port = self.listener.getsockname()[1]
        self.server_port = server_port
        self.to_server = bytearray()
        self.to_client = bytearray()
        threading.Thread(target=self.run, daemon=True).start()

    def run(self):
        client, _ = self.listener.accept()
        server = socket.create_connection(("127.0.0.1", self.server_port))

        def pump(a, b, record):
            try:
                while True:
                    data = a.recv(65536)
                    if not data:
                        break
                    record.extend(data)
                    b.sendall(data)
            except OSError:
                pass
            for s in (a, b):
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

        threading.Thread(target=pump, args=(server, client, self.to_client), daemon=True).start()
        pump(client, server, self.to_server)


def echo_server():
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)

    def serve(c):
        while True:
            d = c.recv(65536)
            if not d:
                break
            c.sendall(d)
        c.close()

    def loop():
        while True:
            c, _ = listener.accept()
            threading.Thread(target=serve, args=(c,), daemon=True).start()

    threading.Thread(target=loop, daemon=True).start()
    return listener.getsockname()[1]


def echo_through(port, data):
    s = socket.create_connection(("127.0.0.1", port), timeout=10)
    s.sendall(data)
    s.shutdown(socket.SHUT_WR)
    got = b""
    while True:
        d = s.recv(65536)
        if not d:
            break
        got += d
    s.close()
    return got == data


def plink(work, port, e, n, args):
    home = os.path.join(work, "plink-home")
    os.makedirs(os.path.join(home, ".putty", "sessions"), exist_ok=True)
    with open(os.path.join(home, ".putty", "sessions", "capture"), "w") as f:
        f.write("Cipher=blowfish,des,3des,aes,WARN\r\n")
    env = dict(os.environ, HOME=home)
    return subprocess.Popen(["/usr/bin/plink", "-load", "capture", "-1", "-batch", "-hostkey", fingerprint(e, n),
                             "-l", "qvn", "-P", str(port)] + args + ["127.0.0.1"],
                            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)


def wait_listening(port, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.1)
    raise RuntimeError("nothing listens on %d" % port)


def fuzz_user_key(work):
    # The key of the authentication target, from its header.
    import re
    text = open(os.path.join(ROOT, "fuzz/support/fuzz_ssh1_user_key.h")).read()
    array = text[text.index("kFuzzSsh1UserKey[] = {"):]
    array = array[:array.index("};")]
    key = bytes(int(h, 16) for h in re.findall(r"0x([0-9a-f]{2})", array))
    public = "".join(re.findall(r'"([^"]*)"', text[text.index("kFuzzSsh1UserPublicKey"):]))
    path = os.path.join(work, "fuzz-user-rsa1")
    open(path, "wb").write(key)
    os.chmod(path, 0o600)
    open(path + ".pub", "w").write(public)
    return path


def keep_stages(work, name, out, as_name):
    for stage in ("user", "auth", "prepare", "shell"):
        path = os.path.join(work, "%s-%s.messages" % (name, stage))
        if os.path.exists(path):
            open(os.path.join(out, "%s-%s.messages" % (as_name, stage)), "wb").write(open(path, "rb").read())


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="qvn-ssh1-capture-")
    # The server's first packet for several key sizes, as plink meets it.
    for host_bits, server_bits in ((1024, 768), (2048, 1024), (1024, 384), (1024, 1024)):
        name = "server-%d-%d" % (host_bits, server_bits)
        proc, port, e, n = start_server(work, name, {"host_key_bits": host_bits, "server_key_bits": server_bits})
        relay = Relay(port)
        client = plink(work, relay.port, e, n, ["-pw", "capture-pw"])
        time.sleep(3)
        client.kill()
        proc.kill()
        stream = bytes(relay.to_client)
        line, end = first_packet_end(stream)
        open(os.path.join(out, name + ".raw"), "wb").write(stream[:end])
        length = struct.unpack(">I", stream[line:line + 4])[0]
        body = stream[line + 4:end]
        padding = 8 - length % 8
        open(os.path.join(out, name + ".public_key"), "wb").write(body[padding + 1:-4])
        if (host_bits, server_bits) == (1024, 768):
            sent = bytes(relay.to_server)
            _, end = first_packet_end(sent)
            open(os.path.join(out, "plink-session-key.raw"), "wb").write(sent[:end])
            keep_stages(work, name, out, "password")

    # A whole session: the RSA login, zlib, a local and a remote forward
    # carrying data.
    key = fuzz_user_key(work)
    echo = echo_server()
    remote = free_port()
    proc, port, e, n = start_server(work, "key", {"port_forward": "accept", "interleave": True,
                                                  "authorized_keys": [key + ".pub"]})
    local = free_port()
    client = plink(work, port, e, n, ["-C", "-i", key, "-L", "%d:127.0.0.1:%d" % (local, echo),
                                      "-R", "%d:127.0.0.1:%d" % (remote, echo)])
    wait_listening(local)
    wait_listening(remote)
    ok = echo_through(local, os.urandom(3000)) and echo_through(remote, b"remote data " * 50)
    time.sleep(0.5)
    client.kill()
    proc.kill()
    if not ok:
        raise RuntimeError("the session did not carry its data")
    keep_stages(work, "key", out, "key")


if __name__ == "__main__":
    main()
