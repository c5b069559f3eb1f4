#!/usr/bin/env python3
"""Checks per minute of the headless battery with --jobs N against one job, never run as a test.

usage: battery_jobs.py QUORIX_BATTERY [MINUTES] [ROUNDS] [N ...]

Runs `QUORIX_BATTERY --battery MINUTES --jobs N --quiet` for every N (default 1, 2, 4, 8 and the
cores the process may use) ROUNDS times (default 2), the values of N in a fresh random order each
round so that a slow spell of the machine does not land on one N only, and prints a Markdown table:
the checks of the cycles (tests done less the five one-time tests) per minute of the run's wall time,
their ratio to one job's, that ratio over N, and the load average before and after each round.
"""
import os
import random
import re
import subprocess
import sys
import time


def run(program, minutes, jobs):
    start = time.monotonic()
    p = subprocess.run([program, "--battery", str(minutes), "--jobs", str(jobs), "--quiet", "--no-pauses"],
                       capture_output=True, text=True, env={k: v for k, v in os.environ.items() if k != "DISPLAY"})
    seconds = time.monotonic() - start
    if p.returncode != 0:
        raise SystemExit("%s --jobs %d exited %d:\n%s%s" % (program, jobs, p.returncode, p.stdout, p.stderr))
    done = int(re.search(r"^ (\d+) tests done", p.stdout, re.M).group(1))
    return (done - 5) * 60.0 / seconds


def main():
    program = sys.argv[1]
    minutes = float(sys.argv[2]) if len(sys.argv) > 2 else 0.25
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 2
    cores = len(os.sched_getaffinity(0))
    counts = [int(n) for n in sys.argv[4:]] or sorted({1, 2, 4, 8, cores} & set(range(1, cores + 1)))
    rates = {n: [] for n in counts}
    loads = []
    for _ in range(rounds):
        order = counts[:]
        random.shuffle(order)
        before = os.getloadavg()[0]
        for n in order:
            rates[n].append(run(program, minutes, n))
        loads.append((before, os.getloadavg()[0]))
    one = max(rates[1]) if 1 in rates else None
    print("| jobs | checks per minute (best of %d) | vs 1 job | vs 1 job / N |" % rounds)
    print("|---:|---:|---:|---:|")
    for n in counts:
        best = max(rates[n])
        ratio = best / one if one else float("nan")
        print("| %d | %.0f | %.2f | %.2f |" % (n, best, ratio, ratio / n))
    print()
    print("%d cores usable; %.2f minutes a run; load average (1 min) before/after each round: %s" % (
        cores, minutes, ", ".join("%.1f/%.1f" % l for l in loads)))


if __name__ == "__main__":
    main()
