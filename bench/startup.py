#!/usr/bin/env python3
"""Start-up time and resident memory of Attentivore against a minimal Qt window program.

Each program is started under the offscreen platform; the clock stops at its ready line
("Application fully loaded!" or "Window shown"), the resident set size is read from /proc at
that moment, and the program is stopped. The medians of several runs are compared."""

import os
import statistics
import subprocess
import sys
import time

RUNS = 15


def measure(argv, ready):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    env.pop("GROQ_API_KEY", None)
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, text=True)
    try:
        deadline = start + 20
        for line in proc.stdout:
            if line.rstrip("\n") == ready:
                elapsed = time.perf_counter() - start
                with open(f"/proc/{proc.pid}/status") as status:
                    rss_kib = next(int(l.split()[1]) for l in status if l.startswith("VmRSS:"))
                return elapsed, rss_kib
            if time.perf_counter() > deadline:
                break
        raise RuntimeError(f"{argv[0]} never printed {ready!r}")
    finally:
        proc.kill()
        proc.wait()


def main():
    build = sys.argv[1]
    app = [os.path.join(build, "src", "attentivore")]
    minimal = [os.path.join(build, "bench", "minimal_window")]
    results = {}
    for name, argv, ready in (("attentivore", app, "Application fully loaded!"), ("minimal", minimal, "Window shown")):
        times, rss = [], []
        for _ in range(RUNS):
            t, r = measure(argv, ready)
            times.append(t)
            rss.append(r)
        results[name] = (statistics.median(times), statistics.median(rss))
    (at, ar), (mt, mr) = results["attentivore"], results["minimal"]
    print(f"start-up   attentivore {at * 1000:7.1f} ms   minimal {mt * 1000:7.1f} ms   ratio {at / mt:.2f} (goal 1.5)")
    print(f"memory     attentivore {ar / 1024:7.1f} MiB  minimal {mr / 1024:7.1f} MiB  ratio {ar / mr:.2f} (goal 1.3)")


if __name__ == "__main__":
    main()
