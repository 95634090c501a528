#!/usr/bin/env python3
"""A small HTTP server of the tests: records every request and answers from a file.

Usage: httppeer.py FOLDER [CERT KEY]. It prints its port on the first line of its
output; with a certificate and key it speaks HTTPS.
Each request is appended to FOLDER/requests.jsonl as {"method", "path", "body"}.
FOLDER/replies.json (read at every request) maps a script name ("updateproduct.php")
or "*" to {"status": 200, "body": "...", "delay": seconds}.
"""
import json
import os
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

folder = sys.argv[1]
lock = threading.Lock()


def reply_for(path):
    try:
        with open(os.path.join(folder, "replies.json"), encoding="utf-8") as f:
            replies = json.load(f)
    except (OSError, ValueError):
        replies = {}
    script = path.split("?")[0].rsplit("/", 1)[-1]
    return replies.get(script, replies.get("*", {}))


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, body_in):
        with lock:
            with open(os.path.join(folder, "requests.jsonl"), "a", encoding="utf-8") as f:
                f.write(json.dumps({"method": self.command, "path": self.path,
                                    "agent": self.headers.get("User-Agent", ""),
                                    "type": self.headers.get("Content-Type", ""),
                                    "body": body_in.decode("utf-8", "replace")}) + "\n")
        r = reply_for(self.path)
        if r.get("delay"):
            time.sleep(float(r["delay"]))
        data = r.get("body", "OK").encode("utf-8")
        self.send_response(int(r.get("status", 200)))
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        try:
            self.wfile.write(data)
        except OSError:
            pass

    def do_POST(self):
        n = int(self.headers.get("Content-Length", "0"))
        self.answer(self.rfile.read(n))

    def do_GET(self):
        self.answer(b"")


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
if len(sys.argv) > 3:
    import ssl
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[2], sys.argv[3])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
