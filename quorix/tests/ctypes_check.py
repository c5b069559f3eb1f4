#!/usr/bin/env python3
"""ctypes_check.py  Loads libquorix by path from another language and compares its arithmetic,
predicates and text forms with Python's own integers on seeded random operands. The functions'
types come from the declarations in foundation/quorix.h, each of which the library must have.

Usage: ctypes_check.py PATH_TO_LIBQUORIX [SEED]; exit status 0 when every result matches.
"""
import base64
import ctypes
import math
import os
import random
import re
import sys


class QxString(ctypes.Structure):
    _fields_ = [("bytes", ctypes.POINTER(ctypes.c_ubyte)), ("length", ctypes.c_int32)]


# The types of quorix.h's declarations as ctypes spells them.
C_TYPES = {
    "int32_t": ctypes.c_int32,
    "QX_STRING": QxString,
    "void": None,
    "int32_t *": ctypes.POINTER(ctypes.c_int32),
    "const QX_STRING *": ctypes.POINTER(QxString),
    "QX_STRING *": ctypes.POINTER(QxString),
}


def declared_functions(header):
    """name -> (result type, parameter types) of every QX_API declaration of quorix.h."""
    text = open(header, encoding="utf-8").read()
    functions = {}
    for result, name, params in re.findall(r"QX_API\s+(\w+)\s+(?:\w+\s+)*?(QX_[A-Z0-9_]+)\s*\(([^)]*)\)", text):
        # "int32_t *a" -> "int32_t *": the parameter's name dropped, blanks made single.
        types = [" ".join(re.sub(r"\w+\s*$", "", p).split()) for p in params.split(",")]
        functions[name] = (result, [] if params.strip() in ("", "void") else types)
    return functions


lib = ctypes.CDLL(sys.argv[1])
# Every function the header declares is found in the library and called with the header's types.
header = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "foundation", "quorix.h")
DECLARED = declared_functions(header)
assert len(DECLARED) >= 60, f"the parse of {header} found {len(DECLARED)} declarations"
for name, (result, params) in DECLARED.items():
    assert hasattr(lib, name), f"{name} is declared in quorix.h but not found in the library"
    function = getattr(lib, name)
    function.restype = C_TYPES[result]
    function.argtypes = [C_TYPES[p] for p in params]


def call(name, *ints):
    _, params = DECLARED[name]
    assert params == ["int32_t *"] * len(ints), f"{name} takes {params}, called with {len(ints)} numbers"
    return getattr(lib, name)(*[ctypes.byref(ctypes.c_int32(i)) for i in ints])


def put(data, r):
    buf = (ctypes.c_ubyte * max(1, len(data))).from_buffer_copy(data or b"\0")
    s = QxString(buf, len(data))
    assert lib.QX_PUTREG(ctypes.byref(s), ctypes.byref(ctypes.c_int32(r))) == 0


def get(r):
    s = lib.QX_GETREG(ctypes.byref(ctypes.c_int32(r)))
    data = bytes(s.bytes[: s.length]) if s.length else b""
    lib.QX_FREESTRING(ctypes.byref(s))
    return data


def put_int(n, r):
    put(n.to_bytes((n.bit_length() + 7) // 8, "little"), r)


def get_int(r):
    data = get(r)
    assert data == data.rstrip(b"\0"), "result not in minimal form"
    return int.from_bytes(data, "little")


seed = int(sys.argv[2]) if len(sys.argv) > 2 else random.SystemRandom().randrange(2**32)
print(f"ctypes_check: seed {seed}")
rng = random.Random(seed)
failures = 0


def check(what, got, want):
    global failures
    if got != want:
        failures += 1
        print(f"MISMATCH {what}: got {got!r}, want {want!r}")


check("version", lib.QX_VERSION(), 103)
for _ in range(200):
    a = rng.getrandbits(rng.choice([0, 8, 64, 65, 300, 1500]))
    b = rng.getrandbits(rng.choice([0, 8, 64, 65, 300, 1500]))
    m = rng.getrandbits(rng.choice([8, 64, 200])) | 1
    put_int(a, 1)
    put_int(b, 2)
    put_int(m, 3)
    for name, want in [("QX_ADD", a + b), ("QX_SUB", abs(a - b)), ("QX_MUL", a * b), ("QX_GCD", math.gcd(a, b))]:
        check(name, (call(name, 1, 2, 9), get_int(9)), (0, want))
    check("QX_MOD", (call("QX_MOD", 1, 3, 9), get_int(9)), (0, a % m))
    check("QX_DIV", (call("QX_DIV", 1, 3, 9, 10), get_int(9), get_int(10)), (0, a // m, a % m))
    check("QX_POWMOD", (call("QX_POWMOD", 1, 2, 3, 9), get_int(9)), (0, pow(a, b, m)))
    if math.gcd(a, m) == 1 and m > 1:
        check("QX_MODINV", (call("QX_MODINV", 1, 3, 9), get_int(9)), (0, pow(a, -1, m)))
    else:
        check("QX_MODINV none", (call("QX_MODINV", 1, 3, 9), get(9)), (1, b""))
    e = rng.randrange(12)
    put_int(e, 4)
    check("QX_POW", (call("QX_POW", 3, 4, 9), get_int(9)), (0, m**e))
    check("QX_ISLESS", call("QX_ISLESS", 1, 2), int(a < b))
    check("QX_ISEQUAL", call("QX_ISEQUAL", 1, 1), 1)
    check("QX_ISODD", call("QX_ISODD", 1), a & 1)
    check("QX_ISRELPRIME", call("QX_ISRELPRIME", 1, 2), int(math.gcd(a, b) == 1))
    big_endian = a.to_bytes((a.bit_length() + 7) // 8, "big")
    for name, want in [("QX_HUGE2DEC", str(a).encode()), ("QX_HUGE2HEX", big_endian.hex().encode()),
                       ("QX_HUGE2BASE64", base64.b64encode(big_endian)), ("QX_HUGE2BIN", format(a, "b").encode())]:
        check(name, (call(name, 1, 9), get(9)), (0, want))
    put(str(a).encode(), 9)
    check("QX_DEC2HUGE", (call("QX_DEC2HUGE", 9, 9), get_int(9)), (0, a))
for p, prime in [(2**127 - 1, 1), (561, 0), (3215031751, 0), (2**61 - 1, 1)]:
    put_int(p, 1)
    check(f"QX_ISPRIME_SLOW {p}", call("QX_ISPRIME_SLOW", 1), prime)
    check(f"QX_ISPRIME_RB {p}", call("QX_ISPRIME_RB", 20, 1), prime)
put_int(0, 2)
check("division by zero", (call("QX_DIV", 1, 2, 9, 10), lib.QX_GETGLOBALERROR()), (-5, -5))
print("ctypes_check:", "ok" if failures == 0 else f"{failures} mismatches")
sys.exit(1 if failures else 0)
