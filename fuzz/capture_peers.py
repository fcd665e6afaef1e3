#!/usr/bin/python3
"""Captures what real peers send, as seeds for the fuzz targets.

Runs sshd, tinyproxy and danted on 127.0.0.1 with their own configuration in
a temporary folder and records, into OUT:

  sshd-<kex>-<hostkey>.raw       the server's bytes from its identification
                                 line to its NEWKEYS packet (unkeyed)
  sshd-<kex>-<hostkey>.messages  every message the server sent, decrypted,
                                 each as a 2-byte big-endian length and the
                                 payload (key exchange, banner, user
                                 authentication, global requests, channels)
  proxy-http-*.bin, proxy-socks4-*.bin, proxy-socks5-*.bin
                                 the proxies' replies as the client reads them
  socks-client-*.bin             what curl sends to a SOCKS 4, 4a, 5 and
                                 5-with-name proxy, request and first data

The SSH client is paramiko (the messages are read where paramiko has
deciphered them). Needs root for sshd's privilege separation.

usage: fuzz/capture_peers.py OUT
"""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

import paramiko
from paramiko.packet import Packetizer


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_listening(port, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.1)
    raise RuntimeError("nothing listens on %d" % port)


def run(argv):
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)


def recv_some(sock, seconds=5):
    sock.settimeout(seconds)
    data = b""
    try:
        while True:
            chunk = sock.recv(65536)
            if not chunk:
                break
            data += chunk
    except socket.timeout:
        pass
    return data


class EchoServer:
    """A TCP server that sends back what it gets; the channel target."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(8)
        self.port = self.sock.getsockname()[1]
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            threading.Thread(target=self.echo, args=(conn,), daemon=True).start()

    @staticmethod
    def echo(conn):
        with conn:
            while True:
                data = conn.recv(65536)
                if not data:
                    return
                conn.sendall(data)


class Sshd:
    def __init__(self, folder, extra):
        self.folder = folder
        self.port = free_port()
        for kind in ("rsa", "dsa", "ed25519"):
            key = os.path.join(folder, "host_" + kind)
            if not os.path.exists(key):
                run(["ssh-keygen", "-q", "-t", kind, "-N", "", "-C", "capture-host", "-f", key])
        with open(os.path.join(folder, "banner"), "w") as f:
            f.write("Authorised use only.\r\nSecond line\tof the banner.\r\n")
        config = os.path.join(folder, "sshd_config_%d" % self.port)
        lines = [
            "Port %d" % self.port,
            "ListenAddress 127.0.0.1",
            "PidFile none",
            "UsePAM no",
            "StrictModes no",
            "LogLevel ERROR",
            "PermitRootLogin prohibit-password",
            "AuthorizedKeysFile %s" % os.path.join(folder, "authorized_keys"),
            "Banner %s" % os.path.join(folder, "banner"),
            "AllowTcpForwarding yes",
            "KexAlgorithms +diffie-hellman-group1-sha1,diffie-hellman-group14-sha1,"
            "diffie-hellman-group-exchange-sha1",
            "HostKeyAlgorithms +ssh-rsa,ssh-dss",
            "PubkeyAcceptedAlgorithms +ssh-rsa,ssh-dss",
            "Ciphers +aes128-cbc,3des-cbc",
            "MACs +hmac-sha1,hmac-md5",
        ] + extra
        for kind in ("rsa", "dsa", "ed25519"):
            lines.append("HostKey %s" % os.path.join(folder, "host_" + kind))
        with open(config, "w") as f:
            f.write("\n".join(lines) + "\n")
        os.makedirs("/run/sshd", exist_ok=True)
        self.process = subprocess.Popen(["/usr/sbin/sshd", "-D", "-e", "-f", config],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_listening(self.port)

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


def record_session(sshd, folder, kex, host_key, echo, out, name):
    """One whole session through paramiko; writes the .raw and .messages files."""
    received = []
    raw = bytearray()
    original_read = Packetizer.read_message

    def read_message(self):
        cmd, msg = original_read(self)
        received.append(bytes([cmd]) + msg.asbytes())
        return cmd, msg

    Packetizer.read_message = read_message
    sock = socket.create_connection(("127.0.0.1", sshd.port), timeout=20)
    original_recv = sock.recv

    class Recorder:
        """Socket stand-in that keeps every byte received."""

        def __getattr__(self, attr):
            return getattr(sock, attr)

        def recv(self, n):
            data = original_recv(n)
            raw.extend(data)
            return data

    try:
        transport = paramiko.Transport(Recorder())
        options = transport.get_security_options()
        options.kex = [kex]
        options.key_types = [host_key]
        options.ciphers = ["aes128-ctr"]
        options.digests = ["hmac-sha1"]
        transport.start_client(timeout=20)
        key = paramiko.RSAKey.from_private_key_file(os.path.join(folder, "user_rsa"))
        try:
            transport.auth_none("root")
        except paramiko.BadAuthenticationType:
            pass
        try:
            transport.auth_password("root", "not the password")
        except paramiko.AuthenticationException:
            pass
        transport.auth_publickey("root", key)
        # A global request sshd refuses, and one it grants with a port.
        transport.global_request("keepalive@openssh.com", wait=True)
        forwarded = []
        port = transport.request_port_forward("127.0.0.1", 0,
                                              handler=lambda ch, src, dst: forwarded.append(ch))
        channel = transport.open_channel("direct-tcpip", ("127.0.0.1", echo.port), ("127.0.0.1", 40000))
        channel.sendall(b"ping " * 2000)
        got = b""
        while len(got) < 10000:
            got += channel.recv(65536)
        channel.shutdown_write()
        channel.recv(10)
        channel.close()
        # A connection to the forwarded port: the server opens a channel.
        client = socket.create_connection(("127.0.0.1", port), timeout=10)
        client.sendall(b"through the forward")
        for _ in range(100):
            if forwarded:
                break
            time.sleep(0.05)
        if forwarded:
            forwarded[0].recv(100)
            forwarded[0].close()
        client.close()
        try:
            transport.open_channel("direct-tcpip", ("127.0.0.1", 1), ("127.0.0.1", 40001))
        except paramiko.ChannelException:
            pass
        time.sleep(0.2)
        transport.close()
    finally:
        Packetizer.read_message = original_read
        sock.close()

    # The unkeyed part: the identification line and the packets up to NEWKEYS.
    end = raw.index(b"\n") + 1
    pos = end
    while pos + 5 <= len(raw):
        length = int.from_bytes(raw[pos:pos + 4], "big")
        packet_end = pos + 4 + length
        message = raw[pos + 5] if pos + 5 < len(raw) else None
        pos = packet_end
        if message == 21:
            break
    with open(os.path.join(out, name + ".raw"), "wb") as f:
        f.write(bytes(raw[:pos]))
    with open(os.path.join(out, name + ".messages"), "wb") as f:
        for m in received:
            f.write(len(m).to_bytes(2, "big") + m[:0xFFFF])


def capture_sshd(folder, out):
    run(["ssh-keygen", "-q", "-t", "rsa", "-b", "2048", "-N", "", "-f", os.path.join(folder, "user_rsa")])
    shutil.copy(os.path.join(folder, "user_rsa.pub"), os.path.join(folder, "authorized_keys"))
    os.chmod(os.path.join(folder, "authorized_keys"), 0o644)
    echo = EchoServer()
    sshd = Sshd(folder, ["PermitOpen 127.0.0.1:%d" % echo.port])
    try:
        for kex, host_key, name in [
            ("diffie-hellman-group14-sha1", "ssh-rsa", "sshd-group14-rsa"),
            ("diffie-hellman-group1-sha1", "ssh-dss", "sshd-group1-dss"),
            ("diffie-hellman-group-exchange-sha1", "ssh-rsa", "sshd-gex-rsa"),
        ]:
            record_session(sshd, folder, kex, host_key, echo, out, name)
    finally:
        sshd.stop()


def capture_tinyproxy(folder, out, target_port):
    for name, extra in [("proxy-http-200", []), ("proxy-http-407", ["BasicAuth user secret"])]:
        port = free_port()
        config = os.path.join(folder, "tinyproxy-%d.conf" % port)
        with open(config, "w") as f:
            f.write("Port %d\nListen 127.0.0.1\nTimeout 60\nLogLevel Error\nMaxClients 10\n"
                    "Allow 127.0.0.1\nConnectPort %d\n" % (port, target_port))
            if os.getuid() == 0:
                f.write("User nobody\nGroup nogroup\n")
            for line in extra:
                f.write(line + "\n")
        process = subprocess.Popen(["/usr/bin/tinyproxy", "-d", "-c", config],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_listening(port)
            for suffix, request in [
                ("", b"CONNECT 127.0.0.1:%d HTTP/1.0\r\n\r\n" % target_port),
                ("-refused-port", b"CONNECT 127.0.0.1:1 HTTP/1.0\r\n\r\n"),
            ]:
                with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
                    s.sendall(request)
                    reply = recv_some(s, 3)
                with open(os.path.join(out, name + suffix + ".bin"), "wb") as f:
                    f.write(reply)
        finally:
            process.terminate()
            process.wait(timeout=10)


def capture_dante(folder, out, target_port):
    port = free_port()
    config = os.path.join(folder, "danted.conf")
    with open(config, "w") as f:
        f.write("logoutput: stderr\ninternal: 127.0.0.1 port = %d\nexternal: 127.0.0.1\n"
                "clientmethod: none\nsocksmethod: none username\n" % port)
        if os.getuid() == 0:
            f.write("user.privileged: root\nuser.unprivileged: nobody\n")
        f.write("client pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n}\n"
                "socks pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n  command: connect\n"
                "  protocol: tcp\n}\n")
    process = subprocess.Popen(["/usr/sbin/danted", "-f", config, "-N", "1"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_listening(port)
        time.sleep(0.5)
        target = target_port.to_bytes(2, "big")
        cases = [
            ("proxy-socks4-granted", b"\x04\x01" + target + bytes([127, 0, 0, 1]) + b"qvn\x00"),
            ("proxy-socks4-refused", b"\x04\x01\x00\x01" + bytes([127, 0, 0, 1]) + b"qvn\x00"),
            ("proxy-socks5-granted", b"\x05\x01\x00" + b"\x05\x01\x00\x01" + bytes([127, 0, 0, 1]) + target),
            ("proxy-socks5-refused", b"\x05\x01\x00" + b"\x05\x01\x00\x01" + bytes([127, 0, 0, 1]) + b"\x00\x01"),
            ("proxy-socks5-name", b"\x05\x01\x00" + b"\x05\x01\x00\x03\x09localhost" + target),
        ]
        for name, request in cases:
            with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
                s.sendall(request)
                reply = recv_some(s, 2)
            with open(os.path.join(out, name + ".bin"), "wb") as f:
                f.write(reply)
    finally:
        process.terminate()
        process.wait(timeout=10)


def capture_socks_clients(out):
    """curl as the local client of a dynamic mapping: its SOCKS requests."""
    # The forms that resolve locally need a name this machine knows.
    for name, option, host in [
        ("socks-client-4", "--socks4", "localhost"),
        ("socks-client-4a", "--socks4a", "gw.example"),
        ("socks-client-5", "--socks5", "localhost"),
        ("socks-client-5-name", "--socks5-hostname", "gw.example"),
    ]:
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        port = listener.getsockname()[1]
        curl = subprocess.Popen(["curl", "-s", "-m", "10", option, "127.0.0.1:%d" % port,
                                 "http://%s:8080/index.html" % host],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        conn, _ = listener.accept()
        conn.settimeout(5)
        data = conn.recv(4096)
        if data[:1] == b"\x05":
            conn.sendall(b"\x05\x00")  # no authentication
            data += conn.recv(4096)
            conn.sendall(b"\x05\x00\x00\x01\x7f\x00\x00\x01\x1f\x90")
        else:
            conn.sendall(b"\x00\x5a\x1f\x90\x7f\x00\x00\x01")
        try:
            data += conn.recv(4096)  # the HTTP request that follows
        except socket.timeout:
            pass
        conn.close()
        listener.close()
        curl.wait(timeout=20)
        with open(os.path.join(out, name + ".bin"), "wb") as f:
            f.write(data)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    folder = tempfile.mkdtemp(prefix="qvn-capture-")
    try:
        capture_socks_clients(out)
        capture_sshd(folder, out)
        # The proxies connect to an sshd, so their replies are followed by
        # its identification line, as the client sees them.
        sshd = Sshd(folder, [])
        try:
            capture_tinyproxy(folder, out, sshd.port)
            capture_dante(folder, out, sshd.port)
        finally:
            sshd.stop()
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
