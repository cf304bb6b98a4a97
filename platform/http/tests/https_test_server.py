#!/usr/bin/env python3
"""A loopback HTTPS server for the tests of the program's web clients.

Usage: https_test_server.py CERT KEY DOCROOT
Prints its port on the first line of standard output and serves until it is killed, or until
the test that started it is gone.

GET paths other than the fixed ones below are files under DOCROOT (404 when missing).
  /status/N          status N with a short body
  /fault             500 with a SOAP fault body
  /chunked/N         200 with N bytes sent in chunks (no Content-Length)
  /nolength          200 without Content-Length, ended by closing the connection
  /redirect-http     302 to an http: address
  /redirect-https    302 to /status/200 on this server
  /stall             200 that sends two bytes of ten and then nothing
  /echo              200 whose body is the request's headers, a blank line and its body
  /services/eImport.asmx (POST)  a SOAP reply whose log names the SOAPAction and the key; the key
                     is also appended as a line to DOCROOT/imports.log
  /noresult/services/eImport.asmx (POST)  200 with a SOAP reply that names no result
"""
import http.server
import os
import re
import ssl
import sys
import threading
import time


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.request_body = b""
        self.route()

    def do_POST(self):
        self.request_body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        self.route()

    def route(self):
        path = self.path
        if path.startswith("/status/"):
            code = int(path[len("/status/"):])
            self.reply(code, b"status %d" % code)
        elif path == "/fault":
            self.reply(500, b'<?xml version="1.0"?><soap:Envelope><soap:Body><soap:Fault>'
                            b"<faultstring>Server was unable to process request.</faultstring>"
                            b"</soap:Fault></soap:Body></soap:Envelope>",
                       [("Content-Type", "text/xml; charset=utf-8")])
        elif path.startswith("/chunked/"):
            size = int(path[len("/chunked/"):])
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            sent = 0
            while sent < size:
                n = min(65536, size - sent)
                chunk = bytes((sent + i) % 251 for i in range(n))
                self.wfile.write(b"%x\r\n" % n + chunk + b"\r\n")
                sent += n
            self.wfile.write(b"0\r\n\r\n")
        elif path == "/nolength":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(b"read to the end")
            self.close_connection = True
        elif path == "/redirect-http":
            self.reply(302, b"", [("Location", "http://127.0.0.1:%d/status/200" % self.server.server_address[1])])
        elif path == "/redirect-https":
            self.reply(302, b"", [("Location", "/status/200")])
        elif path == "/stall":
            self.send_response(200)
            self.send_header("Content-Length", "10")
            self.end_headers()
            self.wfile.write(b"12")
            self.wfile.flush()
            time.sleep(10)
        elif path == "/echo":
            self.reply(200, bytes(self.headers) + b"\r\n" + self.request_body)
        elif path == "/noresult/services/eImport.asmx" and self.command == "POST":
            self.reply(200, b'<?xml version="1.0" encoding="utf-8"?><soap:Envelope><soap:Body><ImportResponse>'
                            b"</ImportResponse></soap:Body></soap:Envelope>")
        elif path == "/services/eImport.asmx" and self.command == "POST":
            key = re.search(rb"<key>(.*?)</key>", self.request_body, re.S)
            with open(os.path.join(self.server.docroot, "imports.log"), "ab") as f:
                f.write((key.group(1) if key else b"") + b"\n")
            log = b"action=" + self.headers.get("SOAPAction", "").encode() + b" key=" + (key.group(1) if key else b"")
            self.reply(200, b'<?xml version="1.0" encoding="utf-8"?><soap:Envelope><soap:Body><ImportResponse>'
                            b"<ImportResult>Processed</ImportResult><log>" + log + b"</log>"
                            b"</ImportResponse></soap:Body></soap:Envelope>")
        else:
            root = os.path.realpath(self.server.docroot)
            file = os.path.realpath(os.path.join(root, path.split("?")[0].lstrip("/")))
            if file.startswith(root + os.sep) and os.path.isfile(file):
                with open(file, "rb") as f:
                    self.reply(200, f.read())
            else:
                self.reply(404, b"not here")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # refused handshakes and clients that hang up


def exit_with_parent():
    parent = os.getppid()
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


def main():
    cert, key, docroot = sys.argv[1:4]
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server = Server(("127.0.0.1", 0), Handler)
    server.docroot = docroot
    server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    threading.Thread(target=exit_with_parent, daemon=True).start()
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
