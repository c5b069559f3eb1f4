#!/usr/bin/env python3
"""python_bench.py  The benchmark rows on Python's own integers: arithmetic, decimal text both ways and
random primes. Prints one JSON object: {"python": "<version>", "rows": {row: {"seconds": s, "note": n}}}.

CPython 3.11 converts between int and decimal text in quadratic time: ten million digits would take
most of an hour, so the large sizes are measured at a smaller size and scaled by the square of the
size ratio (the note says so). All times are CPU time of the process."""
import json
import math
import random
import sys
import time
import timeit

QUICK = "--quick" in sys.argv
rng = random.Random(20261220)
if hasattr(sys, "set_int_max_str_digits"):
    sys.set_int_max_str_digits(0)


def number(bits, odd=False):
    x = rng.getrandbits(bits) | (1 << (bits - 1))
    return x | 1 if odd else x


def per_call(stmt, ns, min_seconds):
    """Mean seconds per call of stmt, repeated until at least min_seconds have passed."""
    timer = timeit.Timer(stmt, timer=time.process_time, globals=ns)
    n, spent = timer.autorange()
    reps = max(1, int(n * min_seconds / max(spent, 1e-9)))
    return timer.timeit(reps) / reps


rows = {}


def put(row, seconds, note=""):
    rows[row] = {"seconds": seconds, "note": note}


min_t = 0.2 if QUICK else 0.5
for bits in (1024, 2048, 4096):
    ns = {"a": number(bits), "b": number(bits), "m": number(bits, odd=True),
          "a2": number(2 * bits)}
    put(f"add/{bits}", per_call("a + b", ns, min_t))
    put(f"mul/{bits}", per_call("a * b", ns, min_t))
    put(f"divide/{bits}", per_call("divmod(a2, b)", ns, min_t))
    put(f"powmod/{bits}", per_call("pow(a, b, m)", ns, min_t))


def decimal_rows():
    measured = 100_000 if QUICK else 1_000_000
    digits = "".join(rng.choice("0123456789") for _ in range(measured))
    digits = "7" + digits[1:]
    start = time.process_time()
    x = int(digits)
    t_from = time.process_time() - start
    start = time.process_time()
    text = str(x)
    t_to = time.process_time() - start
    assert text == digits
    for size in (1_000_000, 10_000_000):
        scale = (size / measured) ** 2
        note = "" if size == measured else f"measured at {measured:,} digits, scaled by the square of the size"
        put(f"todecimal/{size}", t_to * scale, note)
        put(f"fromdecimal/{size}", t_from * scale, note)


decimal_rows()

SMALL_PRODUCT = math.prod(p for p in range(3, 1000, 2) if all(p % q for q in range(3, int(p ** 0.5) + 1, 2)))


def probable_prime(n):
    """Miller-Rabin to base 2 and one random base: the same count of strong tests as GMP's BPSW
    plus one round is close to."""
    d, s = n - 1, 0
    while d % 2 == 0:
        d //= 2
        s += 1
    for a in (2, rng.randrange(3, n - 2)):
        x = pow(a, d, n)
        if x in (1, n - 1):
            continue
        for _ in range(s - 1):
            x = x * x % n
            if x == n - 1:
                break
        else:
            return False
    return True


def random_prime(bits):
    while True:
        n = number(bits, odd=True)
        while n.bit_length() == bits:
            if math.gcd(n, SMALL_PRODUCT) == 1 and probable_prime(n):
                return n
            n += 2


for bits in (256, 512, 1024, 2048):
    runs = {256: 40, 512: 20, 1024: 10, 2048: 4}[bits]
    if QUICK:
        runs = max(1, runs // 4)
    start = time.process_time()
    for _ in range(runs):
        random_prime(bits)
    put(f"prime/{bits}", (time.process_time() - start) / runs, f"mean of {runs} runs")

print(json.dumps({"python": sys.version.split()[0], "rows": rows}, indent=1))
