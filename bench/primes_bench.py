#!/usr/bin/env python3
"""primes_bench.py  The primality proof against PARI/GP's primecert, and the safe-prime search
against `openssl dhparam`, at 1, 4 and all threads; wall-clock seconds, one markdown table.

    bench/primes_bench.py LIBRARY [--quick] [--openssl-runs N]
    bench/primes_bench.py LIBRARY --proofs BITS,... [--threads T,...] [--random K] [--runs R]
        [--seed S] [--pari-threads T,...] [--number N]...

LIBRARY is a built libquorix.so. The numbers proven are the published Diffie-Hellman primes of
tests/vectors/safe_primes.txt, the same for both sides. PARI/GP (Debian pari-gp) is installed by
this script when gp is missing. Both sides get the same thread count (QX_THREADS; PARI's
nbthreads). Medians of the runs.

--proofs: the proof alone at the given sizes, over RFC 3526's and RFC 7919's primes of each
size and K random primes (PARI's nextprime of a seeded random number of that size, seed S),
plus any --number given; one row per number and thread count, with the median per size and
thread count of both sides and of their ratio. PARI is run at the --pari-threads counts only
(default all of --threads). Each row carries the 1-minute load average when it was measured.
"""
import ctypes
import os
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def safe_primes():
    out = {}
    with open(os.path.join(ROOT, "tests", "vectors", "safe_primes.txt")) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            name, value = line.split()
            out[name] = int(value)
    return out


class Library:
    def __init__(self, path):
        self.lib = ctypes.CDLL(path)

    @staticmethod
    def ref(v):
        return ctypes.byref(ctypes.c_int32(v))

    def put(self, n, reg):
        data = n.to_bytes((n.bit_length() + 7) // 8, "little")
        buffer = ctypes.create_string_buffer(data, len(data))

        class QxString(ctypes.Structure):  # QX_STRING: the bytes, then their count
            _fields_ = [("bytes", ctypes.c_void_p), ("length", ctypes.c_int32)]
        s = QxString(ctypes.cast(buffer, ctypes.c_void_p), len(data))
        assert self.lib.QX_PUTREG(ctypes.byref(s), self.ref(reg)) == 0

    def prove(self, n, threads):
        os.environ["QX_THREADS"] = str(threads)
        self.put(n, 1)
        start = time.perf_counter()
        answer = self.lib.QX_ISPRIME_SLOW(self.ref(1))
        seconds = time.perf_counter() - start
        error = self.lib.QX_GETGLOBALERROR()
        return seconds, answer, error

    def safe_prime(self, bits, threads):
        os.environ["QX_THREADS"] = str(threads)
        start = time.perf_counter()
        assert self.lib.QX_DH_GENPARAMS(self.ref(bits), self.ref(1), self.ref(2)) == 0
        return time.perf_counter() - start


def pari_primecert(n, threads, cores=None):
    """primecert's seconds (timed by gp, its certificate's check not counted); on the taskset cores given."""
    script = "default(nbthreads,%d);N=%d;t=getwalltime();c=primecert(N);print(getwalltime()-t);print(primecertisvalid(c));\n" % (threads, n)
    pinned = ["taskset", "-c", cores] if cores else []
    out = subprocess.run(pinned + ["gp", "-q", "-s", "512M", "--default", "parisizemax=4G"], input=script,
                         capture_output=True, text=True, check=True).stdout.split()
    assert out[1] == "1", out
    return int(out[0]) / 1000.0


def random_prime(bits, seed, k):
    script = "setrand(%d);print(nextprime(2^%d+random(2^%d)))\n" % (seed * 1000 + k, bits - 1, bits - 1)
    return int(subprocess.run(["gp", "-q"], input=script, capture_output=True, text=True, check=True).stdout)


def proof_numbers(bits, count, seed):
    """RFC 3526's and RFC 7919's primes of `bits` bits and `count` random ones, as (name, number)."""
    numbers = [(name, n) for name, n in safe_primes().items() if n.bit_length() == bits]
    return numbers + [("random %d" % k, random_prime(bits, seed, k)) for k in range(count)]


def option(args, name, default):
    return args[args.index(name) + 1] if name in args else default


def proofs(lib, args):
    sizes = [int(b) for b in option(args, "--proofs", "").split(",")]
    thread_counts = [int(t) for t in option(args, "--threads", "1,4,%d" % (os.cpu_count() or 1)).split(",")]
    pari_threads = [int(t) for t in option(args, "--pari-threads", ",".join(map(str, thread_counts))).split(",")]
    runs = int(option(args, "--runs", "1"))
    count = int(option(args, "--random", "3"))
    seed = int(option(args, "--seed", "32"))
    extra = [int(args[i + 1], 0) for i, a in enumerate(args) if a == "--number"]
    print("| number | bits | threads | libquorix | primecert | ratio | load |")
    print("|---|---|---|---|---|---|---|")
    summary = []
    for bits in sizes:
        numbers = proof_numbers(bits, count, seed)
        numbers += [(hex(n)[:12] + "...", n) for n in extra if n.bit_length() == bits]
        for threads in thread_counts:
            ours_all, theirs_all = [], []
            for name, n in numbers:
                load = os.getloadavg()[0]
                times, answer, error = [], None, None
                for _ in range(runs):
                    seconds, answer, error = lib.prove(n, threads)
                    times.append(seconds)
                    if answer != 1:
                        break
                ours = statistics.median(times)
                ours_text = "%.1f s" % ours if answer == 1 else "refused (error %d) after %.1f s" % (error, ours)
                theirs_text, ratio = "-", "-"
                if threads in pari_threads:
                    theirs = pari_primecert(n, threads)
                    theirs_all.append(theirs)
                    theirs_text = "%.1f s" % theirs
                    if answer == 1:
                        ratio = "%.2fx" % (theirs / ours)
                if answer == 1:
                    ours_all.append(ours)
                else:
                    ours_all.append(float("inf"))
                print("| %s | %d | %d | %s | %s | %s | %.1f |" % (name, bits, threads, ours_text, theirs_text, ratio, load), flush=True)
            med_ours = statistics.median(ours_all)
            line = "| median | %d | %d | %s | " % (bits, threads, "%.1f s" % med_ours if med_ours != float("inf") else "refused")
            if theirs_all and med_ours == float("inf"):
                line += "%.1f s | - | |" % statistics.median(theirs_all)
            elif theirs_all:
                med_theirs = statistics.median(theirs_all)
                line += "%.1f s | %.2fx | |" % (med_theirs, med_theirs / med_ours)
            else:
                line += "- | - | |"
            summary.append(line)
    for line in summary:
        print(line)


def main():
    args = sys.argv[1:]
    if not args:
        sys.exit(__doc__)
    if "--proofs" in args:
        if shutil.which("gp") is None:
            subprocess.run(["sudo", "apt-get", "install", "-y", "-qq", "--no-install-recommends", "pari-gp"], check=True)
        proofs(Library(args[0]), args)
        return
    quick = "--quick" in args
    openssl_runs = 3
    if "--openssl-runs" in args:
        openssl_runs = int(args[args.index("--openssl-runs") + 1])
    lib = Library(args[0])
    if shutil.which("gp") is None:
        subprocess.run(["sudo", "apt-get", "install", "-y", "-qq", "--no-install-recommends", "pari-gp"], check=True)
    cores = os.cpu_count() or 1
    primes = safe_primes()
    rows = []
    runs = 1 if quick else 3
    cases = [("modp1536", [1, 4, cores]), ("ffdhe2048", [cores]), ("modp3072", [cores]), ("modp4096", [cores])]
    for name, thread_counts in cases:
        n = primes[name]
        for threads in thread_counts:
            ours = []
            answer = error = None
            for _ in range(runs):
                seconds, answer, error = lib.prove(n, threads)
                ours.append(seconds)
                if answer != 1:
                    break
            ours_text = "%.1f s" % statistics.median(ours) if answer == 1 else "refused (error %d) after %.1f s" % (error, ours[-1])
            if answer == 1:
                theirs = statistics.median([pari_primecert(n, threads) for _ in range(1 if quick or n.bit_length() > 3000 else runs)])
                other, ratio = "primecert %.1f s" % theirs, "%.2fx" % (theirs / statistics.median(ours))
            else:  # refused: PARI's minutes there are not measured
                other, ratio = "not run", "-"
            rows.append("| proof %s (%d bits) | %d | %s | %s | %s |" % (name, n.bit_length(), threads, ours_text, other, ratio))
            print(rows[-1], file=sys.stderr, flush=True)
    for threads in [1, 4, cores]:
        times = [lib.safe_prime(3072, threads) for _ in range(1 if quick else 3 if threads == 1 else 5)]
        rows.append("| safe prime 3072 bits | %d | %.1f s (median of %d: %s) | | |" % (
            threads, statistics.median(times), len(times), ", ".join("%.1f" % t for t in times)))
        print(rows[-1], file=sys.stderr, flush=True)
    openssl = []
    for _ in range(openssl_runs):
        start = time.perf_counter()
        subprocess.run(["openssl", "dhparam", "-out", os.devnull, "3072"], capture_output=True, check=True)
        openssl.append(time.perf_counter() - start)
    if openssl:
        rows.append("| openssl dhparam 3072 | 1 | | %.1f s (median of %d: %s) | |" % (
            statistics.median(openssl), len(openssl), ", ".join("%.1f" % t for t in openssl)))
    print("| row | threads | libquorix | other | other / libquorix |")
    print("|---|---|---|---|---|")
    for r in rows:
        print(r)


if __name__ == "__main__":
    main()
