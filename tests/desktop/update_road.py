#!/usr/bin/env python3
"""A whole update in the real window: a build of the program configured with a
local HTTPS update server and a signing key of the test's own checks, downloads
with progress events, verifies and installs an update through the page's
bridge, then restarts into the new executable. Also the failures a user can
meet on the way. Run by scripts/test.d/45-update.sh, which makes the keys, the
certificates and the build, and starts Xvfb and WebKitWebDriver."""
import argparse
import base64
import hashlib
import json
import os
import pathlib
import re
import socket
import subprocess
import sys
import time

from checks import Checks
from webdriver import program_session, WebDriverError

INVOKE = """
const [name, args, done] = arguments;
window.__QUORVI_BRIDGE__.invoke(name, args).then(
  (value) => done({ ok: value }),
  (error) => done({ error: error instanceof Error ? error.message : String(error) }));
"""

# download_and_install with a channel; the events come back with the answer.
INSTALL = """
const [rid, done] = arguments;
const bridge = window.__QUORVI_BRIDGE__;
const events = [];
const onEvent = bridge.channel((message) => events.push(message));
bridge.invoke('plugin:updater|download_and_install', { rid, onEvent }).then(
  (value) => done({ ok: value, events }),
  (error) => done({ error: error.message, events }));
"""

# The release notes as the page reads them: a fetch from its own origin.
FETCH_NOTES = """
const [url, done] = arguments;
fetch(url, { cache: 'no-store' }).then(
  async (response) => done({ status: response.status, body: await response.json() }),
  (error) => done({ error: error.name }));
"""

# A call message straight to the bridge's handler, nested `depth` deep, under
# a call number of its own (the page's own JSON.stringify would refuse it
# before it left the page, and its answer goes to a call the page does not
# wait for): the program must take it and go on.
DEEP_CALL = """
const [depth, done] = arguments;
const text = '{"id":999999999,"cmd":"get_setting","args":{"key":' + '['.repeat(depth) + ']'.repeat(depth) + '}}';
window.webkit.messageHandlers.quorvi.postMessage(text);
done(true);
"""

# A call through the page's bridge nested `depth` deep (shallow enough for
# the page's JSON.stringify): its answer as the page gets it.
NESTED_CALL = """
const [depth, done] = arguments;
let key = [];
for (let i = 1; i < depth; i += 1) key = [key];
window.__QUORVI_BRIDGE__.invoke('get_setting', { key }).then(
  (value) => done({ ok: value }), (error) => done({ error: error.message }));
"""

# The addresses of update manifests in the page's own module script.
PAGE_MANIFESTS = """
const [done] = arguments;
const script = document.querySelector('script[type=module]');
fetch(script.src).then((r) => r.text()).then(
  (text) => done(text.match(/https:\\/\\/[^"'`\\s]*\\/quorvi\\/latest\\.json/g) || []),
  (error) => done(String(error)));
"""


# Clicks the enabled button reading exactly `text` (in the main navigation
# when asked), or answers false.
CLICK = """
const [text, inNav] = arguments;
const scope = inNav ? document.querySelector('nav[aria-label=Main]') : document;
const button = [...(scope ? scope.querySelectorAll('button') : [])]
  .find((b) => b.textContent.trim() === text && !b.disabled);
if (!button) return false;
button.click();
return true;
"""


class Page:
    """The page as a user sees it: visible text and buttons."""

    def __init__(self, session):
        self.session = session

    def text(self):
        return self.session.execute("return document.body.innerText;")

    def click(self, text, in_nav=False):
        return self.session.execute(CLICK, text, in_nav)

    def wait_for(self, wanted, timeout=15):
        """True once the visible text holds `wanted` (a text or a predicate)."""
        test = wanted if callable(wanted) else (lambda text: wanted in text)
        deadline = time.time() + timeout
        while True:
            if test(self.text()):
                return True
            if time.time() > deadline:
                return False
            time.sleep(0.1)

    def wait_click(self, text, timeout=15):
        deadline = time.time() + timeout
        while not self.click(text):
            if time.time() > deadline:
                return False
            time.sleep(0.1)
        return True

    def open_settings(self):
        """Opens Settings afresh; false when the page has no Updates section."""
        self.click("Dashboard", in_nav=True)
        return self.click("Settings", in_nav=True) and self.wait_for("Check for updates", 5)


class UpdateServer:
    def __init__(self, options, root, request_log):
        self.options = options
        self.root = root
        self.request_log = request_log
        self.process = None

    def start(self, cert, key):
        self.stop()
        self.process = subprocess.Popen([
            sys.executable, str(pathlib.Path(__file__).with_name("update_server.py")),
            "--port", str(self.options.port), "--root", str(self.root), "--cert", cert,
            "--key", key, "--request-log", str(self.request_log)])
        deadline = time.time() + 10
        while time.time() < deadline:
            try:
                socket.create_connection(("127.0.0.1", self.options.port), timeout=1).close()
                return
            except OSError:
                time.sleep(0.05)
        raise RuntimeError("the update server did not start")

    def stop(self):
        if self.process is not None:
            self.process.terminate()
            self.process.wait(timeout=10)
            self.process = None


def sha256(path):
    return hashlib.sha256(pathlib.Path(path).read_bytes()).hexdigest()


def sign(path, secret_key, work):
    """The package's minisign signature as a manifest carries it."""
    signature = work / "package.minisig"
    subprocess.run(["minisign", "-S", "-s", secret_key, "-m", str(path), "-x", str(signature),
                    "-t", "quorvi update test"], check=True, stdout=subprocess.DEVNULL)
    return base64.b64encode(signature.read_bytes()).decode()


def requests_since(log, start):
    lines = log.read_text().splitlines()[start:] if log.exists() else []
    return [json.loads(line) for line in lines]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--driver", required=True)
    parser.add_argument("--binary", required=True, help="a copy of the test build, replaced by the update")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--fixture", required=True, help="certificates and keys made for the test")
    parser.add_argument("--stand-in", required=True, help="the new version's executable")
    parser.add_argument("--ran-log", required=True, help="the file the new version writes")
    parser.add_argument("--work", required=True)
    parser.add_argument("--artifacts", required=True)
    options = parser.parse_args()
    fixture = pathlib.Path(options.fixture)
    work = pathlib.Path(options.work)
    artifacts = pathlib.Path(options.artifacts)
    artifacts.mkdir(parents=True, exist_ok=True)
    site = work / "site"
    (site / "quorvi").mkdir(parents=True, exist_ok=True)
    request_log = work / "requests.log"
    base = f"https://127.0.0.1:{options.port}/quorvi"
    endpoint = f"{base}/latest.json"
    binary = pathlib.Path(options.binary)
    ran_log = pathlib.Path(options.ran_log)
    checks = Checks()
    server = UpdateServer(options, site, request_log)
    trusted = (str(fixture / "server.pem"), str(fixture / "server.key"))

    def publish(version, package=None, signature=""):
        manifest = {"version": version, "notes": f"What changed in {version}",
                    "pub_date": "2026-12-16T09:00:00Z"}
        if package is not None:
            manifest["platforms"] = {"linux-x86_64": {"url": f"{base}/{package}",
                                                      "signature": signature}}
        (site / "quorvi" / "latest.json").write_text(json.dumps(manifest))

    def publish_raw(text):
        (site / "quorvi" / "latest.json").write_text(text)

    def put(name, data):
        path = site / "quorvi" / name
        path.write_bytes(data)
        return path

    def allow_origin(origin):
        cors = site / ".cors"
        if origin is None:
            cors.unlink(missing_ok=True)
        else:
            cors.write_text(origin)

    # The new version carries a MiB of ballast after its code, so that the
    # download comes in many chunks; the loader ignores it. A second one,
    # other bytes of the same program, is installed after it in the same run.
    stand_in = pathlib.Path(options.stand_in).read_bytes() + os.urandom(1 << 20)
    new_version = put("quorvi-0.7.0", stand_in)
    newer_version = put("quorvi-0.8.0", pathlib.Path(options.stand_in).read_bytes()
                        + os.urandom(1 << 20))
    new_signature = sign(new_version, fixture / "update.key", work)
    allow_origin("app://localhost")
    server.start(*trusted)

    def manifest(version, notes="n", **extra):
        return json.dumps({"version": version, "notes": notes,
                           "url": f"{base}/quorvi-0.7.0", "signature": new_signature, **extra})

    def bridge_call_nested_deep(session):
        checks.expect("a call nested 1,000 deep is refused by the bridge",
                      session.execute_async(NESTED_CALL, 1000),
                      {"error": "The bridge received a message nested deeper than 64 levels"})
        session.execute_async(DEEP_CALL, 100000)
        checks.expect("the bridge answers the next call",
                      session.execute_async(INVOKE, "get_setting", {"key": "k"}), {"ok": None})

    # Servers that answer the quiet check at start with something unusable:
    # the program stays open, shows no card and the check says why.
    long_version = "0.7.0-" + "a" * 50000 + "<b>big</b>\nline"
    odd_version = "0.7.0-<b>new</b>\nline"
    for name, setup, expected, more in [
        ("a manifest nested 150,000 deep",
         lambda: publish_raw(manifest("0.7.0")[:-1] + ',"extra":' + "[" * 150000
                             + "]" * 150000 + "}"),
         "The update manifest is nested deeper than 64 levels", None),
        ("a manifest over 1 MiB", lambda: publish_raw(manifest("0.7.0", "n" * (3 << 19))),
         "The download is larger than expected", bridge_call_nested_deep),
        ("a manifest that never ends", lambda: (site / ".endless").write_text(""),
         "The download is larger than expected", None),
        ("a version of 50,000 characters with markup", lambda: publish_raw(manifest(long_version)),
         "The update's version is longer than 64 characters", None),
        ("a version with markup and a line break", lambda: publish_raw(manifest(odd_version)),
         "The update's version " + json.dumps(odd_version) + " is not a semantic version", None),
    ]:
        setup()
        start = len(requests_since(request_log, 0))
        hostile = program_session(options.driver, str(binary))
        try:
            deadline = time.time() + 20
            while time.time() < deadline and not any(
                    (r["agent"] or "").startswith("Quorvi-updater") for r in requests_since(request_log, start)):
                time.sleep(0.1)
            time.sleep(3)  # the answer, and a card if one were shown
            checks.check(f"{name}: the program stays open and shows no card",
                         "UPDATE AVAILABLE" not in Page(hostile).text().upper())
            hostile.screenshot(artifacts / f"hostile-{len(list(artifacts.glob('hostile-*')))}.png")
            checked = hostile.execute_async(INVOKE, "plugin:updater|check", {})
            refused = checked == {"error": expected}
            checks.check(f"{name}: the check refuses it", refused,
                         "" if refused else f"expected {expected!r}, got {str(checked)[:300]}")
            if more is not None:
                more(hostile)
        except (WebDriverError, OSError) as error:
            checks.check(f"{name}: the program stays open", False, str(error))
        finally:
            hostile.close()
            (site / ".endless").unlink(missing_ok=True)

    # An update waits on the server from the start, for the quiet check.
    publish("0.7.0", "quorvi-0.7.0", new_signature)
    session = program_session(options.driver, str(binary))
    try:
        def invoke(name, args=None):
            return session.execute_async(INVOKE, name, {} if args is None else args)

        session.screenshot(artifacts / "start.png")
        page = Page(session)
        # The Settings screen's Updates section and the update card; the
        # updater's own answers are checked below as well.
        ui = page.open_settings()
        checks.check("the Settings screen shows its Updates section", ui)
        if ui:
            checks.check("the quiet check offers the update in the card",
                         page.wait_for(lambda t: "UPDATE AVAILABLE" in t.upper() and "Quorvi 0.7.0" in t, 20))
            session.screenshot(artifacts / "card.png")
            checks.check("Later closes the card", page.click("Later")
                         and page.wait_for(lambda t: "UPDATE AVAILABLE" not in t.upper(), 5))

            publish("0.6.0", "quorvi-0.6.0", "")
            page.open_settings()
            checks.check("Settings shows the notes of the installed version",
                         page.wait_for(lambda t: "WHAT'S NEW IN 0.6.0" in t.upper()
                                       and "What changed in 0.6.0" in t))
            page.click("Check for updates")
            checks.check("a check finds the running version current",
                         page.wait_for("Quorvi 0.6.0 installed. You're on the latest version."))

            # The page's own read of the manifest stops at 1 MiB: no notes.
            publish_raw(json.dumps({"version": "0.6.0", "notes": "What changed in 0.6.0",
                                    "ballast": "n" * (3 << 19)}))
            page.open_settings()
            page.wait_for("Quorvi 0.6.0 installed.")
            time.sleep(2)
            checks.check("Settings shows no notes from a manifest over 1 MiB",
                         "WHAT'S NEW" not in page.text().upper())

            server.stop()
            page.click("Check for updates")
            checks.check("an unreachable server shows its sentence",
                         page.wait_for("Could not reach the update server \u2014 check the internet connection."))
            server.start(*trusted)

            publish("0.7.0", "quorvi-0.7.0", sign(new_version, fixture / "other.key", work))
            page.click("Check for updates")
            checks.check("Settings offers the update",
                         page.wait_for("Version 0.7.0 is available.") and page.wait_click("Update now"))
            checks.check("a signature of another key shows the updater's text",
                         page.wait_for("The signature was created with a different key than the one provided"))
            checks.check("after a failed install the check is offered again",
                         page.wait_for("Check for updates"))
            session.screenshot(artifacts / "settings-failed-install.png")
        allow_origin(None)

        found = session.execute_async(PAGE_MANIFESTS)
        checks.expect("the page fetches the manifest the updater is configured with",
                      sorted(set(found or [])), [endpoint])

        # The release notes: read from the page's origin when the server
        # allows it, a quiet failure when it does not.
        publish("0.6.0")
        for name, origin, expected in [
            ("allowed for the page's origin", "app://localhost",
             {"status": 200, "body": {"version": "0.6.0", "notes": "What changed in 0.6.0",
                                      "pub_date": "2026-12-16T09:00:00Z"}}),
            ("allowed for every origin", "*",
             {"status": 200, "body": {"version": "0.6.0", "notes": "What changed in 0.6.0",
                                      "pub_date": "2026-12-16T09:00:00Z"}}),
            ("without an allowed origin", None, {"error": "TypeError"}),
            ("allowed for another origin only", "https://elsewhere.example", {"error": "TypeError"}),
        ]:
            allow_origin(origin)
            checks.expect(f"release notes fetch, {name}",
                          session.execute_async(FETCH_NOTES, endpoint), expected)
        allow_origin(None)

        # A manifest of the running version offers nothing.
        publish("0.6.0", "quorvi-0.6.0", "")
        start = len(requests_since(request_log, 0))
        checks.expect("a manifest of the running version is no update",
                      invoke("plugin:updater|check"), {"ok": None})
        checks.expect("the check asks for JSON as the updater",
                      [(r["path"], r["accept"], r["agent"]) for r in requests_since(request_log, start)],
                      [("/quorvi/latest.json", "application/json", "Quorvi-updater/0.6.0")])

        # Versions by the whole grammar and its precedence.
        for version, expected in [
            ("0.7.0-rc.1+build.5", "0.7.0-rc.1+build.5"),
            ("0.6.0+build.9", None),
            ("0.6.0-rc.1", None),
            ("v0.7.0", "error"),
            ("07.0.0", "error"),
            ("0.7.0-01", "error"),
            ("0.7", "error"),
            ("0.7.0+a+b", "error"),
            ("0.7.0 ", "error"),
        ]:
            publish(version, "quorvi-0.7.0", new_signature)
            checked = invoke("plugin:updater|check")
            if expected == "error":
                checks.expect(f"the version {version!r} is refused", checked,
                              {"error": f"The update's version {json.dumps(version)} is not a semantic version"})
            else:
                checks.expect(f"the version {version!r} is read by its precedence",
                              (checked.get("ok") or {}).get("version") if "ok" in checked else checked,
                              expected)

        # Updates that must not be installed; the program stays as it was.
        other_bytes = work / "other-bytes"
        other_bytes.write_bytes(stand_in + b"\0")
        not_a_program = put("notes.txt", b"#!/bin/sh\necho not an executable\n")
        before = sha256(binary)
        for name, package, signature, expected in [
            ("a signature of other bytes", "quorvi-0.7.0",
             sign(other_bytes, fixture / "update.key", work),
             "The signature verification failed"),
            ("a signature of another key", "quorvi-0.7.0",
             sign(new_version, fixture / "other.key", work),
             "The signature was created with a different key than the one provided"),
            ("a missing package", "quorvi-0.7.1",
             sign(new_version, fixture / "update.key", work),
             "Download request failed with status: 404"),
            ("a signed package that is no program", "notes.txt",
             sign(not_a_program, fixture / "update.key", work),
             "invalid updater binary format"),
        ]:
            publish("0.7.0", package, signature)
            checked = invoke("plugin:updater|check")
            record = checked.get("ok") or {}
            checks.expect(f"{name}: the update is offered",
                          (record.get("version"), record.get("currentVersion"), record.get("body")),
                          ("0.7.0", "0.6.0", "What changed in 0.7.0"))
            answer = session.execute_async(INSTALL, record.get("rid", -1))
            checks.expect(f"{name}: the install fails with its text", answer.get("error"), expected)
            checks.expect(f"{name}: the program is unchanged", sha256(binary), before)

        # Servers the updater cannot use.
        publish("0.7.0", "quorvi-0.7.0", sign(new_version, fixture / "update.key", work))
        server.start(str(fixture / "stranger.pem"), str(fixture / "stranger.key"))
        checked = invoke("plugin:updater|check")
        checks.check("a server with a certificate nobody vouches for is refused",
                     re.match(r"Download request failed: .*certificate", checked.get("error", "")),
                     str(checked))
        server.stop()
        checked = invoke("plugin:updater|check")
        checks.check("an unreachable server fails the check with the reason",
                     re.match(r"Download request failed: .*(connect|Connection refused)",
                              checked.get("error", "")), str(checked))

        # The whole update: found, downloaded with progress, verified,
        # installed over the running executable, restarted into.
        server.start(*trusted)
        checked = invoke("plugin:updater|check")
        record = checked.get("ok") or {}
        checks.expect("the update is found", record.get("version"), "0.7.0")
        start = len(requests_since(request_log, 0))
        answer = session.execute_async(INSTALL, record.get("rid", -1))
        checks.expect("the update installs", answer.get("ok", answer.get("error")), None)
        events = answer.get("events", [])
        size = new_version.stat().st_size
        kinds = [e.get("event") for e in events]
        checks.expect("the download starts with the announced size",
                      events[:1], [{"event": "Started", "data": {"contentLength": size}}])
        checks.check("progress comes in chunks between start and finish",
                     kinds[-1:] == ["Finished"] and set(kinds[1:-1]) == {"Progress"}
                     and len(kinds) > 3, f"{len(kinds)} events")
        checks.expect("the progress adds up to the package",
                      sum(e["data"]["chunkLength"] for e in events if e.get("event") == "Progress"),
                      size)
        checks.expect("the package is asked for as bytes",
                      [(r["path"], r["accept"]) for r in requests_since(request_log, start)],
                      [("/quorvi/quorvi-0.7.0", "application/octet-stream")])
        checks.expect("the executable is now the new version", sha256(binary), sha256(new_version))
        checks.check("the new executable can run", os.access(binary, os.X_OK))
        checks.expect("an installed update's package is not kept",
                      invoke("plugin:updater|install", {"rid": record.get("rid", -1)}),
                      {"error": "The update has not been downloaded yet"})
        session.screenshot(artifacts / "installed.png")

        ran_log.unlink(missing_ok=True)
        # A second install in the same run, from Settings, with the restart
        # after it: it replaces the program at its path again, though the
        # running executable's file is gone since the first.
        publish("0.8.0", "quorvi-0.8.0", sign(newer_version, fixture / "update.key", work))
        if ui:
            page.click("Check for updates")
            checks.check("Settings installs the update",
                         page.wait_for("Version 0.8.0 is available.") and page.wait_click("Update now"))
        else:
            checked = invoke("plugin:updater|check")
            answer = session.execute_async(INSTALL, (checked.get("ok") or {}).get("rid", -1))
            checks.expect("the second update installs", answer.get("ok", answer.get("error")), None)
            try:
                invoke("plugin:process|restart")
            except WebDriverError:
                pass  # the program may be gone before the answer reaches the driver
        deadline = time.time() + 20
        while time.time() < deadline and not ran_log.exists():
            time.sleep(0.1)
        checks.expect("the restart starts the new version with the same arguments",
                      ran_log.read_text().strip() if ran_log.exists() else None,
                      "new version ran: --automation")
        checks.expect("the second install replaced the program", sha256(binary),
                      sha256(newer_version))
        checks.expect("nothing is left beside the program",
                      sorted(p.name for p in binary.parent.iterdir()), [binary.name])
    finally:
        session.close()
        server.stop()

    print(f"{checks.passed} passed, {checks.failed} failed")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
