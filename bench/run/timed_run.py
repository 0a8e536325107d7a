#!/usr/bin/env python3
"""Runs one command and prints its wall time, its peak resident memory and
its exit status on one line: "SECONDS PEAK_KB STATUS".

The wall time is taken with a monotonic clock from just before the start of
the child to its end.  The peak memory is the maximum resident set size
that GNU time (/usr/bin/time, package "time") reports for the command, in
kilobytes.  GNU time is used rather than os.wait4 on a child of this script
because a process started from Python carries the interpreter's resident
size (about 14 MB) into its own maximum until it execs; GNU time forks from
a process of about 1 MB.  Without /usr/bin/time the script falls back to
os.wait4 and the figure includes that offset.

STATUS is the command's exit status, "timeout" when the command was killed
after the time limit, or "signal-N".

Usage: timed_run.py [--stdin FILE] [--stdout FILE] [--stderr FILE] [--timeout S]
                    -- CMD ARG...
Without --stdout the command's standard output is discarded; without
--stderr its standard error goes to this script's.
"""

import os
import signal
import subprocess
import sys
import tempfile
import threading
import time

GNU_TIME = "/usr/bin/time"


def main():
    args = sys.argv[1:]
    stdin_path, stdout_path, stderr_path, timeout = None, None, None, None
    while args and args[0] != "--":
        if len(args) < 2:
            sys.exit("timed_run.py: option %s needs a value" % args[0])
        opt, val, args = args[0], args[1], args[2:]
        if opt == "--stdin":
            stdin_path = val
        elif opt == "--stdout":
            stdout_path = val
        elif opt == "--stderr":
            stderr_path = val
        elif opt == "--timeout":
            timeout = float(val)
        else:
            sys.exit("timed_run.py: unknown option " + opt)
    if len(args) < 2:
        sys.exit("usage: timed_run.py [--stdin F] [--stdout F] [--stderr F] [--timeout S] -- CMD ...")
    cmd = args[1:]

    use_time = os.access(GNU_TIME, os.X_OK)
    rss_file = None
    if use_time:
        fd, rss_file = tempfile.mkstemp(prefix="timed_run.")
        os.close(fd)
        cmd = [GNU_TIME, "-f", "%M", "-o", rss_file, "--"] + cmd

    fin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
    fout = open(stdout_path, "wb") if stdout_path else subprocess.DEVNULL
    ferr = open(stderr_path, "wb") if stderr_path else None
    killed = []
    start = time.perf_counter()
    # A session of its own, so that a timeout ends the command itself and
    # not only GNU time in front of it.
    child = subprocess.Popen(cmd, stdin=fin, stdout=fout, stderr=ferr,
                             start_new_session=True)

    def kill():
        killed.append(True)
        os.killpg(child.pid, signal.SIGKILL)

    timer = threading.Timer(timeout, kill) if timeout else None
    if timer:
        timer.start()
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = 0  # reaped here; keep Popen from waiting again
    if timer:
        timer.cancel()

    peak_kb = usage.ru_maxrss
    if use_time:
        try:
            with open(rss_file) as f:
                lines = [l for l in f.read().split("\n") if l.strip()]
            peak_kb = int(lines[-1])
        except (OSError, ValueError, IndexError):
            peak_kb = 0
        os.unlink(rss_file)

    code = str(os.WEXITSTATUS(status)) if os.WIFEXITED(status) else "signal-%d" % os.WTERMSIG(status)
    if killed:
        code = "timeout"
    elif use_time and os.WIFEXITED(status) and os.WEXITSTATUS(status) > 128:
        # GNU time exits with 128 + N when the command died of signal N.
        code = "signal-%d" % (os.WEXITSTATUS(status) - 128)
    print("%.4f %d %s" % (wall, peak_kb, code))


if __name__ == "__main__":
    main()
