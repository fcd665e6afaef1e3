#!/usr/bin/python3
"""An SSH server for the user-authentication tests, on paramiko.

Usage: paramiko_auth_server.py CONFIG.json

The config names the port, the host key and what authentication does:
  user            the only user that can log in
  methods         the method list sent in USERAUTH_FAILURE
  banner          a banner sent after the service request (optional)
  password        the password that logs in (optional)
  expired         a password that is accepted only with a change: the
                  server answers it with PASSWD_CHANGEREQ (optional)
  change_prompt   the prompt of that request
  weak            new passwords that are refused with another
                  PASSWD_CHANGEREQ ("Too simple. ..." prompt)
  steps           keyboard-interactive steps, asked in order, each
                  {"name", "instruction", "prompts": [[text, echo], ...],
                   "answers": [...]}
  on_wrong        "fail": a wrong answer ends the exchange with FAILURE;
                  "repeat": the same step is asked again, byte for byte
  max_repeats     how often "repeat" asks one step before FAILURE

Every decision is logged on stderr ("password ok", "change new=...",
"kbdint step 1 answers [...]", "auth granted"), so tests can check what the
client sent. One connection after another is served until the process is
stopped.
"""

import json
import logging
import socket
import sys
import threading
import time

import paramiko
from paramiko.auth_handler import AuthHandler
from paramiko.common import (AUTH_FAILED, AUTH_SUCCESSFUL, MSG_USERAUTH_REQUEST,
                             cMSG_USERAUTH_INFO_REQUEST)
from paramiko.message import Message


def log(text):
    sys.stderr.write(text + "\n")
    sys.stderr.flush()


CONFIG = json.load(open(sys.argv[1]))
PASSWD_CHANGEREQ = 60
# The password in force; a change holds for later connections too.
STATE = {"password": CONFIG.get("password")}


class Server(paramiko.ServerInterface):
    def __init__(self):
        self.step = 0
        self.repeats = 0

    def get_allowed_auths(self, username):
        return CONFIG["methods"]

    def get_banner(self):
        banner = CONFIG.get("banner")
        return (banner, "en") if banner else (None, None)

    def check_auth_none(self, username):
        return AUTH_FAILED

    def check_auth_password(self, username, password):
        ok = username == CONFIG["user"] and password == STATE["password"]
        log("password %s" % ("ok" if ok else "refused " + password))
        return AUTH_SUCCESSFUL if ok else AUTH_FAILED

    def query(self):
        s = CONFIG["steps"][self.step]
        q = paramiko.server.InteractiveQuery(s.get("name", ""), s.get("instruction", ""))
        for text, echo in s["prompts"]:
            q.add_prompt(text, bool(echo))
        return q

    def check_auth_interactive(self, username, submethods):
        if username != CONFIG["user"] or not CONFIG.get("steps"):
            return AUTH_FAILED
        self.step = 0
        self.repeats = 0
        log("kbdint start")
        return self.query()

    def check_auth_interactive_response(self, responses):
        s = CONFIG["steps"][self.step]
        log("kbdint step %d answers %s" % (self.step + 1, json.dumps(list(responses))))
        if list(responses) != s["answers"]:
            if CONFIG.get("on_wrong") == "repeat" and self.repeats < CONFIG.get("max_repeats", 3):
                self.repeats += 1
                return self.query()
            return AUTH_FAILED
        self.repeats = 0
        self.step += 1
        if self.step < len(CONFIG["steps"]):
            return self.query()
        return AUTH_SUCCESSFUL


def send_change_request(handler, prompt):
    m = Message()
    m.add_byte(bytes([PASSWD_CHANGEREQ]))
    m.add_string(prompt)
    m.add_string("")
    handler.transport._send_message(m)


ORIGINAL_REQUEST_HANDLER = AuthHandler._server_handler_table[MSG_USERAUTH_REQUEST]


def userauth_request(handler, m):
    """Password requests with the change protocol (RFC 4252, section 8);
    everything else goes to paramiko's own handler."""
    expired = CONFIG.get("expired")
    if expired is None or handler.authenticated:
        return ORIGINAL_REQUEST_HANDLER(handler, m)
    username = m.get_text()
    service = m.get_text()
    method = m.get_text()
    if method != "password":
        m.rewind()
        return ORIGINAL_REQUEST_HANDLER(handler, m)
    handler.auth_username = username
    server = handler.transport.server_object
    change = m.get_boolean()
    password = m.get_binary().decode("utf-8", "replace")
    if not change:
        if username == CONFIG["user"] and password == expired and STATE["password"] != expired:
            log("password expired")
            send_change_request(handler, CONFIG.get("change_prompt", ""))
            return
        result = server.check_auth_password(username, password)
        handler._send_auth_result(username, method, result)
        return
    new = m.get_binary().decode("utf-8", "replace")
    log("change old=%s new=%s" % (password, new))
    if username != CONFIG["user"] or password != expired:
        handler._send_auth_result(username, method, AUTH_FAILED)
        return
    if new in CONFIG.get("weak", []):
        send_change_request(handler, "Too simple. Enter another new password:")
        return
    STATE["password"] = new
    handler._send_auth_result(username, method, AUTH_SUCCESSFUL)


AuthHandler._server_handler_table[MSG_USERAUTH_REQUEST] = userauth_request


def serve(client):
    transport = paramiko.Transport(client)
    options = transport.get_security_options()
    options.kex = ["diffie-hellman-group14-sha1", "diffie-hellman-group-exchange-sha1",
                   "diffie-hellman-group1-sha1"]
    options.key_types = ["ssh-rsa"]
    transport.add_server_key(paramiko.RSAKey(filename=CONFIG["host_key"]))
    server = Server()
    try:
        transport.start_server(server=server)
        granted = False
        while transport.is_active():
            if not granted and transport.is_authenticated():
                log("auth granted (%s)" % transport.get_username())
                granted = True
            time.sleep(0.05)
    except Exception as e:  # a client that went away, or a refused login
        log("connection ended: %s" % e)
    finally:
        transport.close()


def main():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        listener.bind(("127.0.0.1", CONFIG["port"]))
    except OSError as e:
        log("cannot bind: %s" % e)
        sys.exit(2)
    listener.listen(5)
    log("listening on %d" % CONFIG["port"])
    while True:
        client, _ = listener.accept()
        threading.Thread(target=serve, args=(client,), daemon=True).start()


if __name__ == "__main__":
    logging.basicConfig(level=logging.WARNING)
    main()
