#!/usr/bin/env python3
"""What reading a real browser's page costs, on Linux: a private session bus with the
accessibility bus switched on, an X server with a window manager, a local static page in Debian's
Chromium, then
  - one page read with the reader's references warm, and one by a new reader (bench_probe);
  - the whole program monitoring the browser for SECONDS: its share of a core (with children), and
    the same with its own window in front, for what the page adds;
  - the browser's own CPU (all its processes) for SECONDS without the program, then while the
    program watches it.
Goals: a warm read <= 1 ms; the program <= 0.3 % of a core; the browser's CPU on a static page
unchanged.

    bench/page_cost.py BUILD_DIR [SECONDS]"""

import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import xrun

PAGE = b"<!doctype html><html><head><title>Organic chemistry lecture</title></head><body><h1>Alkenes</h1>" + \
    b"<p>" + b"Notes on addition reactions. " * 200 + b"</p></body></html>"


class Page(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(PAGE)))
        self.end_headers()
        self.wfile.write(PAGE)


def ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return sum(int(x) for x in fields[11:15]) / os.sysconf("SC_CLK_TCK")


def tree_cpu(pids):
    total = 0.0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += sum(int(x) for x in fields[11:13]) / os.sysconf("SC_CLK_TCK")
        except OSError:
            pass
    return total


def browser_pids(profile):
    out = subprocess.run(["pgrep", "-f", profile], capture_output=True, text=True).stdout.split()
    return [int(p) for p in out]


def share_over(seconds, read):
    start, at = read(), time.monotonic()
    time.sleep(seconds)
    return (read() - start) / (time.monotonic() - at) * 100


def main():
    build = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60
    exe = os.path.join(build, "src", "attentivore")
    bench = os.path.join(build, "bench", "bench_probe")
    for tool in ("Xvfb", "openbox", "xdotool", "dbus-daemon", "chromium"):
        if not shutil.which(tool):
            sys.exit(f"needs {tool}")
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ)
        for d in ("run", "config", "cache", "data"):
            os.makedirs(os.path.join(home, d))
        os.chmod(os.path.join(home, "run"), 0o700)
        env.update(HOME=home, XDG_RUNTIME_DIR=f"{home}/run", XDG_CONFIG_HOME=f"{home}/config", XDG_CACHE_HOME=f"{home}/cache",
                   XDG_DATA_HOME=f"{home}/data", DBUS_SYSTEM_BUS_ADDRESS=f"unix:path={home}/no-system-bus",
                   DBUS_SESSION_BUS_ADDRESS=f"unix:path={home}/run/bus", ATTENTIVORE_AWAY_SECONDS="0", ATTENTIVORE_RELAY="none")
        env.pop("QT_QPA_PLATFORM", None)
        started = []
        try:
            bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--address={env['DBUS_SESSION_BUS_ADDRESS']}"],
                                   env=env)
            started.append(bus)
            xvfb, display = xrun.start_xvfb()
            started.append(xvfb)
            env["DISPLAY"] = display
            started.append(subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            while subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True, text=True).stdout.find("window id") < 0:
                time.sleep(0.1)
            subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                            "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled", "variant:boolean:true"],
                           env=env, check=True, stdout=subprocess.DEVNULL)
            server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Page)
            threading.Thread(target=server.serve_forever, daemon=True).start()
            profile = f"{home}/chromium"
            started.append(subprocess.Popen(
                ["chromium", "--no-sandbox", "--disable-gpu", "--password-store=basic", "--no-first-run", "--no-default-browser-check",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}",
                 f"http://127.0.0.1:{server.server_address[1]}/lecture"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            deadline = time.monotonic() + 60
            while "Organic chemistry" not in subprocess.run(["xdotool", "getactivewindow", "getwindowname"], env=env, capture_output=True,
                                                            text=True).stdout:
                if time.monotonic() > deadline:
                    sys.exit("the browser never showed its page")
                time.sleep(0.2)
            time.sleep(3)  # the page settles

            print("One page read (bench_probe):", flush=True)
            subprocess.run([bench, "--benchmark_filter=page_read"], env=env, check=True)

            browser_alone = share_over(seconds / 2, lambda: tree_cpu(browser_pids(profile)))

            proc, out = xrun.start_loaded(exe, env, home)
            started.append(proc)
            xrun.switch_monitoring_on(env)
            win = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "chromium"], env=env, capture_output=True,
                                 text=True).stdout.split()
            subprocess.run(["xdotool", "windowactivate", "--sync", win[-1]], env=env)
            deadline = time.monotonic() + 30
            while "Browser URL: " not in open(out).read():
                if time.monotonic() > deadline:
                    sys.exit("the program never read the page; its last lines:\n" + "".join(open(out).readlines()[-6:]))
                time.sleep(0.2)
            time.sleep(2)
            reads_before = open(out).read().count("Browser URL: ")
            at = time.monotonic()
            p0, b0 = ticks(proc.pid), tree_cpu(browser_pids(profile))
            time.sleep(seconds)
            elapsed = time.monotonic() - at
            program = (ticks(proc.pid) - p0) / elapsed * 100
            browser_watched = (tree_cpu(browser_pids(profile)) - b0) / elapsed * 100
            cycles = open(out).read().count("Browser URL: ") - reads_before
            # The same with its own window in front: what the page adds.
            subprocess.run(["xdotool", "windowactivate", "--sync",
                            subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Attentivore$"], env=env, capture_output=True,
                                           text=True).stdout.split()[0]], env=env)
            time.sleep(2)
            own = share_over(seconds, lambda: ticks(proc.pid))
            print(f"\nThe program monitoring Chromium for {seconds:.0f} s: {program:.2f} % of a core with children "
                  f"({cycles} cycles with the page; goal <= 0.3 %); with its own window in front instead: {own:.2f} %")
            print(f"Chromium's own CPU on a static page: {browser_alone:.2f} % of a core alone, {browser_watched:.2f} % watched")
        finally:
            for p in reversed(started):
                p.terminate()
            for p in started:
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
            # Only what this run started: the browser's processes of its own profile, by pid.
            for pid in browser_pids(f"{home}/chromium"):
                try:
                    os.kill(pid, 9)
                except (ProcessLookupError, PermissionError):
                    pass


if __name__ == "__main__":
    main()
