#!/usr/bin/env python3
"""HTTPS stand-ins for the key server, started in the background by the test
run:

  key_server.py start --state DIR
  key_server.py stop --state DIR

"start" makes a test CA and four listeners on 127.0.0.1 and returns once
they listen. STATE/ports holds "TRUSTED UNTRUSTED WRONG_NAME UNKNOWN_ISSUER":
  trusted         a certificate for localhost from the test CA (STATE/ca.der)
  untrusted       a self-signed certificate for localhost
  wrong_name      a certificate for other.example from the test CA
  unknown_issuer  a certificate for localhost from a CA that is neither
                  trusted nor presented (a chain that ends short of a root)
STATE/NAME.der is each listener's certificate; STATE/NAME.log gets one line
per request: "METHOD PATH BODY_BASE64". Every request answers the status that
follows "/status/" in its path, else 200 with the body "{}".
"""
import argparse
import base64
import http.server
import os
import shutil
import ssl
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "package"))
from package_server import stop  # noqa: E402  (the same pid file in STATE)

NAMES = ("trusted", "untrusted", "wrong_name", "unknown_issuer")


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


def handler_for(log_path):
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def handle_any(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else b""
            with lock, open(log_path, "a") as log:
                log.write("%s %s %s\n" % (self.command, self.path, base64.b64encode(body).decode()))
            status = 200
            marker = "/status/"
            if marker in self.path:
                status = int(self.path.split(marker, 1)[1].split("/")[0].split("?")[0])
            answer = b"{}"
            self.send_response(status)
            self.send_header("Content-Length", str(len(answer)))
            self.end_headers()
            self.wfile.write(answer)

        do_GET = handle_any
        do_PUT = handle_any

    return Handler


def serve(args):
    make_certificates(args.state)
    ports = []
    for name in NAMES:
        log = os.path.join(args.state, name + ".log")
        open(log, "w").close()
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler_for(log))
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.path.join(args.state, name + ".pem"), os.path.join(args.state, name + ".key"))
        server.socket = context.wrap_socket(server.socket, server_side=True)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        ports.append(str(server.server_address[1]))
    with open(os.path.join(args.state, "pid"), "w") as f:
        f.write(str(os.getpid()))
    tmp = os.path.join(args.state, "ports.tmp")
    with open(tmp, "w") as f:
        f.write(" ".join(ports) + "\n")
    os.replace(tmp, os.path.join(args.state, "ports"))
    threading.Event().wait()


def start(args):
    stop(args)
    ports = os.path.join(args.state, "ports")
    shutil.rmtree(args.state, ignore_errors=True)  # last run's keys and logs
    os.makedirs(args.state)
    server = subprocess.Popen([sys.executable, __file__, "serve", "--state", args.state], start_new_session=True,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # Making the keys takes a few seconds; a server that died says so at once.
    while not os.path.exists(ports):
        if server.poll() is not None:
            print("key server stand-in did not start", file=sys.stderr)
            return 1
        time.sleep(0.05)
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("command", choices=("start", "stop", "serve"))
    parser.add_argument("--state", required=True)
    args = parser.parse_args()
    return {"start": start, "stop": stop, "serve": serve}[args.command](args) or 0


if __name__ == "__main__":
    sys.exit(main())
