#!/usr/bin/env python3
"""The update server of the update test: HTTPS on 127.0.0.1 with the test's
own certificate, serving a folder as it stands. The folder's file `.cors`, when
present, names the origin allowed to read the answers; while its file
`.endless` is present, the manifest is an answer without a length that never
ends. Every GET is noted as one JSON line (path, Accept, User-Agent) in the
request log."""
import argparse
import functools
import http.server
import json
import os
import ssl


class Handler(http.server.SimpleHTTPRequestHandler):
    request_log = ""

    def end_headers(self):
        cors = os.path.join(self.directory, ".cors")
        if os.path.exists(cors):
            with open(cors, encoding="utf-8") as f:
                self.send_header("Access-Control-Allow-Origin", f.read().strip())
        super().end_headers()

    def do_GET(self):
        with open(self.request_log, "a", encoding="utf-8") as log:
            log.write(json.dumps({"path": self.path, "accept": self.headers.get("Accept"),
                                  "agent": self.headers.get("User-Agent")}) + "\n")
        if (self.path.split("?")[0] == "/quorvi/latest.json"
                and os.path.exists(os.path.join(self.directory, ".endless"))):
            self.send_endless_manifest()
            return
        super().do_GET()

    def send_endless_manifest(self):
        """The start of a manifest, then notes without end, until the reader
        hangs up."""
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.end_headers()
        self.close_connection = True
        try:
            self.wfile.write(b'{"version":"0.7.0","notes":"')
            chunk = b"n" * 65536
            while True:
                self.wfile.write(chunk)
        except OSError:
            pass

    def log_message(self, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--request-log", required=True)
    options = parser.parse_args()
    Handler.request_log = options.request_log
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", options.port), functools.partial(Handler, directory=options.root))
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(options.cert, options.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
