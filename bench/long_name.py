#!/usr/bin/env python3
"""A front application named with a long word, whole-process, in a real window under Xvfb:
the program is started with monitoring on and the name in front (through the stand-in osascript
of the tests), and once it has printed the name the window is closed as a window manager's close
button does. Printed for each size: the time from the close to the end of the process (goal
2 s for 1 MB) and the process's peak resident memory."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import xrun

SIZES = [30 * 1024, 300 * 1024, 1024 * 1024, 3 * 1024 * 1024]


def peak_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def measure(build, size, display):
    exe = os.path.join(build, "src", "attentivore")
    here = os.path.dirname(os.path.abspath(__file__))
    stand_in = os.path.join(here, "..", "tests", "process")
    home = tempfile.mkdtemp()
    try:
        name = os.path.join(home, "name.txt")
        with open(name, "w") as f:
            f.write("W" * size)
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", ATTENTIVORE_PROBE="osascript", ATTENTIVORE_AWAY_SECONDS="0",
                   PATH=stand_in + ":" + os.environ["PATH"], FAKE_FRONT_APP_FILE=name, XDG_DATA_HOME=os.path.join(home, "data"),
                   XDG_CONFIG_HOME=os.path.join(home, "config"), DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(home, "no-bus"))
        proc, out = xrun.start_loaded(exe, env, home)
        win = xrun.switch_monitoring_on(env)
        deadline = time.monotonic() + 120
        while True:
            with open(out, "rb") as f:
                if b"Distraction detected: www" in f.read():
                    break
            if time.monotonic() > deadline:
                proc.kill()
                sys.exit("the name was never read")
            time.sleep(0.2)
        time.sleep(2)  # a few cycles drawn
        peak = peak_kb(proc.pid)
        start = time.monotonic()
        subprocess.run([os.path.join(build, "bench", "xclose"), win], env=env, check=True)
        try:
            proc.wait(timeout=120)
            closed = f"{time.monotonic() - start:.2f} s"
        except subprocess.TimeoutExpired:
            proc.kill()
            closed = "not within 120 s"
        print(f"{size // 1024:>5} KB name: closed in {closed}; peak resident {peak // 1024} MB")
    finally:
        shutil.rmtree(home, ignore_errors=True)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build-bench"
    xvfb, display = xrun.start_xvfb()
    try:
        for size in SIZES:
            measure(build, size, display)
    finally:
        xvfb.kill()


if __name__ == "__main__":
    main()
