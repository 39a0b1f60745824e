"""A small W3C WebDriver client over urllib, enough to drive the program
through WebKitWebDriver."""
import base64
import json
import urllib.error
import urllib.request


class WebDriverError(Exception):
    pass


class Session:
    def __init__(self, url, capabilities, timeout=60):
        self.url = url.rstrip("/")
        self.timeout = timeout
        answer = self._send("POST", "/session", {"capabilities": capabilities})
        self.id = answer["sessionId"]
        self.capabilities = answer.get("capabilities", {})

    def _send(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.url + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=self.timeout) as response:
                answer = json.loads(response.read() or b"{}")
        except urllib.error.HTTPError as error:
            answer = json.loads(error.read() or b"{}")
            value = answer.get("value", {})
            raise WebDriverError(f"{method} {path}: {value.get('error')}: {value.get('message')}")
        return answer.get("value", answer)

    def command(self, method, path, body=None):
        return self._send(method, f"/session/{self.id}{path}", body)

    def title(self):
        return self.command("GET", "/title")

    def current_url(self):
        return self.command("GET", "/url")

    def window_rect(self):
        return self.command("GET", "/window/rect")

    def set_window_rect(self, **rect):
        return self.command("POST", "/window/rect", rect)

    def execute(self, script, *args):
        return self.command("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args):
        return self.command("POST", "/execute/async", {"script": script, "args": list(args)})

    def screenshot(self, path):
        with open(path, "wb") as out:
            out.write(base64.b64decode(self.command("GET", "/screenshot")))

    def close(self):
        try:
            self._send("DELETE", f"/session/{self.id}")
        except (WebDriverError, OSError):
            pass


def program_session(driver, binary, args=("--automation",)):
    """A session in which the driver starts the real program, automation allowed."""
    return Session(driver, {"alwaysMatch": {"webkitgtk:browserOptions": {
        "binary": binary, "args": list(args)}}})
