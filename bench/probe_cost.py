#!/usr/bin/env python3
"""What watching costs, side by side in one run: the whole program under Xvfb with monitoring on
for SAMPLE seconds and a focused application in front, its CPU and its children's (from /proc:
utime + stime + cutime + cstime, so every osascript it started counts), once with the probes
through osascript (ATTENTIVORE_PROBE=osascript; here the Linux stand-in platform/linux/osascript,
which asks the X server with xprop) and once in-process (the default);
then the time of one in-process read and of one presence check (bench_probe). Goal: under 0.5 % of a
core in-process.

    bench/probe_cost.py BUILD_DIR [SECONDS]"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import xrun

SETTLE = 3


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime, stime, cutime, cstime: fields 14 to 17 of the line, 12 to 15 after the name.
    return sum(int(x) for x in fields[11:15]) / os.sysconf("SC_CLK_TCK")


def measure(exe, env, probe, seconds):
    env = dict(env, ATTENTIVORE_PROBE=probe)
    with tempfile.TemporaryDirectory() as home:
        env["HOME"] = home
        env["XDG_DATA_HOME"] = os.path.join(home, "data")
        env["XDG_CONFIG_HOME"] = os.path.join(home, "config")
        proc, out = xrun.start_loaded(exe, env, home)
        try:
            xrun.switch_monitoring_on(env)
            time.sleep(SETTLE)
            text = open(out).read()
            if "No distraction detected: terminal" not in text:
                sys.exit(f"probe={probe}: the focused application was not seen")
            start_cpu, start = cpu_seconds(proc.pid), time.monotonic()
            time.sleep(seconds)
            share = (cpu_seconds(proc.pid) - start_cpu) / (time.monotonic() - start) * 100
            cycles = open(out).read().count("No distraction detected: terminal")
        finally:
            proc.terminate()
            proc.wait()
    return share, cycles


def main():
    build = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    exe = os.path.join(build, "src", "attentivore")
    if not shutil.which("Xvfb") or not shutil.which("xdotool"):
        sys.exit("needs Xvfb and xdotool")
    xvfb, display = xrun.start_xvfb()
    try:
        # Nobody types during a benchmark: input-based away is off (presence is still read each cycle).
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", ATTENTIVORE_AWAY_SECONDS="0",
                   PATH=os.path.join(root, "platform", "linux") + os.pathsep + os.environ["PATH"])
        env.pop("GROQ_API_KEY", None)
        # A bare X server has no window manager: the stand-in names the active window.
        subprocess.run([os.path.join(build, "bench", "xfront"), "Terminal"], env=env, check=True)
        figures = {probe: measure(exe, env, probe, seconds) for probe in ("osascript", "auto")}
        read = subprocess.run([os.path.join(build, "bench", "bench_probe"), "--benchmark_min_time=0.5"], env=env,
                              capture_output=True, text=True).stdout
    finally:
        xvfb.terminate()
        xvfb.wait()
    for probe, (share, cycles) in figures.items():
        print(f"probes     {probe:9} monitoring {seconds:.0f} s: {share:5.2f} % of a core, with children ({cycles} cycles)")
    print("goal: in-process (auto) under 0.5 %")
    print(read.strip())


if __name__ == "__main__":
    main()
