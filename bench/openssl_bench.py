#!/usr/bin/env python3
"""openssl_bench.py DRIVER [--quick]  The benchmark rows on the `openssl` command: prime generation,
RSA keys and safe-prime Diffie-Hellman parameters (mean CPU time per command, user and system, less
the command's own start-up, measured on `openssl prime 3`), and `openssl speed -evp` throughput
(which divides by CPU user time). The library's side of every row runs in DRIVER (bench/driver.cpp)
alternately with the OpenSSL side, so that a busy spell of the machine falls on both. CPU time keeps
the figures fair on a machine that runs other work. Prints one JSON object:
{"openssl": "<version>", "rows": {row: {"seconds": s, "library_seconds": s, "note": n}}};
throughput rows give the seconds per byte so that every ratio reads the same way."""
import json
import math
import os
import resource
import subprocess
import statistics
import sys
import tempfile

QUICK = "--quick" in sys.argv
OPENSSL = os.environ.get("OPENSSL", "openssl")
# The library's side: bench/driver.cpp, path as the first argument that is not an option.
DRIVER = next(a for a in sys.argv[1:] if not a.startswith("--"))


def run(args):
    subprocess.run([OPENSSL] + args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def children_cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


def mean_cpu(args, runs):
    start = children_cpu()
    for _ in range(runs):
        run(args)
    return (children_cpu() - start) / runs


rows = {}


def put(row, seconds, note="", library=None):
    rows[row] = {"seconds": seconds, "note": note}
    if library is not None:
        rows[row]["library_seconds"] = library


class Driver:
    """The library's side (bench/driver.cpp), one request at a time."""

    def __init__(self, path):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def ask(self, request):
        self.proc.stdin.write(request + "\n")
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline().strip()
        if not answer or answer.startswith("error"):
            raise RuntimeError(f"library driver, {request!r}: {answer or 'no answer'}")
        return float(answer)


def sem_percent(values):
    """Standard error of the mean, in percent of the mean."""
    if len(values) < 2:
        return float("nan")
    return 100 * statistics.stdev(values) / math.sqrt(len(values)) / statistics.mean(values)


def paired(row, args, request, runs, what):
    """Runs the OpenSSL command and the library's call alternately, `runs` times each, so that
    both means come from the same minutes of the machine; one untimed library call first (its
    one-time tables)."""
    driver.ask(request)
    ours, theirs = [], []
    for _ in range(runs):
        theirs.append(cpu_of(args) - startup)
        ours.append(driver.ask(request))
    put(row, statistics.mean(theirs),
        f"`openssl {what}`, mean of {runs} (+-{sem_percent(theirs):.0f}%), start-up subtracted; "
        f"library +-{sem_percent(ours):.0f}%", library=statistics.mean(ours))


def cpu_of(args):
    start = children_cpu()
    run(args)
    return children_cpu() - start


startup = min(mean_cpu(["prime", "3"], 10) for _ in range(3))
tmp = tempfile.mkdtemp(prefix="qxbench-openssl.")
key_file = os.path.join(tmp, "key.pem")
driver = Driver(DRIVER)

# The times are heavy-tailed (a search ends at a random candidate): small sizes get many runs.
PRIME_RUNS = {256: 200, 512: 100, 1024: 60, 2048: 20}
RSA_RUNS = {512: 100, 1024: 60, 2048: 20}
DH_RUNS = {512: 40, 768: 30, 1024: 60}


def runs_of(table, bits):
    return max(3, table[bits] // (4 if QUICK else 1))


for bits in PRIME_RUNS:
    paired(f"prime/{bits}", ["prime", "-generate", "-bits", str(bits)], f"prime {bits}", runs_of(PRIME_RUNS, bits),
           f"prime -generate -bits {bits}")
for bits in RSA_RUNS:
    paired(f"rsakey/{bits}", ["genrsa", "-out", key_file, str(bits)], f"rsakey {bits}", runs_of(RSA_RUNS, bits),
           f"genrsa {bits}")
for bits in DH_RUNS:
    paired(f"dhparams/{bits}", ["dhparam", "-out", key_file, str(bits)], f"dhparams {bits}", runs_of(DH_RUNS, bits),
           f"dhparam {bits}")


def speed(algorithm, size, seconds):
    """Bytes per second of `openssl speed -evp` at one block size (machine-readable output). RC4
    lives in OpenSSL 3's legacy provider."""
    providers = ["-provider", "legacy", "-provider", "default"] if algorithm == "rc4" else []
    out = subprocess.run([OPENSSL, "speed", "-mr", "-seconds", str(seconds), "-bytes", str(size)] + providers +
                         ["-evp", algorithm], check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        if line.startswith("+F:"):
            # +F:<index>:<name>:<bytes per second>
            return float(line.split(":")[3])
    raise RuntimeError("no +F line from openssl speed " + algorithm)


# Throughput: rounds of `openssl speed` and of the library's calls alternate, for the same reason.
ROUNDS = 2 if QUICK else 6
for size in (16384, 1000000):
    for algorithm, row in (("aes-128-cbc", "aes128cbc"), ("aes-128-ecb", "aes128ecb"),
                           ("rc4", "arcfour"), ("sha256", "sha256")):
        try:
            theirs, ours = [], []
            for _ in range(ROUNDS):
                theirs.append(1.0 / speed(algorithm, size, 1))
                ours.append(driver.ask(f"{row} {size} 1"))
            put(f"{row}/{size}", statistics.mean(theirs),
                f"`openssl speed -evp {algorithm} -bytes {size}`, {ROUNDS} rounds of 1 s alternating with the library's",
                library=statistics.mean(ours))
        except (subprocess.CalledProcessError, RuntimeError) as e:
            put(f"{row}/{size}", None, f"openssl speed -evp {algorithm}: not available ({e.__class__.__name__})")

version = subprocess.run([OPENSSL, "version"], capture_output=True, text=True).stdout.strip()
print(json.dumps({"openssl": version, "startup_seconds": startup, "rows": rows}, indent=1))
