#!/usr/bin/env python3
"""CPU of the running program, whole-process, in a real window under Xvfb.

Two figures, each the process's own user + system time (its probe processes not counted)
over a sampling window, as a share of one core:
  1. the window open, monitoring off, nothing changing (goal 0.2 %);
  2. monitoring on with a focused application in front (goal 1 %).
The front application is read in-process from the X server, whose active window a stand-in window
manager (bench/xfront) names."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import xrun

SETTLE = 3
SAMPLE = 30


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime: fields 14 and 15 of the line, 12 and 13 after the name.
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def sample(pid, seconds):
    start_cpu, start = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return (cpu_seconds(pid) - start_cpu) / (time.monotonic() - start) * 100


def main():
    exe = os.path.abspath(sys.argv[1])
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    stand_ins = os.path.join(root, "tests", "process")
    if not shutil.which("Xvfb") or not shutil.which("xdotool"):
        sys.exit("needs Xvfb and xdotool")
    xvfb, display = xrun.start_xvfb()
    # Nobody types during a benchmark: input-based away is off (presence is still read each cycle).
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", FAKE_FRONT_APP="Terminal", ATTENTIVORE_AWAY_SECONDS="0",
               PATH=stand_ins + os.pathsep + os.environ["PATH"])
    env.pop("GROQ_API_KEY", None)
    subprocess.run([os.path.join(os.path.dirname(os.path.dirname(exe)), "bench", "xfront"), "Terminal"], env=env, check=True)
    with tempfile.TemporaryDirectory() as home:
        env["HOME"] = home
        proc, out = xrun.start_loaded(exe, env, home)
        try:
            time.sleep(SETTLE)
            idle = sample(proc.pid, SAMPLE)
            xrun.switch_monitoring_on(env)
            time.sleep(SETTLE)
            if "Monitoring set to: true" not in open(out).read():
                sys.exit("the switch did not turn monitoring on")
            monitoring = sample(proc.pid, SAMPLE)
        finally:
            proc.terminate()
            proc.wait()
            xvfb.terminate()
            xvfb.wait()
    print(f"cpu        idle (monitoring off) {idle:5.2f} % of a core (goal 0.2)")
    print(f"cpu        monitoring on, focused {monitoring:5.2f} % of a core (goal 1.0)")


if __name__ == "__main__":
    main()
