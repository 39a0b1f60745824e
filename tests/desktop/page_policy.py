#!/usr/bin/env python3
"""Desktop test of what the page may load, in the real window (under Xvfb),
driven through WebKitWebDriver: a business profile whose signature is the
address of a local server (as a restored backup can carry one), seeded with
quorvi-invoke before the start; Settings shows no signature and the server
sees no request. Then the page's own policy: an image, a style sheet, a
font, a frame, a fetch and a script aimed at that server are each refused
by the page, and the page's own work (the PDF layout in its worker, the
previews drawn by the page, every screen) meets no refusal. Run by
scripts/test.d/40-desktop.sh with a driver of its own whose data folder is
the seeded one."""
import http.server
import json
import threading
import time
import urllib.request

from dashboard_start import invoke
import preview
from receipts_road import Road, button, road_options
from settings_road import section
from webdriver import program_session


class CountingServer:
    """A server on 127.0.0.1 that answers every request and notes its path."""

    def __init__(self):
        self.paths = []
        paths = self.paths

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                paths.append(self.path)
                self.send_response(200)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.end_headers()

            def log_message(self, *_):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.base = f"http://127.0.0.1:{self.httpd.server_address[1]}"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def stop(self):
        self.httpd.shutdown()


# The refusals of the page's policy since the last call (none the first
# time), each as its directive and the address refused.
REFUSED = """
if (!window.__refused) {
  window.__refused = [];
  document.addEventListener('securitypolicyviolation',
    (e) => window.__refused.push(`${e.effectiveDirective} ${e.blockedURI}`));
}
return window.__refused.splice(0);"""

# One load of each kind aimed at `base`; answers the refusals noted meanwhile.
PROBES = """
const [base, done] = arguments;
const refused = [];
const note = (e) => refused.push(e.effectiveDirective);
document.addEventListener('securitypolicyviolation', note);
const image = new Image();
image.src = `${base}/image.png`;
const sheet = Object.assign(document.createElement('link'), { rel: 'stylesheet', href: `${base}/sheet.css` });
const frame = Object.assign(document.createElement('iframe'), { src: `${base}/frame.html` });
const script = Object.assign(document.createElement('script'), { src: `${base}/script.js` });
document.head.append(sheet, script);
document.body.append(image, frame);
new FontFace('Probe', `url(${base}/font.woff2)`).load().catch(() => undefined);
fetch(`${base}/fetch`).catch(() => undefined);
setTimeout(() => {
  document.removeEventListener('securitypolicyviolation', note);
  [image, sheet, frame, script].forEach((e) => e.remove());
  done(refused);
}, 2000);"""

KINDS = ["connect", "font", "frame", "img", "script", "style"]


def main():
    options, artifacts = road_options("--invoke")
    server = CountingServer()
    signature = f"{server.base}/signature.png"
    invoke(options.invoke, options.data_home, "set_setting", {
        "key": "business_profile",
        "value": json.dumps({"name": "Rao & Associates", "signature": signature, "signatureHeight": 36})})
    receipt = invoke(options.invoke, options.data_home, "create_receipt", {"input": {
        "client_name": "Asha Rao", "service_description": "ITR filing", "amount": 1500,
        "payment_mode": "UPI", "date": time.strftime("%Y-%m-%d"), "paid": True}})

    # The server answers what reaches it: a request from here is counted.
    urllib.request.urlopen(f"{server.base}/control", timeout=5).close()

    session = program_session(options.driver, options.binary)
    road = Road(session, artifacts)
    try:
        road.wait("the dashboard greets the stored profile's name",
                  lambda: road.text("//main//h1").split(",")[-1].strip(" 👋"), "Rao")
        road.expect("refusals are noted from here on", session.execute(REFUSED), [])

        road.click("//nav//button[normalize-space()='Settings']")
        section(road, "Business")
        road.wait("the Business section shows the stored profile",
                  lambda: session.execute(
                      "return document.querySelector('input[value=\"Rao & Associates\"]') !== null;"), True)
        time.sleep(2)  # what the section would load has had its time
        road.expect("no signature preview for an address", road.count("//img[@alt='Signature preview']"), 0)
        road.expect("the signature box reads as empty", road.count("//*[normalize-space()='none uploaded']"), 1)
        road.expect("the section offers an upload, not a replacement",
                    [road.count(button("Upload signature")), road.count(button("Replace"))], [1, 0])
        road.expect("the section loads nothing the policy refuses", session.execute(REFUSED), [])
        road.shot("policy-settings-business")

        refused = session.execute_async(PROBES, server.base)
        road.expect("the page refuses an image, a sheet, a font, a frame, a fetch and a script from elsewhere",
                    sorted({r.split("-src")[0] for r in refused or []}), KINDS)
        road.expect("the server saw only the test's own request", server.paths, ["/control"])

        # The page's own loads meet no refusal: a receipt's preview (laid out
        # in the worker, drawn by pdf.js and its own worker), the templates'
        # preview, every screen.
        session.execute(REFUSED)
        road.click("//nav//button[normalize-space()='Receipts']")
        road.click(f"//*[@data-receipt='{receipt['receipt_number']}']")
        road.wait("the receipt's preview is drawn by the page", lambda: preview.drawn(
            preview.state(session, "Receipt preview")), True, timeout=60)
        road.shot("policy-receipt-preview")
        road.click("//nav//button[normalize-space()='Templates']")
        road.wait("the template's preview is drawn by the page", lambda: preview.drawn(
            preview.state(session, "Template preview")), True, timeout=60)
        for screen in ("Analytics", "Directory", "Dashboard"):
            road.click(f"//nav//button[normalize-space()='{screen}']")
            time.sleep(1)
        road.expect("the page's own loads are never refused", session.execute(REFUSED), [])
        road.expect("the server still saw only the test's own request", server.paths, ["/control"])
    finally:
        session.close()
        server.stop()

    print(f"{road.passed} passed, {road.failed} failed")
    return 1 if road.failed else 0


if __name__ == "__main__":
    raise SystemExit(main())
