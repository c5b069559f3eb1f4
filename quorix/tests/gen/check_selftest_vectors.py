#!/usr/bin/env python3
"""check_selftest_vectors.py  Checks the library's built-in known-answer tables against other
implementations (the cryptography package and hashlib), so that a mistyped vector is caught here
rather than trusted by both the self-test and the tests that read the same rows.

Usage: check_selftest_vectors.py QUORIX_SOURCE_DIR   (exit status 0 when every row agrees)
"""
import hashlib
import pathlib
import re
import sys

import cryptography

try:  # cryptography 43 and later keep RC4 among the decrepit algorithms
    from cryptography.hazmat.decrepit.ciphers.algorithms import ARC4
except ImportError:  # earlier ones, Debian 12's 38.0.4 among them
    from cryptography.hazmat.primitives.ciphers.algorithms import ARC4
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
failures = []
checked = 0


def rows(name):
    """Each row's fields: quoted strings, numbers and k-constants, in order (comments skipped)."""
    text = (src / name).read_text()
    section = None
    for line in re.sub(r'\n\s+(")', r' \1', text).splitlines():
        m = re.match(r"#(?:if|elif) defined\((\w+)\)", line)
        if m:
            section = m.group(1)
        if not line.startswith("{"):
            continue
        yield section, [a or b or c for a, b, c in re.findall(r'"([^"]*)"|\b(\d+)\b|\b(k\w+)\b', line)]


def check(what, got, want):
    global checked
    checked += 1
    if got != want:
        failures.append("%s: got %s, table says %s" % (what, got, want))


for _, (source, mode, key, iv, plain, cipher) in rows("aes_vectors.inc"):
    k, p = bytes.fromhex(key), bytes.fromhex(plain)
    m = modes.CBC(bytes.fromhex(iv)) if mode == "kAesCbc" else modes.ECB()
    e = Cipher(algorithms.AES(k), m).encryptor()
    check(source, (e.update(p) + e.finalize()).hex(), cipher)

for _, (source, key, offset, stream) in rows("arc4_vectors.inc"):
    c = Cipher(ARC4(bytes.fromhex(key)), mode=None).encryptor()
    check("%s offset %s" % (source, offset), c.update(bytes(int(offset) + 16))[int(offset):].hex(), stream)

digests = {"QX_SHA1_VECTORS": hashlib.sha1, "QX_SHA256_VECTORS": hashlib.sha256, "QX_MD5_VECTORS": hashlib.md5}
for section, fields in rows("digest_vectors.inc"):
    source, message, repeat, digest = fields if len(fields) == 4 else (fields[0], "", fields[1], fields[2])
    check("%s %r" % (source, message[:20]), digests[section](message.encode() * int(repeat)).hexdigest(), digest)

for f in failures:
    print("MISMATCH", f)
print("%d rows checked, %d mismatches (Python %s at %s, cryptography %s)"
      % (checked, len(failures), sys.version.split()[0], sys.executable, cryptography.__version__))
sys.exit(1 if failures or checked < 40 else 0)
