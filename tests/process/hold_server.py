"""An HTTP service that takes every request and never answers it, for as long as it runs.

Prints its port, then appends one line to the log file (first argument) per request received.
Stops by itself after the given number of seconds (second argument, default 120).
"""
import socket
import sys
import time

log_path = sys.argv[1]
lifetime = float(sys.argv[2]) if len(sys.argv) > 2 else 120.0

server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
server.bind(("127.0.0.1", 0))
server.listen(16)
server.settimeout(0.5)
print(server.getsockname()[1], flush=True)

held = []
deadline = time.monotonic() + lifetime
while time.monotonic() < deadline:
    try:
        conn, _ = server.accept()
    except socket.timeout:
        continue
    held.append(conn)
    conn.settimeout(5)
    try:
        head = conn.recv(65536)
    except OSError:
        head = b""
    with open(log_path, "a") as log:
        log.write(head.split(b"\r\n", 1)[0].decode("latin-1") + "\n")
