"""A small HTTP server for the update tests, on 127.0.0.1 only.

Serves the files under the folder given as its one argument. A leading path step
picks a misbehaviour:
  /<path>                  the file, with its Content-Length
  /nolength/<path>         the file without a Content-Length (the connection ends it)
  /truncated/<path>        a Content-Length for the whole file, half of it, then the end
  /stall/<path>            a Content-Length, the first bytes, then nothing until the
                           client goes away
  /lying/<path>            the file's Content-Length to the first request of a pair
                           (what a client asks for the length), then to the second a
                           body without a length that never ends
  /huge/<path>             a Content-Length of 16 GiB, then the file over and over
  /trickle/<path>          the file's Content-Length, then one byte every 0.2 s
  /redirect/<n>/<path>     n redirects, then the file
  /redirect-file/<path>    a redirect to a file: address
  /to-http/<port>/<path>   a redirect to http://127.0.0.1:<port>/<path>
With "--tls CERT KEY" after the folder it speaks https with that certificate.
Prints its port on the first line of its output. Ends when its input closes (the
test that started it ended) and at the latest after ten minutes.
"""

import http.server
import os
import select
import ssl
import sys
import threading
import time

ROOT = sys.argv[1]
LIFETIME_S = 600
STALL_LIMIT_S = 120
ENDLESS_LIMIT_BYTES = 64 << 20  # a client that never stops reading is a bug; stop here
LYING_REQUESTS = {}
LYING_LOCK = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def file(self, path):
        full = os.path.realpath(os.path.join(ROOT, path))
        if not full.startswith(os.path.realpath(ROOT) + os.sep) or not os.path.isfile(full):
            return None
        with open(full, "rb") as f:
            return f.read()

    def not_found(self):
        self.send_response(404)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_GET(self):
        try:
            self.answer()
        except (BrokenPipeError, ConnectionResetError):
            pass

    def answer(self):
        steps = self.path.lstrip("/").split("/")
        mode = steps[0] if steps[0] in ("nolength", "truncated", "stall", "redirect",
                                        "redirect-file", "lying", "huge", "trickle",
                                        "to-http") else ""
        if mode == "redirect":
            hops = int(steps[1])
            rest = "/".join(steps[2:])
            target = "/redirect/%d/%s" % (hops - 1, rest) if hops > 1 else "/" + rest
            self.send_response(302)
            self.send_header("Location", target)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if mode == "to-http":
            self.send_response(302)
            self.send_header("Location", "http://127.0.0.1:%s/%s" % (steps[1], "/".join(steps[2:])))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if mode == "redirect-file":
            self.send_response(302)
            self.send_header("Location", "file:///etc/hostname")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        body = self.file("/".join(steps[1:]) if mode else "/".join(steps))
        if body is None:
            self.not_found()
            return
        if mode == "lying":
            with LYING_LOCK:
                count = LYING_REQUESTS.get(self.path, 0)
                LYING_REQUESTS[self.path] = count + 1
            if count % 2 == 1:
                self.send_response(200)
                self.send_header("Connection", "close")
                self.end_headers()
                self.endless(body)
                return
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if mode == "huge":
            self.send_header("Content-Length", str(16 << 30))
            self.end_headers()
            self.endless(body)
            return
        if mode == "trickle":
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            for i in range(len(body)):
                self.wfile.write(body[i:i + 1])
                self.wfile.flush()
                time.sleep(0.2)
            return
        if mode == "nolength":
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)
            self.close_connection = True
            return
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if mode == "truncated":
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        if mode == "stall":
            self.wfile.write(body[: min(len(body) // 2, 4096)])
            self.wfile.flush()
            # Until the client gives up (its socket closes) or the limit.
            select.select([self.connection], [], [], STALL_LIMIT_S)
            self.close_connection = True
            return
        self.wfile.write(body)


    def endless(self, body):
        sent = 0
        while sent < ENDLESS_LIMIT_BYTES:
            self.wfile.write(body)
            sent += len(body)
        self.close_connection = True


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # clients that hang up early are what the tests are about


def main():
    server = Server(("127.0.0.1", 0), Handler)
    if len(sys.argv) >= 5 and sys.argv[2] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[3], sys.argv[4])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    done = threading.Event()
    threading.Thread(target=lambda: (sys.stdin.read(), done.set()), daemon=True).start()
    done.wait(LIFETIME_S)
    os._exit(0)


main()
