"""The process tree of the program under the driver, read from /proc."""

import os
import pathlib
import time


def children(pid):
    """Every process below pid, from /proc."""
    parents = {}
    for entry in pathlib.Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                stat = (entry / "stat").read_text()
            except OSError:
                continue
            parents.setdefault(int(stat[stat.rindex(")") + 2:].split()[1]), []).append(int(entry.name))
    found, todo = [], [pid]
    while todo:
        for child in parents.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def process_start(pid):
    """When the process started, in seconds since the epoch. The boot time is
    taken from the clock and /proc/uptime: the kernel's own "btime" is cut to
    whole seconds, which put every start up to a second too early."""
    stat = pathlib.Path(f"/proc/{pid}/stat").read_text()
    ticks = int(stat[stat.rindex(")") + 2:].split()[19])
    uptime = float(pathlib.Path("/proc/uptime").read_text().split()[0])
    boot = time.time() - uptime
    return boot + ticks / os.sysconf("SC_CLK_TCK")


def program_pid(driver_pid, binary):
    for pid in children(driver_pid):
        try:
            if os.path.realpath(f"/proc/{pid}/exe") == os.path.realpath(binary):
                return pid
        except OSError:
            continue
    return None


def pss_kib(pid):
    """PSS of the process and every process below it (the web processes), in KiB."""
    total = 0
    for p in [pid] + children(pid):
        try:
            for line in pathlib.Path(f"/proc/{p}/smaps_rollup").read_text().splitlines():
                if line.startswith("Pss:"):
                    total += int(line.split()[1])
        except OSError:
            pass
    return total


def cpu_wait(pid, tids):
    """Seconds the threads `tids` of process `pid` have sat ready to run
    while other work held every CPU (from their schedstat)."""
    waited = 0
    for tid in tids:
        try:
            waited += int(pathlib.Path(f"/proc/{pid}/task/{tid}/schedstat").read_text().split()[1])
        except (OSError, ValueError, IndexError):
            pass
    return waited / 1e9


def web_process(pid):
    """The web process below the program, which runs the page's thread."""
    for child in children(pid):
        try:
            if pathlib.Path(f"/proc/{child}/comm").read_text().startswith("WebKitWebProces"):
                return child
        except OSError:
            continue
    return None
