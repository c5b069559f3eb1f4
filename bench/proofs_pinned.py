#!/usr/bin/env python3
"""proofs_pinned.py  The elliptic-curve proof of quorix-prove against PARI/GP's primecert, each run
pinned to its own cores, several runs side by side on disjoint cores; one line per run.

    bench/proofs_pinned.py (ours PROVE | pari) THREADS BITS,... CORES;CORES;... [--seconds S]

The numbers are those of bench/primes_bench.py --proofs: RFC 3526's and RFC 7919's primes of each
size, three random primes (PARI's nextprime of a seeded random number, seed 32) and, at 3072 bits,
nextprime(2^3071 + 2^3000 + 3^1000). `ours` runs PROVE (a built quorix-prove) with --threads
THREADS and --seconds S (default 1800, so that one thread has the time it needs; the library's
QX_ISPRIME_SLOW stops at 55 s); its time includes the certificate's check. `pari` runs gp's
primecert with nbthreads THREADS, timed by gp itself; its certificate is checked by
primecertisvalid, not counted. Each
CORES (a taskset list such as 0-3, of cores that the machine has) takes the next number when its
run ends. Needs gp (Debian's pari-gp, which scripts/install-deps.sh installs) and taskset
(util-linux). Prints "bits | name | threads | seconds | answer | load".
"""
import os
import queue
import subprocess
import sys
import threading
import time

import primes_bench


def numbers(sizes):
    out = []
    for bits in sizes:
        out += [(bits, name, n) for name, n in primes_bench.proof_numbers(bits, 3, 32)]
        if bits == 3072:
            text = subprocess.run(["gp", "-q"], input="print(nextprime(2^3071+2^3000+3^1000))\n",
                                  capture_output=True, text=True, check=True).stdout
            out.append((bits, "2^3071 + 2^3000 + 3^1000 + 1214", int(text)))
    return out


def ours(prove, threads, seconds):
    def run(cores, n):
        start = time.perf_counter()
        r = subprocess.run(["taskset", "-c", cores, prove, "--seconds", str(seconds), "--threads", str(threads), str(n)],
                           capture_output=True, text=True)
        return time.perf_counter() - start, "prime" if r.returncode == 0 else "exit %d" % r.returncode
    return run


def pari(threads):
    def run(cores, n):
        try:
            return primes_bench.pari_primecert(n, threads, cores), "prime"
        except (AssertionError, subprocess.CalledProcessError):
            return float("nan"), "failed"
    return run


def main():
    args = sys.argv[1:]
    if len(args) < 4:
        sys.exit(__doc__)
    seconds = int(args[args.index("--seconds") + 1]) if "--seconds" in args else 1800
    if args[0] == "ours":
        run, rest = ours(args[1], int(args[2]), seconds), args[2:]
    else:
        run, rest = pari(int(args[1])), args[1:]
    threads, sizes, core_sets = int(rest[0]), [int(b) for b in rest[1].split(",")], rest[2].split(";")
    jobs = queue.Queue()
    for job in numbers(sizes):
        jobs.put(job)
    lock = threading.Lock()

    def work(cores):
        while True:
            try:
                bits, name, n = jobs.get_nowait()
            except queue.Empty:
                return
            seconds_taken, answer = run(cores, n)
            with lock:
                print("%d | %s | %d | %.2f | %s | %.1f" % (bits, name, threads, seconds_taken, answer, os.getloadavg()[0]),
                      flush=True)

    workers = [threading.Thread(target=work, args=(c,)) for c in core_sets]
    for w in workers:
        w.start()
    for w in workers:
        w.join()


if __name__ == "__main__":
    main()
