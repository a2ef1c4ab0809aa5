#!/usr/bin/env python3
"""A scripted HTTP server on 127.0.0.1 for the tests.

Usage: http_server.py FOLDER. Prints "PORT <n>" once it listens. For each request it reads
FOLDER/routes.json afresh: {"/path": [answer, ...]} keyed by the path before "?"; the n-th
request of a path gets the n-th answer, the last one repeats; unknown paths get 404. An
answer: {"status": 200, "headers": [[name, value]], "body": text | "body_file": name,
"length": "auto" | "none" | n, "mode": "normal" | "cut" | "stall"}. "cut" sends half the
body and closes, "stall" sends the header and then nothing. Every request line and its Host
header are appended to FOLDER/requests.log.
"""
import json
import os
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

folder = sys.argv[1]
counts = {}
lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        with lock:
            with open(os.path.join(folder, "requests.log"), "a") as log:
                log.write("%s|%s\n" % (self.requestline, self.headers.get("Host", "")))
            try:
                with open(os.path.join(folder, "routes.json")) as f:
                    routes = json.load(f)
            except FileNotFoundError:
                routes = {}
            path = self.path.split("?", 1)[0]
            answers = routes.get(path)
            n = counts.get(path, 0)
            counts[path] = n + 1
        if not answers:
            answer = {"status": 404, "body": "not found"}
        else:
            answer = answers[min(n, len(answers) - 1)]
        if "body_file" in answer:
            with open(os.path.join(folder, answer["body_file"]), "rb") as f:
                body = f.read()
        else:
            body = answer.get("body", "").encode("latin-1")
        mode = answer.get("mode", "normal")
        length = answer.get("length", "auto")

        self.send_response_only(answer.get("status", 200))
        for name, value in answer.get("headers", []):
            self.send_header(name, value)
        if length == "auto":
            self.send_header("Content-Length", str(len(body)))
        elif length != "none":
            self.send_header("Content-Length", str(length))
        if length == "none" or mode != "normal":
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        self.wfile.flush()
        if mode == "stall":
            self.rfile.read(1)  # until the client goes away
            return
        if mode == "cut":
            body = body[: len(body) // 2]
        self.wfile.write(body)
        self.wfile.flush()


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
