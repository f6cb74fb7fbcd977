#!/usr/bin/env python3
"""Start-up time and resident memory of Attentivore against a minimal Qt window program, and what a
QApplication (which the status item's menu needs) adds to that window on its own.

Each program is started under the offscreen platform, then in a window under Xvfb, and timed to
its first painted frame (both make the file named by ATTENTIVORE_FIRST_FRAME_FILE then); the
resident set size is read from /proc at that moment. Attentivore is also timed to the end of its
start-up loading ("Application fully loaded!"), with its memory then. The medians of several runs
are compared."""

import os
import statistics
import subprocess
import sys
import tempfile
import time

import xrun

RUNS = 25


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        return next(int(l.split()[1]) for l in status if l.startswith("VmRSS:"))


PLATFORM = {"QT_QPA_PLATFORM": "offscreen"}


def measure(argv, ready_line):
    with tempfile.TemporaryDirectory() as tmp:
        marker = os.path.join(tmp, "first-frame")
        env = dict(os.environ, ATTENTIVORE_FIRST_FRAME_FILE=marker, **PLATFORM)
        env.pop("GROQ_API_KEY", None)
        out = open(os.path.join(tmp, "out.txt"), "w+")
        start = time.perf_counter()
        proc = subprocess.Popen(argv, stdout=out, stderr=subprocess.DEVNULL, env=env)
        try:
            first = loaded = None
            while time.perf_counter() < start + 20:
                if first is None and os.path.exists(marker):
                    first = (time.perf_counter() - start, rss_kib(proc.pid))
                if first is not None and (ready_line is None or ready_line in open(out.name).read()):
                    loaded = (time.perf_counter() - start, rss_kib(proc.pid))
                    return first, loaded
                time.sleep(0.0005)
            raise RuntimeError(f"{argv[0]} never got ready")
        finally:
            proc.kill()
            proc.wait()


def medians(runs):
    med = statistics.median
    return ((med([r[0][0] for r in runs]), med([r[0][1] for r in runs])),
            (med([r[1][0] for r in runs]), med([r[1][1] for r in runs])))


def report(build, platform):
    # The two programs take turns, so a change in the machine's load weighs on both alike.
    ours, minimal, widgets = [], [], []
    for _ in range(RUNS):
        ours.append(measure([os.path.join(build, "src", "attentivore")], "Application fully loaded!"))
        minimal.append(measure([os.path.join(build, "bench", "minimal_window")], None))
        widgets.append(measure([os.path.join(build, "bench", "minimal_window_widgets")], None))
    (at, ar), (lt, lr) = medians(ours)
    (mt, mr), _ = medians(minimal)
    (wt, wr), _ = medians(widgets)
    print(f"{platform}:")
    print(f"start-up   first frame: attentivore {at * 1000:6.1f} ms, minimal {mt * 1000:6.1f} ms, ratio {at / mt:.2f} (goal 1.5)")
    print(f"memory     first frame: attentivore {ar / 1024:6.1f} MiB, minimal {mr / 1024:6.1f} MiB, ratio {ar / mr:.2f} (goal 1.3)")
    print(f"loaded     fully loaded: attentivore {lt * 1000:6.1f} ms ({lt / mt:.2f} x, goal 1.5), {lr / 1024:6.1f} MiB ({lr / mr:.2f} x, goal 1.3)")
    print(f"widgets    the minimal window under a QApplication: {(wt - mt) * 1000:+.1f} ms, {(wr - mr) / 1024:+.1f} MiB "
          f"(limit 10 ms, 3 MiB)")


def main():
    build = sys.argv[1]
    report(build, "offscreen")
    xvfb, display = xrun.start_xvfb()
    try:
        PLATFORM.clear()
        PLATFORM.update(QT_QPA_PLATFORM="xcb", DISPLAY=display)
        report(build, "a window under Xvfb")
    finally:
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()
