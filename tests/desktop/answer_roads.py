#!/usr/bin/env python3
"""Desktop test of where the page extension is put and of the road answers
take without it. The real program is started with cache, runtime and
temporary folders that cannot be written (a path through a file), that
cannot run a library (a noexec tmpfs) or that are read-only (a read-only
tmpfs, or a read-only bind of a folder that already holds the extension);
the mounts are made inside `unshare -m` where the machine allows it, and
skipped with the reason where it does not. In each the start goes on: the
extension is put in the first place that can load it, or answers come on
the script message's own reply, said in one line on standard error; either
way the dashboard shows the ledger's receipts, and on the reply road every
answer through the window is quorvi-invoke's and every screen is drawn.
Then a second build beside a running one: its start leaves the running
build's folder, which the running program holds, so that the web process
started again after the page's was killed loads the extension from it;
once that program has ended, a start of the other build removes the
folder. Run by
scripts/test.d/40-desktop.sh with a driver of its own whose data folder
this script seeds."""
import argparse
import os
import pathlib
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import big_answers
from checks import Checks
from processes import children
from webdriver import WebDriverError, program_session

ROAD = "return window.__QUORVI_BRIDGE__ ? window.__QUORVI_BRIDGE__.road : null;"

# The receipts card's figure and the dashboard's recent rows, once drawn.
DASHBOARD = """
const done = arguments[arguments.length - 1];
const started = performance.now();
const poll = () => {
  const card = document.querySelector("[data-stat='receipts'] [data-stat-value]");
  const recent = document.querySelectorAll('[data-recent]').length;
  const figure = card ? card.textContent.replace(/[^0-9]/g, '') : '';
  // Within the driver's 30 s for a script.
  if ((figure !== '' && figure !== '0' && recent > 0) || performance.now() - started > 20000) {
    done({ receipts: figure, recent,
           allTime: document.querySelector("[data-stat='all-time'] [data-stat-value]")?.textContent ?? null });
  } else {
    setTimeout(poll, 100);
  }
};
poll();
"""


class Suite(Checks):
    def __init__(self):
        super().__init__()
        self.skipped = 0

    def skip(self, name, why):
        self.skipped += 1
        print(f"skip {name}: {why}")


def launcher(path, binary, env, stderr, mounts=None):
    """A script the driver starts in place of the program: the folders of
    `env` set (None unsets), standard error kept in `stderr`, and with
    `mounts` (shell lines) the program in a mount namespace of its own."""
    lines = ["#!/bin/sh", "set -e"]
    for name, value in env.items():
        lines.append(f"unset {name}" if value is None else f"export {name}='{value}'")
    run = f"exec '{binary}' \"$@\" 2>'{stderr}'"
    if mounts:
        inner = path.with_name(path.name + "-inside")
        inner.write_text("\n".join(["#!/bin/sh", "set -e"] + mounts + [run]) + "\n")
        inner.chmod(0o755)
        lines.append(f"exec unshare -m --propagation private '{inner}' \"$@\"")
    else:
        lines.append(run)
    path.write_text("\n".join(lines) + "\n")
    path.chmod(0o755)
    return str(path)


def mounts_allowed(work):
    """None where `unshare -m` may mount a tmpfs here, else why not."""
    target = work / "probe"
    target.mkdir()
    try:
        done = subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c",
                               f"mount -t tmpfs -o noexec tmpfs '{target}'"],
                              capture_output=True, text=True, timeout=20)
    except (OSError, subprocess.TimeoutExpired) as error:
        return str(error)
    return None if done.returncode == 0 else (done.stderr.strip() or f"exit {done.returncode}")


def our_lines(stderr):
    path = pathlib.Path(stderr)
    text = path.read_text() if path.exists() else ""
    return [line for line in text.splitlines() if line.startswith("quorvi: ")]


def folders(base):
    base = pathlib.Path(base)
    return sorted(p.name for p in base.glob("web-extension-*")) if base.is_dir() else []


def check_dashboard(checks, session, label, stats):
    """The dashboard shows the ledger: the receipts card counts them all,
    the recent rows are there and the all-time figure is the core's."""
    drawn = session.execute_async(DASHBOARD)
    checks.expect(f"{label}: the dashboard counts the ledger's receipts", drawn["receipts"],
                  str(stats["total_count"]))
    checks.check(f"{label}: and shows its recent receipts", drawn["recent"] > 0, str(drawn))
    checks.check(f"{label}: and its all-time figure", drawn["allTime"] not in (None, "—", "₹0"),
                 str(drawn))


def start(checks, driver, program, label):
    try:
        session = program_session(driver, program)
    except (WebDriverError, OSError) as error:
        checks.check(f"{label}: the program starts", False, str(error))
        return None
    session.execute_async(big_answers.READY)
    return session


def run_case(checks, options, case, stats, expected):
    """One start: the road the page took, where the extension went, the
    line on standard error and the dashboard; on the reply road also every
    answer and screen."""
    label = case["label"]
    session = start(checks, options.driver, case["program"], label)
    if session is None:
        return
    try:
        road = session.execute(ROAD)
        checks.expect(f"{label}: answers come {case['road']}",
                      "through the page extension" if road == "extension"
                      else "on the message's reply" if road == "reply" else road,
                      case["road"])
        check_dashboard(checks, session, label, stats)
        if road == "reply":
            big_answers.check_window(checks, session, expected, label)
            for screen, selector in big_answers.SCREENS:
                checks.check(f"{label}: {screen} drawn",
                             session.execute_async(big_answers.SHOW, screen, selector))
    finally:
        session.close()
    lines = our_lines(case["stderr"])
    checks.check(f"{label}: standard error says it in one line", len(lines) == len(case["said"]) and all(
        re.search(pattern, line) for pattern, line in zip(case["said"], lines)), "\n".join(lines))
    for base, wanted in case.get("placed", {}).items():
        checks.expect(f"{label}: the extension's folder in {pathlib.Path(base).name}",
                      len(folders(base)), wanted)


def other_build(binary, extension, target):
    """A copy of the program whose page extension differs by one byte of its
    compiler note (a part the loader never maps as code): another build, as
    far as the folders go."""
    program = pathlib.Path(binary).read_bytes()
    library = pathlib.Path(extension).read_bytes()
    at = program.find(library)
    note = library.find(b"GCC: (")
    if at < 0 or program.count(library) != 1 or note < 0:
        return None
    changed = bytearray(program)
    changed[at + note + 5] = ord("[")
    target.write_bytes(bytes(changed))
    target.chmod(0o755)
    return str(target)


def programs(binary, cache):
    """The processes of the program started with this cache folder."""
    found = []
    for entry in pathlib.Path("/proc").iterdir():
        try:
            if entry.name.isdigit() and os.path.realpath(entry / "exe") == os.path.realpath(binary) \
                    and f"XDG_CACHE_HOME={cache}".encode() in (entry / "environ").read_bytes().split(b"\0"):
                found.append(int(entry.name))
        except OSError:
            pass
    return found


def web_processes(binary, cache):
    """The web processes of the program started with this cache folder."""
    found = []
    for pid in programs(binary, cache):
        for child in children(pid):
            try:
                if pathlib.Path(f"/proc/{child}/comm").read_text().startswith("WebKitWebProc"):
                    found.append(child)
            except OSError:
                pass
    return found


def start_plainly(program, env, until, timeout=30):
    """The other build started as a user starts it, ended by its process id
    once `until()` holds (or after `timeout` seconds)."""
    process = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + timeout
    while not until() and time.monotonic() < deadline and process.poll() is None:
        time.sleep(0.2)
    time.sleep(1)  # past the removal of other builds' folders
    process.terminate()
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def check_builds_beside(checks, options, work):
    cache = work / "beside" / "cache"
    base = cache / "quorvi"
    other = other_build(options.binary, options.extension, work / "other-build")
    if other is None:
        checks.check("a second build can be made from the program", False, options.extension)
        return
    this_program = launcher(work / "launch-beside", options.binary, {"XDG_CACHE_HOME": str(cache)},
                            work / "beside.stderr")
    session = start(checks, options.driver, this_program, "beside another build")
    if session is None:
        return
    other_env = {**os.environ, "XDG_CACHE_HOME": str(cache), "XDG_DATA_HOME": str(work / "other-data"),
                 "XDG_CONFIG_HOME": str(work / "other-config"), "GSETTINGS_BACKEND": "memory"}
    try:
        ours = folders(base)
        checks.expect("the running build has its folder", len(ours), 1)
        start_plainly(other, other_env, lambda: len(folders(base)) > 1)
        after = folders(base)
        checks.check("a start of another build makes its own folder beside", len(after) == 2, str(after))
        checks.check("and leaves the running build's folder, which it holds",
                     set(ours) <= set(after), str(after))
        killed = web_processes(options.binary, cache)
        checks.check("the running program's web process is found", killed, str(killed))
        for pid in killed:
            os.kill(pid, signal.SIGKILL)
        # The driver lets go of a page whose web process died; the program
        # loads its page again in a new one, which must map the extension
        # from the folder the program holds.
        held = f"{base / ours[0]}/" if ours else None
        deadline = time.monotonic() + 30
        loaded = []
        while held and not loaded and time.monotonic() < deadline:
            time.sleep(0.2)
            for pid in web_processes(options.binary, cache):
                try:
                    if pid not in killed and held in pathlib.Path(f"/proc/{pid}/maps").read_text():
                        loaded.append(pid)
                except OSError:
                    pass
        checks.check("the page loaded again in a new web process has the extension from that folder",
                     loaded, held)
    finally:
        session.close()
        for pid in programs(options.binary, cache):
            os.kill(pid, signal.SIGTERM)
    deadline = time.monotonic() + 15
    while programs(options.binary, cache) and time.monotonic() < deadline:
        time.sleep(0.2)
    start_plainly(other, other_env, lambda: set(folders(base)) & set(ours) == set())
    checks.check("once that program has ended, a start of another build removes its folder",
                 not set(folders(base)) & set(ours), str(folders(base)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--driver", required=True)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--invoke", required=True)
    parser.add_argument("--extension", required=True, help="the built page extension")
    parser.add_argument("--data-home", required=True, help="XDG_DATA_HOME of the driver")
    options = parser.parse_args()
    checks = Suite()

    stdio = big_answers.Stdio(options.invoke, options.data_home)
    try:
        big_answers.seed(stdio, 1200)
        expected = {"the whole list": stdio.call(*big_answers.BIG),
                    "the stats": stdio.call(*big_answers.SMALL),
                    "the failing call": stdio.call(*big_answers.FAILING),
                    "part of the list": stdio.call(*big_answers.BIG_PART)}
        stats = expected["the stats"]["ok"]
    finally:
        stdio.close()

    work = pathlib.Path(tempfile.mkdtemp(prefix="quorvi-roads-"))
    try:
        blocker = work / "a-file"  # a path through a file cannot be made, even by root
        blocker.write_text("")
        cases = []

        def case(name, road, env, said, placed=None, mounts=None):
            stderr = work / f"{len(cases)}.stderr"
            cases.append({"label": name, "road": road, "stderr": stderr, "said": said,
                          "placed": placed or {},
                          "program": launcher(work / f"launch-{len(cases)}", options.binary, env,
                                              stderr, mounts)})

        fresh = work / "fresh"
        case("a cache folder that takes it", "through the page extension",
             {"XDG_CACHE_HOME": str(fresh / "cache"), "XDG_RUNTIME_DIR": None, "TMPDIR": str(blocker)},
             [], {fresh / "cache" / "quorvi": 1})
        case("a cache folder that cannot be made, a runtime folder that can",
             "through the page extension",
             {"XDG_CACHE_HOME": str(blocker / "cache"), "XDG_RUNTIME_DIR": str(work / "run"),
              "TMPDIR": str(blocker)},
             [r"^quorvi: the page extension is placed in .*/run/quorvi/web-extension-\w+ "
              r"\(passed over: the cache folder .*: Not a directory\)$"], {work / "run" / "quorvi": 1})
        case("no folder that can be made", "on the message's reply",
             {"XDG_CACHE_HOME": str(blocker / "cache"), "XDG_RUNTIME_DIR": str(blocker / "run"),
              "TMPDIR": str(blocker / "tmp")},
             [r"^quorvi: no place takes the page extension \(the cache folder .*: Not a directory; "
              r"the runtime folder .*: Not a directory; the temporary folder .*: Not a directory\): "
              r"answers go on the script message's reply$"])

        why_not = mounts_allowed(work)
        if why_not is None:
            noexec = work / "noexec"
            noexec.mkdir()
            case("cache, runtime and temporary folders on a noexec tmpfs", "on the message's reply",
                 {"XDG_CACHE_HOME": str(noexec / "cache"), "XDG_RUNTIME_DIR": str(noexec / "run"),
                  "TMPDIR": str(noexec)},
                 [r"^quorvi: no place takes the page extension \(the cache folder .*"
                  r"failed to map segment.*; the runtime folder .*; the temporary folder .*\): "
                  r"answers go on the script message's reply$"],
                 mounts=[f"mount -t tmpfs -o noexec,mode=0700 tmpfs '{noexec}'"])
            empty = work / "read-only"
            empty.mkdir()
            writable_tmp = work / "tmp"
            writable_tmp.mkdir(mode=0o700)
            case("an empty read-only cache and runtime folder, a temporary folder that takes it",
                 "through the page extension",
                 {"XDG_CACHE_HOME": str(empty / "cache"), "XDG_RUNTIME_DIR": str(empty / "run"),
                  "TMPDIR": str(writable_tmp)},
                 [r"^quorvi: the page extension is placed in .*/tmp/quorvi-\d+/web-extension-\w+ "
                  r"\(passed over: the cache folder .*: Read-only file system; "
                  r"the runtime folder .*: Read-only file system\)$"],
                 {writable_tmp / f"quorvi-{os.geteuid()}": 1},
                 mounts=[f"mount -t tmpfs -o ro tmpfs '{empty}'"])
            # The folder the first case wrote, now read-only: it is used as it is.
            case("a read-only cache folder that already holds it", "through the page extension",
                 {"XDG_CACHE_HOME": str(fresh / "cache"), "XDG_RUNTIME_DIR": None, "TMPDIR": str(blocker)},
                 [], {fresh / "cache" / "quorvi": 1},
                 mounts=[f"mount --bind '{fresh}' '{fresh}'",
                         f"mount -o remount,bind,ro '{fresh}'"])
        for one in cases:
            run_case(checks, options, one, stats, expected)
        if why_not is not None:
            checks.skip("the cache on a noexec or read-only tmpfs", f"no mounts here ({why_not})")

        check_builds_beside(checks, options, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    skipped = f", {checks.skipped} skipped" if checks.skipped else ""
    print(f"{checks.passed} passed, {checks.failed} failed{skipped}")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
