#!/usr/bin/env python3
"""The scale walk's own judge, on a stand-in driver whose calls answer after
the pauses a test gives them: a step over its budget is measured again (after
its way back), passes when one try keeps within the budget and fails only
when every try is over it. Run by scripts/test.d/42-scale-walk.sh before the
walk."""
import contextlib
import io
import os
import pathlib
import re
import sys
import tempfile
import unittest
from unittest import mock

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import scale_walk  # noqa: E402
import webdriver  # noqa: E402

STALL = 0.4  # seconds, over the 250 ms budget of a step that asks for no list
QUICK = 0.002


class StandInDriver:
    """Answers every call after `QUICK`, and the next one after `pause` once
    it is set, as a window busy for that long would."""

    def __init__(self):
        self.pause = None
        self.calls = 0

    def send(self, _session, _method, _path, _body=None):
        self.calls += 1
        pause, self.pause = (self.pause or QUICK), None
        scale_walk.time.sleep(pause)
        return "Quorvi"


def walk_on(artifacts):
    """A walk whose program, page and driver are this process; its calls go
    to the stand-in driver."""
    session = scale_walk.TimedSession.__new__(scale_walk.TimedSession)
    session.watch = scale_walk.Stopwatch()
    session.reset()
    session.url, session.id, session.timeout = "http://127.0.0.1:9", "walk-test", 20
    walk = scale_walk.Walk.__new__(scale_walk.Walk)
    scale_walk.Checks.__init__(walk)
    walk.session, walk.pid, walk.driver_pid = session, os.getpid(), os.getpid()
    walk.threads = scale_walk.MainThreads(os.getpid())
    walk.lists, walk.artifacts = {}, pathlib.Path(artifacts)
    return walk


class RetryTest(unittest.TestCase):
    def run_step(self, stalls):
        """One step whose act waits on the driver for each try's pause in
        turn (None: no stall). Gives the walk, the ways back taken and what
        it printed."""
        driver = StandInDriver()
        tries = list(stalls)
        backs = []
        printed = io.StringIO()
        with tempfile.TemporaryDirectory() as artifacts, \
                mock.patch.object(webdriver.Session, "_send", driver.send), \
                contextlib.redirect_stdout(printed):
            walk = walk_on(artifacts)

            def act():
                driver.pause = tries.pop(0)
                walk.session.title()

            walk.step("a step", act, settle=0.1, back=lambda: backs.append(len(backs)))
        self.assertEqual(tries, [], "every try given was made")
        return walk, len(backs), printed.getvalue()

    def test_a_step_is_measured_again_only_while_over_its_budget(self):
        for what, stalls, passed, backs in [
            ("within its budget at once", [None], True, 0),
            ("a stall once, then within", [STALL, None], True, 1),
            ("a stall twice, then within", [STALL, STALL, None], True, 2),
            ("a stall on every try", [STALL, STALL, STALL], False, 2),
        ]:
            with self.subTest(what):
                walk, taken, printed = self.run_step(stalls)
                self.assertEqual((walk.passed, walk.failed), (1, 0) if passed else (0, 1), printed)
                self.assertEqual(taken, backs, "a way back before each try again")
                self.assertEqual(printed.count("measured again"), backs, printed)
                verdict = printed.strip().splitlines()[-1]
                self.assertTrue(verdict.startswith("ok   a step (longest wait " if passed else "FAIL a step: "),
                                verdict)

    def test_a_step_that_stalls_every_time_reports_each_try(self):
        _, _, printed = self.run_step([STALL, STALL, STALL])
        verdict = printed.strip().splitlines()[-1]
        self.assertIn("budget 250 ms) in each of 3 tries (", verdict)
        tries = verdict.split("in each of 3 tries (", 1)[1].split("); meanwhile", 1)[0]
        waits = [int(wait) for wait in re.findall(r"(?:^|, )(\d+) ms", tries)]
        self.assertEqual(len(waits), 3, verdict)
        for wait in waits:
            self.assertGreater(wait, 250, verdict)

    def test_a_step_whose_way_back_fails_keeps_its_tries(self):
        driver = StandInDriver()
        printed = io.StringIO()

        def stuck():
            raise scale_walk.NotDrawn("not drawn")

        with tempfile.TemporaryDirectory() as artifacts, \
                mock.patch.object(webdriver.Session, "_send", driver.send), \
                contextlib.redirect_stdout(printed):
            walk = walk_on(artifacts)

            def act():
                driver.pause = STALL
                walk.session.title()

            walk.step("a step", act, settle=0.1, back=stuck)
        self.assertEqual((walk.passed, walk.failed), (0, 1), printed.getvalue())
        self.assertIn("a step: cannot be measured again: not drawn", printed.getvalue())


if __name__ == "__main__":
    unittest.main(verbosity=2)
