#!/usr/bin/env python3
"""Desktop test: the real quorvi binary in a real window (under Xvfb),
driven through WebKitWebDriver. Run by scripts/test.d/40-desktop.sh, which
starts Xvfb and the driver and hands over their addresses."""
import argparse
import hashlib
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import time

from checks import Checks
from processes import children, process_start, program_pid, pss_kib
from webdriver import Session

INVOKE = """
const [name, args, done] = arguments;
window.__QUORVI_BRIDGE__.invoke(name, args).then(
  (value) => done({ ok: value }),
  (error) => done({ error: error instanceof Error ? error.message : String(error) }));
"""

FETCH = """
const [path, done] = arguments;
fetch(path).then(async (response) => {
  const bytes = new Uint8Array(await response.arrayBuffer());
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  done({
    status: response.status,
    type: response.headers.get('Content-Type'),
    origin: response.headers.get('Access-Control-Allow-Origin'),
    size: bytes.length,
    sha256: Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join(''),
    head: new TextDecoder().decode(bytes.slice(0, 15)),
  });
}, (error) => done({ error: String(error) }));
"""


START = """
const [name, args] = arguments;
window.__answer = undefined;
window.__QUORVI_BRIDGE__.invoke(name, args).then(
  (value) => { window.__answer = { ok: value }; },
  (error) => { window.__answer = { error: error.message }; });
"""


def answer_dialog(session, name, args, title, *keys):
    """Starts a platform call that opens a native dialog titled `title`,
    presses `keys` in it (through xdotool, as a person would) and gives the
    call's answer."""
    time.sleep(1)  # GTK answers a file dialog opened in the instant another closed
    session.execute(START, name, args)
    window = None
    deadline = time.time() + 10
    while window is None and time.time() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                               capture_output=True, text=True).stdout.split()
        window = found[-1] if found else None
        time.sleep(0.2)
    if window is None:
        answer = session.execute("return window.__answer === undefined ? null : window.__answer;")
        return {"error": f"no dialog titled {title!r} appeared; the call answered {answer!r}"}
    time.sleep(0.5)  # let the dialog take its contents
    subprocess.run(["xdotool", "windowfocus", "--sync", window], capture_output=True)
    for key in keys:
        if key.startswith("type:"):
            subprocess.run(["xdotool", "type", key[5:]], capture_output=True)
        else:
            subprocess.run(["xdotool", "key", key], capture_output=True)
        time.sleep(0.2)
    deadline = time.time() + 10
    while time.time() < deadline:
        answer = session.execute("return window.__answer === undefined ? null : window.__answer;")
        if answer is not None:
            return answer
        time.sleep(0.1)
    return {"error": "the dialog's call was not answered"}


def running(pid):
    try:
        stat = pathlib.Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return False
    return stat[stat.rindex(")") + 2] != "Z"  # a zombie has ended already


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--driver", required=True)
    parser.add_argument("--driver-pid", type=int, required=True)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--launcher", required=True, help="starts --binary, keeping its exit code")
    parser.add_argument("--exit-code-file", required=True)
    parser.add_argument("--data-home", required=True)
    parser.add_argument("--page-dir", required=True)
    parser.add_argument("--artifacts", required=True)
    options = parser.parse_args()
    artifacts = pathlib.Path(options.artifacts)
    artifacts.mkdir(parents=True, exist_ok=True)
    data_folder = pathlib.Path(options.data_home) / "com.nalvern.billing"
    checks = Checks()

    session = Session(options.driver, {"alwaysMatch": {"webkitgtk:browserOptions": {
        # Arguments other than the automation flag are ignored.
        "binary": options.launcher, "args": ["--automation", "--unknown", "receipts.db"]}}})
    try:
        def invoke(name, args=None):
            return session.execute_async(INVOKE, name, {} if args is None else args)

        # Module scripts run just before DOMContentLoaded.
        navigation_start, first_script = session.execute(
            "return [performance.timeOrigin, performance.timeOrigin"
            " + performance.timing.domContentLoadedEventStart"
            " - performance.timing.navigationStart];")
        pid = program_pid(options.driver_pid, options.binary)

        # The window and the page.
        checks.expect("page title", session.title(), "Quorvi")
        checks.expect("page comes from our scheme", session.current_url(),
                      "app://localhost/index.html")
        checks.expect("window title", invoke("plugin:window|title"),
                      {"ok": "Quorvi \u2014 Billing Ledger"})
        checks.expect("initial inner size",
                      session.execute("return [innerWidth, innerHeight];"), [1240, 800])
        checks.check("the bridge object exists only once and cannot be replaced",
                     session.execute("window.__QUORVI_BRIDGE__ = null;"
                                     " return typeof window.__QUORVI_BRIDGE__.invoke;") == "function")
        # The start screen's loads are the first commands; they open the database.
        deadline = time.time() + 10
        while time.time() < deadline and not (data_folder / "receipts.db").is_file():
            time.sleep(0.1)
        checks.check("the dashboard's first loads created the database",
                     (data_folder / "receipts.db").is_file())
        session.screenshot(artifacts / "start.png")

        session.set_window_rect(width=500, height=400)
        time.sleep(0.3)
        inner = session.execute("return [innerWidth, innerHeight];")
        checks.check("the window cannot be made smaller than 980 x 640",
                     inner[0] >= 980 and inner[1] >= 640, f"inner size {inner}")

        # Native dialogs, answered as a person would.
        with tempfile.TemporaryDirectory() as folder:
            target = os.path.join(folder, "quorvi-export.xlsx")
            checks.expect("a save dialog answers the chosen path",
                          answer_dialog(session, "plugin:dialog|save",
                                        {"options": {"title": "Save the workbook",
                                                     "defaultPath": target,
                                                     "filters": [{"name": "Excel workbook",
                                                                  "extensions": ["xlsx"]}]}},
                                        "Save the workbook", "Return"), {"ok": target})
        checks.expect("a cancelled open dialog answers null",
                      answer_dialog(session, "plugin:dialog|open",
                                    {"options": {"title": "Import a backup", "directory": False,
                                                 "filters": [{"name": "Backup",
                                                              "extensions": ["db"]}]}},
                                    "Import a backup", "Escape"), {"ok": None})
        checks.expect("a yes/no question answered with Yes",
                      answer_dialog(session, "plugin:dialog|message",
                                    {"message": "Void this receipt?", "title": "Void receipt",
                                     "kind": "warning", "buttons": "YesNo"},
                                    "Void receipt", "Return"), {"ok": "Yes"})
        checks.expect("a yes/no question closed without an answer counts as No",
                      answer_dialog(session, "plugin:dialog|message",
                                    {"message": "Delete this person?", "title": "Delete person",
                                     "kind": "warning", "buttons": "YesNo"},
                                    "Delete person", "Escape"), {"ok": "No"})

        # The program's own commands, through the bridge to the dispatch.
        checks.expect("set_setting answers null",
                      invoke("set_setting", {"key": "desktop_check", "value": "kept"}), {"ok": None})
        checks.expect("get_setting answers the stored text",
                      invoke("get_setting", {"key": "desktop_check"}), {"ok": "kept"})
        checks.check("the first command created the database",
                      (data_folder / "receipts.db").is_file())
        checks.expect("an unknown command", invoke("no_such_command"),
                      {"error": "Command no_such_command not found"})
        checks.expect("a command name differing in case is unknown", invoke("Get_Setting"),
                      {"error": "Command Get_Setting not found"})
        checks.expect("a missing argument", invoke("void_receipt"),
                      {"error": "invalid args `id` for command `void_receipt`: "
                                "command void_receipt missing required key id"})

        checks.expect("a raw bytes payload reads as no argument",
                      session.execute_async(
                          "const done = arguments[arguments.length - 1];"
                          " window.__QUORVI_BRIDGE__.invoke('get_setting', new Uint8Array([1]))"
                          ".then((v) => done({ ok: v }), (e) => done({ error: e.message }));"),
                      {"error": "invalid args `key` for command `get_setting`: command get_setting"
                                " expected a value for key key but the IPC call used a bytes payload"})

        # A PDF preview is a blob: document in a frame; the bridge stays in the
        # top frame.
        frame = session.execute_async("""
            const done = arguments[arguments.length - 1];
            const frame = document.createElement('iframe');
            frame.onload = () => done({
              text: frame.contentDocument.body.textContent,
              bridge: typeof frame.contentWindow.__QUORVI_BRIDGE__,
            });
            frame.src = URL.createObjectURL(new Blob(['<p>preview</p>'], { type: 'text/html' }));
            document.body.append(frame);""")
        checks.expect("a blob: frame loads, without the bridge", frame,
                      {"text": "preview", "bridge": "undefined"})

        # Platform commands through the grant.
        package = pathlib.Path(__file__).resolve().parents[2] / "ui" / "package.json"
        checks.expect("app version is the project's", invoke("plugin:app|version"),
                      {"ok": json.loads(package.read_text())["version"]})
        checks.expect("app name", invoke("plugin:app|name"), {"ok": "Quorvi"})
        checks.expect("exiting is refused", invoke("plugin:process|exit", {"code": 0}),
                      {"error": "Command plugin:process|exit not allowed by ACL"})
        checks.expect("window setters are refused",
                      invoke("plugin:window|set_title", {"value": "x"}),
                      {"error": "Command plugin:window|set_title not allowed by ACL"})
        checks.expect("a file URL is outside the opener's scope",
                      invoke("plugin:opener|open_url", {"url": "file:///etc/passwd"}),
                      {"error": "Not allowed to open url file:///etc/passwd"})

        # The updater answers from its own thread; the configured test build's
        # endpoint cannot be reached here, so the check fails with the reason.
        checked = invoke("plugin:updater|check")
        checks.check("an update check that cannot reach the server fails with the reason",
                     str(checked.get("error", "")).startswith("Download request failed"),
                     str(checked))
        checks.expect("an update that was never found cannot be installed",
                      invoke("plugin:updater|download_and_install", {"rid": 99, "onEvent": 1}),
                      {"error": "resource id 99 is invalid"})
        # The services read their arguments as the core's commands do.
        for what, command, args, text in [
            ("a missing text", "plugin:opener|open_url", {},
             "invalid args `url` for command `open_url`: command open_url missing required key url"),
            ("a text of another type", "plugin:opener|open_url", {"url": 7},
             "invalid args `url` for command `open_url`: expected a string, got integer `7`"),
            ("a chosen program", "plugin:opener|open_url", {"url": "https://a.test", "with": "x"},
             "invalid args `with` for command `open_url`: "
             "opening with a chosen program is not supported"),
            ("an update id of another type", "plugin:updater|download_and_install", {"rid": "x"},
             "invalid args `rid` for command `download_and_install`: "
             "expected the resource id of an update"),
        ]:
            checks.expect(f"service arguments: {what}", invoke(command, args), {"error": text})

        # The asset server, as the page's own fetch sees it.
        font = pathlib.Path(options.page_dir) / "fonts" / "NotoSans-Regular.ttf"
        served = session.execute_async(FETCH, "/fonts/NotoSans-Regular.ttf")
        checks.expect("a PDF font is served byte for byte",
                      (served.get("status"), served.get("size"), served.get("sha256")),
                      (200, font.stat().st_size, hashlib.sha256(font.read_bytes()).hexdigest()))
        checks.expect("its content type is in the headers", served.get("type"), "font/ttf")
        checks.expect("the page's origin is allowed", served.get("origin"), "app://localhost")
        page = session.execute_async(FETCH, "/receipts/detail")
        checks.expect("a path without an asset serves the page",
                      (page.get("status"), page.get("type"), page.get("head").lower()),
                      (200, "text/html", "<!doctype html>"))

        # Navigation never leaves our origin.
        session.execute("location.assign('http://127.0.0.1:9/elsewhere');")
        time.sleep(0.5)
        checks.expect("navigation away is refused", session.current_url(),
                      "app://localhost/index.html")

        if pid is not None:
            launched = process_start(pid)
            print("start-up to the page's first script: "
                  f"{first_script / 1000 - launched:.2f} s (to the page's request "
                  f"{navigation_start / 1000 - launched:.2f} s)")
            print(f"memory: {pss_kib(pid) / 1024:.0f} MiB PSS across "
                  f"{1 + len(children(pid))} processes")
        session.screenshot(artifacts / "end.png")
    finally:
        session.close()

    # Closing the session closes the window, which ends the program.
    if pid is not None:
        deadline = time.time() + 10
        while time.time() < deadline and running(pid):
            time.sleep(0.1)
        checks.check("closing the window ends the program", not running(pid))
        exit_file = pathlib.Path(options.exit_code_file)
        while time.time() < deadline and not (exit_file.exists() and exit_file.read_text()):
            time.sleep(0.1)
        checks.expect("the program's exit code", exit_file.read_text().strip()
                      if exit_file.exists() else None, "0")
    else:
        checks.check("the program's process was found", False)

    print(f"{checks.passed} passed, {checks.failed} failed")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
