#!/usr/bin/env python3
"""What watching costs the machine, whole-process, in a real window under Xvfb: wakeups a second
(the voluntary context switches of all its threads) and CPU (user + system time, as a share of
one core), with monitoring off, monitoring a focused application and monitoring a distracting
one; beside the smallest Qt window repainted once a second. Ratios and counts rather than times,
so that a busy machine changes them little.

    wakeups.py BUILD [EARLIER_BUILD]

With an earlier build (of the same benchmarks) both are measured in this one run, side by side.
BENCH_SECONDS sets each sample's length (20 s)."""

import glob
import os
import subprocess
import sys
import tempfile
import time

import xrun

SETTLE = 4
SAMPLE = int(os.environ.get("BENCH_SECONDS", "20"))


def switches(pid):
    """Each thread's voluntary context switches so far, by thread id."""
    found = {}
    for status in glob.glob(f"/proc/{pid}/task/*/status"):
        try:
            with open(status) as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        found[status.split("/")[4]] = int(line.split()[1])
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    return found


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def sample(pid):
    """Wakeups a second and CPU share over SAMPLE seconds. Threads come and go (a pool's): each is
    looked at every 0.1 s, so that one that ends keeps what it counted while it was seen."""
    first, last = switches(pid), {}
    c0, t0 = cpu_seconds(pid), time.monotonic()
    while time.monotonic() - t0 < SAMPLE:
        last.update(switches(pid))
        time.sleep(0.1)
    last.update(switches(pid))
    elapsed = time.monotonic() - t0
    woken = sum(count - first.get(tid, 0) for tid, count in last.items())
    return woken / elapsed, (cpu_seconds(pid) - c0) / elapsed * 100


def front(build, env, app_class):
    subprocess.run([os.path.join(build, "bench", "xfront"), app_class], env=env, check=True)


def measure_program(build, env):
    exe = os.path.join(build, "src", "attentivore")
    figures = {}
    with tempfile.TemporaryDirectory() as home:
        env = dict(env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_DATA_HOME=os.path.join(home, "data"))
        front(build, env, "Terminal")
        proc, out = xrun.start_loaded(exe, env, home)
        try:
            time.sleep(SETTLE)
            figures["off"] = sample(proc.pid)
            xrun.switch_monitoring_on(env)
            time.sleep(SETTLE)
            if "Monitoring set to: true" not in open(out).read():
                sys.exit("the switch did not turn monitoring on")
            front(build, env, "Terminal")
            time.sleep(SETTLE)
            figures["focused"] = sample(proc.pid)
            front(build, env, "Steam")
            time.sleep(SETTLE)
            figures["distracted"] = sample(proc.pid)
            if "Distraction detected: " not in open(out).read():
                sys.exit("the distracting application was never judged")
        finally:
            proc.terminate()
            proc.wait()
    return figures


def measure_minimal(build, env):
    proc = subprocess.Popen([os.path.join(build, "bench", "minimal_window")], env=dict(env, MINIMAL_TICK="1"), stdout=subprocess.DEVNULL)
    try:
        time.sleep(SETTLE)
        return sample(proc.pid)
    finally:
        proc.terminate()
        proc.wait()


def main():
    builds = [os.path.abspath(b) for b in sys.argv[1:3]]
    if not builds:
        sys.exit(__doc__)
    xvfb, display = xrun.start_xvfb()
    # The away threshold as a student has it (5 minutes, longer than a sample); no relay light,
    # no AI service.
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", ATTENTIVORE_GRACE_SECONDS="0", ATTENTIVORE_RELAY="none")
    for variable in ("GROQ_API_KEY", "ATTENTIVORE_LLM_API_KEY", "WAYLAND_DISPLAY"):
        env.pop(variable, None)
    try:
        minimal = measure_minimal(builds[0], env)
        results = [(b, measure_program(b, env)) for b in builds]
    finally:
        xvfb.terminate()
        xvfb.wait()
    goals = {"off": "<= 1 wakeup/s", "focused": "<= 6 wakeups/s, <= 0.2 %", "distracted": "<= 8 wakeups/s"}
    print(f"wakeups    a Qt window repainted each second: {minimal[0]:5.1f} /s, {minimal[1]:5.2f} % of a core")
    for case in ("off", "focused", "distracted"):
        line = f"wakeups    monitoring {case:10}"
        for build, figures in results:
            name = "this build" if build == builds[0] else "earlier"
            line += f"  {name}: {figures[case][0]:5.1f} /s, {figures[case][1]:5.2f} %"
        print(line + f"   (goal {goals[case]})")


if __name__ == "__main__":
    main()
