#!/usr/bin/env python3
"""What a day of browsing costs the AI service, with and without the verdict memory, side by side
in one run: the real program under Xvfb, its pages given by a stand-in osascript, a local service
that answers after 300 ms. One hour of study replayed ten times faster (6 minutes a way): every
3 s the page changes, going back and forth between 2 unlisted study pages, with 20 new unlisted
pages, 10 listed educational pages and 5 distracting pages mixed in (the same trace both ways).
Printed for each way: the requests, the bytes uploaded, and the seconds during which the status
stayed on another page's verdict (from the cycle that first saw a page to its verdict).
Goals: requests and stale seconds with the memory <= 30 % of those without.

    bench/browsing_trace.py BUILD_DIR [SECONDS_PER_WAY]"""

import http.server
import os
import random
import subprocess
import sys
import tempfile
import threading
import time

import xrun

STEP = 3.0  # seconds between page changes
STUDY = ["https://notes.example.org/organic/alkenes", "https://lectures.example.net/chem/week3"]
LISTED = [f"https://en.wikipedia.org/wiki/Topic_{i}" for i in range(10)]
DISTRACTING = [f"https://videos.example.com/watch?v={i}" for i in range(5)]
NEW = [f"https://site{i}.example.edu/reading/{i}" for i in range(20)]


def trace(steps):
    """The pages in order: the two study pages in turns, the others placed among them."""
    rng = random.Random(7)
    special = NEW + LISTED + DISTRACTING
    slots = sorted(rng.sample(range(1, steps), min(len(special), steps - 1)))
    rng.shuffle(special)
    pages, placed = [], dict(zip(slots, special))
    turn = 0
    for i in range(steps):
        if i in placed:
            pages.append(placed[i])
        else:
            pages.append(STUDY[turn % 2])
            turn += 1
    return pages


class Service(http.server.BaseHTTPRequestHandler):
    """Answers after 300 ms: the study and new pages are schoolwork, the distracting ones not."""
    page_file = None
    requests = 0
    uploaded = 0
    lock = threading.Lock()

    def log_message(self, *args):
        pass

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        self.rfile.read(length)
        with Service.lock:
            Service.requests += 1
            Service.uploaded += length
        time.sleep(0.3)
        page = open(Service.page_file).read().strip()
        verdict = "true" if "videos." not in page else "false"
        body = ('{"choices":[{"message":{"role":"assistant","content":"{\\"is_schoolwork\\": %s}"}}]}' % verdict).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def run_way(exe, env, pages, memory, page_file):
    env = dict(env, ATTENTIVORE_VERDICT_MEMORY="on" if memory else "off")
    Service.requests = Service.uploaded = 0
    with open(page_file, "w") as f:
        f.write(pages[0])
    with tempfile.TemporaryDirectory() as home:
        env.update(HOME=home, XDG_DATA_HOME=f"{home}/data", XDG_CONFIG_HOME=f"{home}/config")
        proc, out = xrun.start_loaded(exe, env, home)
        stamps = []  # (monotonic time, line) as the program printed them
        done = threading.Event()

        def follow():
            with open(out) as f:
                while not done.is_set():
                    line = f.readline()
                    if line:
                        stamps.append((time.monotonic(), line.rstrip("\n")))
                    else:
                        time.sleep(0.01)

        follower = threading.Thread(target=follow)
        follower.start()
        try:
            xrun.switch_monitoring_on(env)
            for page in pages:
                with open(page_file, "w") as f:
                    f.write(page)
                time.sleep(STEP)
        finally:
            proc.terminate()
            proc.wait()
            time.sleep(0.2)
            done.set()
            follower.join()
    # Stale time: from a cycle's "Browser URL: " line for a page other than the last one judged
    # to that cycle's verdict line.
    stale, shown, seen_at, seen_url = 0.0, None, None, None
    for at, line in stamps:
        if line.startswith("Browser URL: "):
            seen_url = line[len("Browser URL: "):]
            seen_at = at if seen_url != shown else None
        elif (line.startswith("Distraction detected: ") or line.startswith("No distraction detected: ")) and seen_url:
            if seen_at is not None:
                stale += at - seen_at
            shown, seen_at = seen_url, None
    return Service.requests, Service.uploaded, stale


def main():
    build = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 360
    exe = os.path.join(build, "src", "attentivore")
    here = os.path.dirname(os.path.abspath(__file__))
    pages = trace(int(seconds / STEP))
    with tempfile.TemporaryDirectory() as work:
        page_file = os.path.join(work, "page")
        Service.page_file = page_file
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Service)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        xvfb, display = xrun.start_xvfb()
        try:
            env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", PATH=f"{here}/trace:{os.environ['PATH']}",
                       TRACE_PAGE_FILE=page_file, ATTENTIVORE_PROBE="osascript", ATTENTIVORE_AWAY_SECONDS="0",
                       ATTENTIVORE_RELAY="none", GROQ_API_KEY="bench-key",
                       ATTENTIVORE_LLM_BASE_URL=f"http://127.0.0.1:{server.server_address[1]}",
                       DBUS_SESSION_BUS_ADDRESS=f"unix:path={work}/no-bus", DBUS_SYSTEM_BUS_ADDRESS=f"unix:path={work}/no-bus")
            results = {}
            for memory in (False, True):
                results[memory] = run_way(exe, env, pages, memory, page_file)
        finally:
            xvfb.terminate()
            server.shutdown()
    print(f"{len(pages)} page changes in {seconds:.0f} s: {len(set(pages))} pages "
          f"({len(NEW)} new, {len(LISTED)} listed, {len(DISTRACTING)} distracting, 2 study pages in turns)")
    print(f"{'':28}{'requests':>10}{'uploaded':>14}{'stale s':>10}")
    for memory, name in ((False, "one kept verdict"), (True, "verdict memory")):
        r, b, s = results[memory]
        print(f"{name:28}{r:>10}{b / 1e6:>11.1f} MB{s:>10.1f}")
    off, on = results[False], results[True]
    print(f"memory / one verdict: requests {on[0] / max(off[0], 1) * 100:.0f} % (goal <= 30 %), "
          f"stale seconds {on[2] / max(off[2], 1e-9) * 100:.0f} % (goal <= 30 %)")


if __name__ == "__main__":
    main()
