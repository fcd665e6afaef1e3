#!/usr/bin/python3
"""An SSH gateway for forwarding tests, on paramiko.

Accepts one user by password (or without any method when the password is
empty), forwards "direct-tcpip" channels and the
preset channel type to 127.0.0.1 destinations, answers the preset-ports
global request with the entries given, and offers the client windows and
maximum packets far outside OpenSSH's (huge windows, tiny packets).

    paramiko_forward_server.py --host-key FILE --user U --password P
        [--window N] [--max-packet N] [--preset LOCAL:DEST:HOST ...]
        [--refuse-port PORT ...] [--cut PORT:BYTES ...]

Prints "LISTENING <port>" once it accepts connections, and one line per
event ("OPEN direct-tcpip host port", "OPEN preset PORT", "GLOBAL name",
"REFUSED ...", "CUT port") for the test to check.

--cut makes the gateway end channels to that destination port abruptly:
once BYTES bytes from the client have been relayed it sends
SSH_MSG_CHANNEL_CLOSE alone (no EOF before it) and relays nothing more.
"""

import argparse
import socket
import sys
import threading

import paramiko
from paramiko.common import MSG_CHANNEL_OPEN, OPEN_SUCCEEDED, OPEN_FAILED_ADMINISTRATIVELY_PROHIBITED

PRESET = "preset-direct-tcpip@varnel.com"


def log(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


def allow_any_window():
    # paramiko clamps what a server offers to OpenSSH-like bounds; the tests
    # want the extremes a gateway may send.
    paramiko.Transport._sanitize_window_size = lambda self, n: n
    paramiko.Transport._sanitize_packet_size = lambda self, n: n


def remember_preset_opens():
    # The preset channel's own data (destination port, originator) is not
    # handed to the server interface; keep it for check_channel_request.
    original = paramiko.Transport._handler_table[MSG_CHANNEL_OPEN]

    def parse(self, m):
        peek = paramiko.Message(m.asbytes())  # the message without its number
        kind = peek.get_text()
        if kind == PRESET:
            peek.get_int(), peek.get_int(), peek.get_int()
            self.qvn_preset = (peek.get_int(), peek.get_text(), peek.get_int())
        return original(self, m)

    paramiko.Transport._handler_table[MSG_CHANNEL_OPEN] = parse


class Gateway(paramiko.ServerInterface):
    def __init__(self, args, transport):
        self.args = args
        self.transport = transport
        self.targets = {}

    def get_allowed_auths(self, username):
        return "password"

    def check_auth_none(self, username):
        # An empty password lets the user in without any method.
        if username == self.args.user and self.args.password == "":
            return paramiko.AUTH_SUCCESSFUL
        return paramiko.AUTH_FAILED

    def check_auth_password(self, username, password):
        if username == self.args.user and password == self.args.password:
            return paramiko.AUTH_SUCCESSFUL
        return paramiko.AUTH_FAILED

    def check_channel_direct_tcpip_request(self, chanid, origin, destination):
        host, port = destination
        log("OPEN direct-tcpip %s %d" % (host, port))
        if port in self.args.refuse_port:
            log("REFUSED %d" % port)
            return OPEN_FAILED_ADMINISTRATIVELY_PROHIBITED
        self.targets[chanid] = (host, port)
        return OPEN_SUCCEEDED

    def check_channel_request(self, kind, chanid):
        if kind != PRESET:
            return OPEN_FAILED_ADMINISTRATIVELY_PROHIBITED
        port, origin, origin_port = self.transport.qvn_preset
        log("OPEN preset %d" % port)
        host = "127.0.0.1"
        for local, dest, name in self.args.preset:
            if dest == port:
                host = name
        self.targets[chanid] = (host, port)
        return OPEN_SUCCEEDED

    def check_global_request(self, kind, msg):
        log("GLOBAL %s" % kind)
        if kind != PRESET:
            return False
        reply = [len(self.args.preset)]
        for local, dest, host in self.args.preset:
            reply += [local, dest, host]
        return tuple(reply)


def cut_channel(channel):
    # CHANNEL_CLOSE alone, without an EOF first, while data still flows.
    m = paramiko.Message()
    m.add_byte(paramiko.common.cMSG_CHANNEL_CLOSE)
    m.add_int(channel.remote_chanid)
    with channel.lock:
        channel._set_closed()
    channel.transport._send_user_message(m)


def pump(source, sink, on_end, cut_after=None, on_cut=None):
    relayed = 0
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            sink.sendall(data)
            relayed += len(data)
            if cut_after is not None and relayed >= cut_after:
                on_cut()
                break
    except Exception:
        pass
    on_end()


def serve_channel(channel, target, cut_after):
    try:
        local = socket.create_connection(target, timeout=10)
        local.settimeout(None)
    except OSError:
        channel.close()
        return
    done = threading.Event()

    def local_ended():
        try:
            channel.shutdown_write()
        except Exception:
            pass

    def channel_ended():
        try:
            local.shutdown(socket.SHUT_WR)
        except OSError:
            pass
        done.set()

    a = threading.Thread(target=pump, args=(local, channel, local_ended), daemon=True)
    def cut():
        log("CUT %d" % target[1])
        cut_channel(channel)

    b = threading.Thread(target=pump, args=(channel, local, channel_ended, cut_after, cut), daemon=True)
    a.start()
    b.start()
    a.join()
    b.join()
    channel.close()
    local.close()


def serve_connection(client, args, host_key):
    transport = paramiko.Transport(client, default_window_size=args.window, default_max_packet_size=args.max_packet)
    transport.add_server_key(host_key)
    server = Gateway(args, transport)
    try:
        transport.start_server(server=server)
    except Exception:
        return
    while transport.is_active():
        channel = transport.accept(1)
        if channel is None:
            continue
        target = server.targets.get(channel.get_id())
        if target is None:
            channel.close()
            continue
        cut_after = args.cut.get(target[1])
        threading.Thread(target=serve_channel, args=(channel, target, cut_after), daemon=True).start()


def preset_entry(text):
    local, dest, host = text.split(":", 2)
    return (int(local), int(dest), host)


def cut_entry(text):
    port, count = text.split(":", 1)
    return (int(port), int(count))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host-key", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", default="")
    parser.add_argument("--window", type=int, default=2 ** 21)
    parser.add_argument("--max-packet", type=int, default=2 ** 15)
    parser.add_argument("--preset", type=preset_entry, action="append", default=[])
    parser.add_argument("--refuse-port", type=int, action="append", default=[])
    parser.add_argument("--cut", type=cut_entry, action="append", default=[])
    args = parser.parse_args()
    args.cut = dict(args.cut)

    allow_any_window()
    remember_preset_opens()
    host_key = paramiko.RSAKey(filename=args.host_key)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    log("LISTENING %d" % listener.getsockname()[1])
    while True:
        client, _ = listener.accept()
        threading.Thread(target=serve_connection, args=(client, args, host_key), daemon=True).start()


if __name__ == "__main__":
    main()
