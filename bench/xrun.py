"""The whole program in a window under Xvfb, for the benchmarks that measure it running: an X
server of its own, the program started and waited for until it has loaded, and its monitoring
switch clicked."""

import os
import subprocess
import sys
import time


def start_xvfb():
    """An X server on a display it picks; returns (process, display)."""
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
                            pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
    os.close(write_fd)
    return xvfb, ":" + os.read(read_fd, 64).decode().strip()


def start_loaded(exe, env, home):
    """Starts the program with its output in HOME/out.txt and waits until it has fully loaded;
    returns (process, path of the output)."""
    out = os.path.join(home, "out.txt")
    proc = subprocess.Popen([exe], stdout=open(out, "w"), stderr=subprocess.DEVNULL, env=env)
    deadline = time.monotonic() + 30
    while "Application fully loaded!" not in open(out).read():
        if time.monotonic() > deadline:
            proc.kill()
            sys.exit("the program never loaded")
        time.sleep(0.1)
    return proc, out


def switch_monitoring_on(env):
    """Clicks the monitoring switch; returns the window's id."""
    # The visible window: the toolkit keeps a hidden one of the same name.
    win = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Attentivore$"], env=env, capture_output=True,
                         text=True, timeout=30).stdout.split()[0]
    subprocess.run(["xdotool", "mousemove", "--window", win, "204", "258", "click", "1"], env=env, check=True)
    return win
