#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The Linux side of the Windows tests' readers: the tests check what the Windows program wrote
with Linux programs (Python's zipfile, Info-ZIP unzip, 7-Zip, zbarimg), which Wine cannot start.
tests/windows/run starts this server on loopback inside the tests' sandbox and tells the tests its
address (VELMO_LINUX_TOOLS); a test sends one request per connection, a JSON line
{"program": ..., "arguments": [...]} whose file arguments are already Linux paths, and gets back
{"exitCode": N, "out": base64, "err": base64} or {"failure": text}. Only the readers run.

    linux_tools.py <file to write the port to>
"""
import base64
import json
import os
import socketserver
import subprocess
import sys

READERS = {"python3", "unzip", "7z", "zbarimg"}


class Request(socketserver.StreamRequestHandler):
    def handle(self):
        try:
            request = json.loads(self.rfile.readline())
            program, arguments = request["program"], request["arguments"]
            if program not in READERS:
                raise ValueError(f"{program} is not one of the readers")
            environment = dict(os.environ, LC_ALL="C.UTF-8")
            done = subprocess.run([program, *arguments], capture_output=True, env=environment,
                                  timeout=float(request.get("timeout", 120)))
            reply = {"exitCode": done.returncode,
                     "out": base64.b64encode(done.stdout).decode(),
                     "err": base64.b64encode(done.stderr).decode()}
        except subprocess.TimeoutExpired as expired:
            reply = {"failure": f"{' '.join(expired.cmd)} did not finish"}
        except Exception as error:  # the test reports it; the server goes on serving
            reply = {"failure": str(error)}
        self.wfile.write(json.dumps(reply).encode() + b"\n")


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


with Server(("127.0.0.1", 0), Request) as server:
    with open(sys.argv[1] + ".tmp", "w") as port:
        port.write(str(server.server_address[1]))
    os.rename(sys.argv[1] + ".tmp", sys.argv[1])
    server.serve_forever()
