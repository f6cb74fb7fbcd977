#!/usr/bin/env python3
"""Heap allocations a second while monitoring a focused application, whole-process, under
heaptrack in a real window under Xvfb: two runs of different lengths, so that start-up's
allocations cancel out.

    allocations.py BUILD [EARLIER_BUILD]"""

import glob
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

import xrun

SHORT, LONG = 10, 40


def allocations(build, env, seconds):
    """Calls to allocation functions in a run of SECONDS with monitoring on."""
    exe = os.path.join(build, "src", "attentivore")
    with tempfile.TemporaryDirectory() as home:
        env = dict(env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_DATA_HOME=os.path.join(home, "data"))
        subprocess.run([os.path.join(build, "bench", "xfront"), "Terminal"], env=env, check=True)
        out = os.path.join(home, "out.txt")
        trace = os.path.join(home, "trace")
        proc = subprocess.Popen(["heaptrack", "-o", trace, exe], stdout=open(out, "w"), stderr=subprocess.DEVNULL, env=env,
                                start_new_session=True)
        deadline = time.monotonic() + 60
        while "Application fully loaded!" not in open(out).read():
            if time.monotonic() > deadline:
                os.killpg(proc.pid, signal.SIGKILL)
                sys.exit("the program never loaded")
            time.sleep(0.2)
        xrun.switch_monitoring_on(env)
        time.sleep(seconds)
        # The program alone is ended (as closing it does), so that heaptrack writes its trace.
        program = subprocess.run(["pgrep", "-s", str(proc.pid), "-x", "attentivore"], capture_output=True, text=True).stdout.split()
        for pid in program:
            os.kill(int(pid), signal.SIGTERM)
        proc.wait()
        files = glob.glob(trace + "*")
        if not files:
            sys.exit("heaptrack wrote nothing")
        printed = subprocess.run(["heaptrack_print", "--print-peaks", "0", "--print-allocators", "0", "--print-leaks", "0",
                                  "--print-temporary", "0", files[0]], capture_output=True, text=True).stdout
        found = re.search(r"calls to allocation functions: (\d+)", printed)
        if not found:
            sys.exit("heaptrack's summary has no allocation count")
        return int(found.group(1))


def main():
    builds = [os.path.abspath(b) for b in sys.argv[1:3]]
    if not builds:
        sys.exit(__doc__)
    if subprocess.run(["sh", "-c", "command -v heaptrack && command -v heaptrack_print"], capture_output=True).returncode:
        sys.exit("needs heaptrack")
    xvfb, display = xrun.start_xvfb()
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", ATTENTIVORE_GRACE_SECONDS="0", ATTENTIVORE_RELAY="none")
    for variable in ("GROQ_API_KEY", "ATTENTIVORE_LLM_API_KEY", "WAYLAND_DISPLAY"):
        env.pop(variable, None)
    line = "heap       allocations a second, monitoring focused:"
    try:
        for build in builds:
            rate = (allocations(build, env, LONG) - allocations(build, env, SHORT)) / (LONG - SHORT)
            line += f"  {'this build' if build == builds[0] else 'earlier'}: {rate:7.0f} /s"
    finally:
        xvfb.terminate()
        xvfb.wait()
    print(line)


if __name__ == "__main__":
    main()
