#!/usr/bin/env python3
"""openssl_bench.py  The benchmark rows on the `openssl` command: prime generation, RSA keys and
safe-prime Diffie-Hellman parameters (mean CPU time per command, user and system, less the
command's own start-up, measured on `openssl prime 3`), and `openssl speed -evp` throughput (which
divides by CPU user time). CPU time keeps the figures fair on a machine that runs other work. Prints one JSON object:
{"openssl": "<version>", "rows": {row: {"seconds": s, "note": n}}}; throughput rows give the
seconds per byte so that every ratio reads the same way."""
import json
import os
import resource
import subprocess
import sys
import tempfile

QUICK = "--quick" in sys.argv
OPENSSL = os.environ.get("OPENSSL", "openssl")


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


def put(row, seconds, note=""):
    rows[row] = {"seconds": seconds, "note": note}


startup = min(mean_cpu(["prime", "3"], 10) for _ in range(3))
tmp = tempfile.mkdtemp(prefix="qxbench-openssl.")
key_file = os.path.join(tmp, "key.pem")

for bits in (256, 512, 1024, 2048):
    runs = (40 if bits < 2048 else 20) // (4 if QUICK else 1)
    t = mean_cpu(["prime", "-generate", "-bits", str(bits)], runs) - startup
    put(f"prime/{bits}", t, f"`openssl prime -generate -bits {bits}`, mean of {runs}, start-up subtracted")
for bits in (512, 1024, 2048):
    runs = (40 if bits < 2048 else 20) // (4 if QUICK else 1)
    t = mean_cpu(["genrsa", "-out", key_file, str(bits)], runs) - startup
    put(f"rsakey/{bits}", t, f"`openssl genrsa {bits}`, mean of {runs}, start-up subtracted")
for bits in (512, 768, 1024):
    runs = 5 if QUICK else 20
    t = mean_cpu(["dhparam", "-out", key_file, str(bits)], runs) - startup
    put(f"dhparams/{bits}", t, f"`openssl dhparam {bits}`, mean of {runs}, start-up subtracted")


def speed(algorithm, size):
    """Bytes per second of `openssl speed -evp` at one block size (machine-readable output). RC4
    lives in OpenSSL 3's legacy provider."""
    seconds = 1 if QUICK else 3
    providers = ["-provider", "legacy", "-provider", "default"] if algorithm == "rc4" else []
    out = subprocess.run([OPENSSL, "speed", "-mr", "-seconds", str(seconds), "-bytes", str(size)] + providers +
                         ["-evp", algorithm], check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        if line.startswith("+F:"):
            # +F:<index>:<name>:<bytes per second>
            return float(line.split(":")[3])
    raise RuntimeError("no +F line from openssl speed " + algorithm)


for size in (16384, 1000000):
    for algorithm, row in (("aes-128-cbc", "aes128cbc"), ("aes-128-ecb", "aes128ecb"),
                           ("rc4", "arcfour"), ("sha256", "sha256")):
        try:
            put(f"{row}/{size}", 1.0 / speed(algorithm, size),
                f"`openssl speed -evp {algorithm} -bytes {size}`")
        except (subprocess.CalledProcessError, RuntimeError) as e:
            put(f"{row}/{size}", None, f"openssl speed -evp {algorithm}: not available ({e.__class__.__name__})")

version = subprocess.run([OPENSSL, "version"], capture_output=True, text=True).stdout.strip()
print(json.dumps({"openssl": version, "startup_seconds": startup, "rows": rows}, indent=1))
