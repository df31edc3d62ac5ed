"""Checks of a test script: each says ok or FAIL on its line; the script
ends failed when any did."""
import sys

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


def finish():
    if failures:
        print("%d failed" % len(failures))
        sys.exit(1)
