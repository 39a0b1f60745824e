"""The tally the desktop tests print: one line per check, then the closing
'N passed, N failed' line that the test stage and CI read."""


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def expect(self, name, actual, expected):
        if actual == expected:
            self.passed += 1
            print(f"ok   {name}")
        else:
            self.failed += 1
            print(f"FAIL {name}: expected {expected!r}, got {actual!r}")

    def check(self, name, condition, detail=""):
        self.expect(name + (f" ({detail})" if detail else ""), bool(condition), True)
