#!/usr/bin/env python3
"""HTTPS stand-ins for the key server, started in the background by the test
run:

  key_server.py start --state DIR
  key_server.py stop --state DIR

"start" makes a test CA and the listeners on 127.0.0.1 and returns once
they listen. STATE/ports holds "TRUSTED UNTRUSTED WRONG_NAME UNKNOWN_ISSUER",
STATE/NAME.port each listener's port:
  trusted         a certificate for localhost from the test CA (STATE/ca.der)
  untrusted       a self-signed certificate for localhost
  wrong_name      a certificate for other.example from the test CA
  unknown_issuer  a certificate for localhost from a CA that is neither
                  trusted nor presented (a chain that ends short of a root)
  product         as trusted, on the port given by --product-port (the one
                  the test build's setup.exe is made for); only with it
and, with the trusted certificate, key servers whose certificate answer
(a GET of /s9/security/certificate/server) is faulty:
  silent          reads the request and never answers
  mute            takes the connection and never speaks TLS
  cut             announces 4096 bytes, sends a few and closes
  huge            announces and sends 50 MiB
  flood           sends 50 MiB without announcing a length
  malformed       a body that is not JSON
  binary          a body that is not UTF-8
STATE/NAME.der is each listener's certificate; STATE/NAME.log gets one line
per request: "METHOD PATH BODY_BASE64"; STATE/NAME.received.log every byte
read from a connection after its handshake. A certificate request is answered
with STATE/certificate_answer.json: a JSON array holding the listener's PEM.
A login (PUT /s9/ACCOUNT/security/login) for the account "status-CODE"
answers CODE, for "hang" nothing ever; every other request answers the
status that follows "/status/" in its path, else 200 with the body "{}".
"""
import argparse
import base64
import http.server
import io
import json
import os
import shutil
import ssl
import subprocess
import sys
import threading
import socket
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "package"))
from package_server import record_pid, stop  # noqa: E402  (the same pid file in STATE)

NAMES = ("trusted", "untrusted", "wrong_name", "unknown_issuer")
FAULTY = ("silent", "cut", "huge", "flood", "malformed", "binary")
CERTIFICATE_PATH = "/s9/security/certificate/server"
HUGE = 50 << 20


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certificates(state):
    def path(name):
        return os.path.join(state, name)

    for ca in ("ca", "stranger"):
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=Norvane Test %s" % ca, "-days", "2",
                "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign",
                "-keyout", path(ca + ".key"), "-out", path(ca + ".pem"))
    openssl("x509", "-in", path("ca.pem"), "-outform", "DER", "-out", path("ca.der"))
    for name, host, signed in (("trusted", "localhost", "ca"), ("untrusted", "localhost", None),
                               ("wrong_name", "other.example", "ca"), ("unknown_issuer", "localhost", "stranger")):
        extensions = path(name + ".ext")
        with open(extensions, "w") as f:
            f.write("basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
                    "extendedKeyUsage=serverAuth\nsubjectAltName=DNS:%s\n" % host)
        if signed:
            openssl("req", "-new", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + host, "-keyout",
                    path(name + ".key"), "-out", path(name + ".csr"))
            openssl("x509", "-req", "-in", path(name + ".csr"), "-CA", path(signed + ".pem"), "-CAkey",
                    path(signed + ".key"),
                    "-CAcreateserial", "-days", "2", "-extfile", extensions, "-out", path(name + ".pem"))
        else:
            openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + host, "-days", "2",
                    "-addext", "subjectAltName=DNS:" + host, "-keyout", path(name + ".key"),
                    "-out", path(name + ".pem"))
        openssl("x509", "-in", path(name + ".pem"), "-outform", "DER", "-out", path(name + ".der"))


def pem_of(state, name):
    with open(os.path.join(state, name + ".pem")) as f:
        return f.read()


def handler_for(log_path, fault, certificate_answer):
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def answer(self, status, body):
            self.send_response(status)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def certificate_answer(self):
            if fault == "silent":
                time.sleep(3600)
            elif fault == "cut":
                self.send_response(200)
                self.send_header("Content-Length", "4096")
                self.end_headers()
                self.wfile.write(b'["-----BEGIN')
                self.wfile.flush()
                self.close_connection = True
            elif fault in ("huge", "flood"):
                self.send_response(200)
                if fault == "huge":
                    self.send_header("Content-Length", str(HUGE))
                else:
                    self.send_header("Connection", "close")
                self.end_headers()
                piece = b"[" + b" " * (1 << 20)
                for _ in range(HUGE // len(piece)):
                    self.wfile.write(piece)
                self.close_connection = True
            elif fault == "malformed":
                self.answer(200, b'{"certificates": ["-----BEGIN')
            elif fault == "binary":
                self.answer(200, b'["\xff\xfe"]')
            else:
                self.answer(200, certificate_answer)

        def handle_any(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else b""
            with lock, open(log_path, "a") as log:
                log.write("%s %s %s\n" % (self.command, self.path, base64.b64encode(body).decode()))
            if self.command == "GET" and self.path.split("?")[0] == CERTIFICATE_PATH:
                return self.certificate_answer()
            status = 200
            parts = self.path.split("/")
            if self.command == "PUT" and len(parts) == 5 and parts[1] == "s9" and parts[3:] == ["security", "login"]:
                account = urllib.parse.unquote(parts[2])
                if account == "hang":
                    time.sleep(3600)
                if account.startswith("status-"):
                    status = int(account[len("status-"):])
            marker = "/status/"
            if marker in self.path:
                status = int(self.path.split(marker, 1)[1].split("/")[0].split("?")[0])
            self.answer(status, b"{}")

        do_GET = handle_any
        do_PUT = handle_any

    return Handler


class RecordingReader(io.RawIOBase):
    """Reads a TLS connection and appends every byte it gets to a file."""

    def __init__(self, tls, path):
        super().__init__()
        self.tls = tls
        self.path = path

    def readable(self):
        return True

    def readinto(self, buffer):
        count = self.tls.recv_into(buffer)
        if count:
            with open(self.path, "ab") as f:
                f.write(bytes(memoryview(buffer)[:count]))
        return count


class RecordingConnection:
    """The connection as the handler sees it: what it reads is recorded."""

    def __init__(self, tls, path):
        self.tls = tls
        self.path = path

    def __getattr__(self, name):
        return getattr(self.tls, name)

    def makefile(self, mode="r", buffering=-1, **kwargs):
        if "r" in mode:
            return io.BufferedReader(RecordingReader(self.tls, self.path))
        return self.tls.makefile(mode, buffering, **kwargs)


class TlsServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, port, handler, context, received):
        super().__init__(("127.0.0.1", port), handler)
        self.context = context
        self.received = received

    def finish_request(self, request, client_address):
        # The handshake on the connection's own thread: a client that stalls
        # in it holds up nobody else.
        try:
            tls = self.context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        try:
            self.RequestHandlerClass(RecordingConnection(tls, self.received), client_address, self)
        finally:
            tls.close()

    def handle_error(self, request, client_address):
        # A client that gives up on an answer is what some tests do.
        if not isinstance(sys.exc_info()[1], (ConnectionError, ssl.SSLError)):
            super().handle_error(request, client_address)


def mute_listener():
    """Takes connections and keeps them, silent."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen()
    held = []

    def run():
        while True:
            held.append(listener.accept()[0])

    threading.Thread(target=run, daemon=True).start()
    return listener.getsockname()[1]


def serve(args):
    make_certificates(args.state)
    certificate_answer = json.dumps([pem_of(args.state, "trusted")]).encode()
    with open(os.path.join(args.state, "certificate_answer.json"), "wb") as f:
        f.write(certificate_answer)
    listeners = [(name, name, None, 0) for name in NAMES] + [(name, "trusted", name, 0) for name in FAULTY]
    if args.product_port:
        listeners.append(("product", "trusted", None, args.product_port))
    ports = {}
    for name, certificate, fault, port in listeners:
        log = os.path.join(args.state, name + ".log")
        received = os.path.join(args.state, name + ".received.log")
        open(log, "w").close()
        open(received, "w").close()
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.path.join(args.state, certificate + ".pem"),
                                os.path.join(args.state, certificate + ".key"))
        server = TlsServer(port, handler_for(log, fault, certificate_answer), context, received)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        ports[name] = server.server_address[1]
    ports["mute"] = mute_listener()
    for name, port in ports.items():
        with open(os.path.join(args.state, name + ".port"), "w") as f:
            f.write("%d\n" % port)
    record_pid(args.state)
    tmp = os.path.join(args.state, "ports.tmp")
    with open(tmp, "w") as f:
        f.write(" ".join(str(ports[name]) for name in NAMES) + "\n")
    os.replace(tmp, os.path.join(args.state, "ports"))
    threading.Event().wait()


def start(args):
    stop(args)
    ports = os.path.join(args.state, "ports")
    shutil.rmtree(args.state, ignore_errors=True)  # last run's keys and logs
    os.makedirs(args.state)
    errors = open(os.path.join(args.state, "serve.err"), "w")
    server = subprocess.Popen([sys.executable, __file__, "serve", "--state", args.state,
                               "--product-port", str(args.product_port)], start_new_session=True,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=errors)
    # Making the keys takes a few seconds; a server that died says so at once.
    while not os.path.exists(ports):
        if server.poll() is not None:
            with open(errors.name) as f:
                print("key server stand-in did not start:", f.read()[-2000:], file=sys.stderr)
            return 1
        time.sleep(0.05)
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("command", choices=("start", "stop", "serve"))
    parser.add_argument("--state", required=True)
    parser.add_argument("--product-port", type=int, default=0)
    args = parser.parse_args()
    return {"start": start, "stop": stop, "serve": serve}[args.command](args) or 0


if __name__ == "__main__":
    sys.exit(main())
