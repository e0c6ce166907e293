#!/usr/bin/env python3
"""A small package server for the tests, over a folder laid out like a
folder package source. Started in the background by the test run:

  package_server.py start --root DIR --extensions DIR --state DIR
  package_server.py stop --state DIR

"start" returns once the server listens; STATE/port holds
"HTTP_PORT TLS_PORT ECHO_PORT" (the TLS listener uses a self-signed
certificate that nobody trusts).

Besides the package routes, a base address may start with:
  /status/CODE/...       every request answers CODE
  /raw/HEX/...           every request answers the bytes HEX
  /disposition/HEX/...   files come with Content-Disposition: the text HEX
  /length/TEXT/HEX/...   the bytes HEX announced with Content-Length: TEXT,
                         then the connection closes
  /big/N/...             N bytes without a Content-Length, then the close

The echo listener answers every request with the request line it received
("GET /x?y HTTP/1.1"); a path ending in "/extension" gets an extension list
instead whose one extension id is that line in hex.
"""
import argparse
import http.server
import os
import re
import select
import signal
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

OS = "windows.manifest"
CHANNELS = ("stable", "testing", "unstable")


def version_key(name):
    if re.fullmatch(r"\d+(\.\d+)*", name):
        return (1, [int(p) for p in name.split(".")])
    return (0, [])


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    root = ""
    extensions = ""

    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def announce(self, length, body):
        self.send_response(200)
        if length is not None:
            self.send_header("Content-Length", length)
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()
        self.close_connection = True

    def do_GET(self):
        # A real server refuses a request target that is not an absolute path.
        if not self.path.startswith("/"):
            return self.answer(400, b"bad request target")
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        parts = [urllib.parse.unquote(p) for p in url.path.split("/")[1:]]
        disposition = None
        if len(parts) >= 2 and parts[0] == "status":
            return self.answer(int(parts[1]), b"no")
        if len(parts) >= 2 and parts[0] == "raw":
            return self.answer(200, bytes.fromhex(parts[1]))
        if len(parts) >= 3 and parts[0] == "length":
            return self.announce(parts[1], bytes.fromhex(parts[2]))
        if len(parts) >= 2 and parts[0] == "big":
            return self.announce(None, b"x" * int(parts[1]))
        if len(parts) >= 2 and parts[0] == "disposition":
            disposition = bytes.fromhex(parts[1]).decode("latin-1")
            parts = parts[2:]
        if parts == [""] or parts == []:
            names = sorted(n for n in os.listdir(self.root) if os.path.isdir(os.path.join(self.root, n)))
            return self.answer(200, "".join(n + "\n" for n in names).encode())
        package = parts[0]
        if len(parts) == 2 and parts[1] == "version":
            folder = os.path.join(self.root, package, query.get("os", [""])[0], query.get("channel", [""])[0])
            if not os.path.isdir(folder):
                return self.answer(404, b"no such package")
            versions = sorted(os.listdir(folder), key=version_key)
            return self.answer(200, versions[-1].encode())
        if len(parts) == 2 and parts[1] == "extension":
            path = os.path.join(self.extensions, package + ".json")
            if not os.path.isfile(path):
                return self.answer(404, b"no extensions")
            with open(path, "rb") as f:
                return self.answer(200, f.read())
        if len(parts) >= 5 and parts[1] == "extension" and parts[3].startswith("v"):
            path = os.path.join(self.extensions, package, parts[2], parts[3][1:] + ".bin")
            if not os.path.isfile(path):
                return self.answer(404, b"no such extension")
            with open(path, "rb") as f:
                return self.answer(200, f.read(), [("Content-Disposition", 'attachment; filename="%s.bin"' % parts[2])])
        if len(parts) >= 3 and parts[1].startswith("v"):
            version = parts[1][1:]
            for channel in CHANNELS:
                path = os.path.join(self.root, package, OS, channel, version, *parts[2:])
                if os.path.isfile(path):
                    with open(path, "rb") as f:
                        body = f.read()
                    headers = []
                    if disposition is not None:
                        headers.append(("Content-Disposition", disposition))
                    elif path.endswith(".exe"):
                        headers.append(("Content-Disposition", 'attachment; filename="%s"' % parts[-1]))
                    return self.answer(200, body, headers)
            return self.answer(404, b"no such file")
        return self.answer(404, b"unknown route")


class EchoHandler(Handler):
    def do_GET(self):
        line = self.requestline
        if urllib.parse.urlsplit(self.path).path.endswith("/extension"):
            body = '{"%s": {"title": {}, "description": {}}}' % line.encode().hex()
            return self.answer(200, body.encode())
        return self.answer(200, line.encode())


def serve(args):
    Handler.root = args.root
    Handler.extensions = args.extensions
    plain = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    tls = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    cert = os.path.join(args.state, "server.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost",
                    "-days", "2", "-keyout", cert, "-out", cert], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert)
    tls.socket = context.wrap_socket(tls.socket, server_side=True)
    threading.Thread(target=tls.serve_forever, daemon=True).start()
    echo = http.server.ThreadingHTTPServer(("127.0.0.1", 0), EchoHandler)
    threading.Thread(target=echo.serve_forever, daemon=True).start()
    record_pid(args.state)
    tmp = os.path.join(args.state, "port.tmp")
    with open(tmp, "w") as f:
        f.write("%d %d %d\n" % (plain.server_address[1], tls.server_address[1], echo.server_address[1]))
    os.replace(tmp, os.path.join(args.state, "port"))
    plain.serve_forever()


def start(args):
    os.makedirs(args.state, exist_ok=True)
    stop(args)
    port = os.path.join(args.state, "port")
    if os.path.exists(port):
        os.remove(port)
    subprocess.Popen([sys.executable, __file__, "serve", "--root", args.root, "--extensions", args.extensions,
                      "--state", args.state], start_new_session=True, stdin=subprocess.DEVNULL,
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(200):
        if os.path.exists(port):
            return 0
        time.sleep(0.05)
    print("package server did not start", file=sys.stderr)
    return 1


def started_at(pid):
    """When the process started (/proc/PID/stat field 22), or None once it
    has ended: an ended server that nobody has reaped yet holds no port."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return None if fields[0] == "Z" else fields[19]


def record_pid(state):
    """STATE/pid: "<pid> <start time>" of this server, for stop."""
    tmp = os.path.join(state, "pid.tmp")
    with open(tmp, "w") as f:
        f.write("%d %s\n" % (os.getpid(), started_at(os.getpid())))
    os.replace(tmp, os.path.join(state, "pid"))


def stop(args):
    """Ends the server that STATE/pid names, and only it: process ids come
    round again within minutes under load, so the id must still belong to a
    process of the recorded start time. The pidfd holds the process from the
    check to the signal."""
    pid_file = os.path.join(args.state, "pid")
    try:
        with open(pid_file) as f:
            recorded = f.read().split()
    except OSError:
        return 0
    os.remove(pid_file)
    if len(recorded) != 2 or not recorded[0].isdigit():
        return 0
    pid, started = int(recorded[0]), recorded[1]
    try:
        handle = os.pidfd_open(pid)
    except OSError:
        return 0
    try:
        if started_at(pid) != started:
            return 0
        signal.pidfd_send_signal(handle, signal.SIGTERM)
        # A start that follows must find the ports free; the pidfd becomes
        # readable once the process has ended.
        if select.select([handle], [], [], 10)[0]:
            return 0
        print("server %d did not end" % pid, file=sys.stderr)
        return 1
    finally:
        os.close(handle)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("command", choices=("start", "stop", "serve"))
    parser.add_argument("--root", default="")
    parser.add_argument("--extensions", default="")
    parser.add_argument("--state", required=True)
    args = parser.parse_args()
    return {"start": start, "stop": stop, "serve": serve}[args.command](args) or 0


if __name__ == "__main__":
    sys.exit(main())
