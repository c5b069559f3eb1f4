#!/usr/bin/env python3
"""make_interop.py  Fixed vectors from other implementations for the library's tests.

AES, ARC4 and RSA keys come from the `cryptography` package (OpenSSL; RC4 keys of sizes it does not
take from a short reference checked against it), digests from hashlib,
modular powers and the reference runs of the two random-bit generators from Python's own
integers. Run from the repository root:
  python3 quorix/tests/gen/make_interop.py > quorix/tests/interop_vectors.inc
Hex strings are bytes first byte first; numbers are big-endian hex, as Python prints them.
"""
import hashlib
import random
import sys

try:  # cryptography 43 and later keep RC4 among the decrepit algorithms
    from cryptography.hazmat.decrepit.ciphers.algorithms import ARC4
except ImportError:  # earlier ones, Debian 12's 38.0.4 among them
    from cryptography.hazmat.primitives.ciphers.algorithms import ARC4
from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

rng = random.Random(20261220)
out = sys.stdout


def rbytes(n):
    return bytes(rng.randrange(256) for _ in range(n))


def pkcs7(data):
    p = padding.PKCS7(128).padder()
    return p.update(data) + p.finalize()


out.write("// interop_vectors.inc  Made by gen/make_interop.py from the cryptography package, hashlib and\n")
out.write("// Python integers; do not edit by hand.\n")

out.write("#if defined(QX_AES_INTEROP)\n// mode (0 one block, 1 ECB, 2 CBC), key, iv, plaintext, ciphertext (CBC: without the IV).\n")
for klen in (16, 24, 32):
    for n in (0, 1, 2, 15, 16, 17, 31, 32, 33, 50, 100, 150):
        key, iv = rbytes(klen), rbytes(16)
        plain = bytes(n) if n == 17 else rbytes(n)  # one plaintext of zero bytes only
        e = Cipher(algorithms.AES(key), modes.ECB()).encryptor()
        out.write('{1, "%s", "", "%s", "%s"},\n' % (key.hex(), plain.hex(), (e.update(pkcs7(plain)) + e.finalize()).hex()))
        e = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
        out.write('{2, "%s", "%s", "%s", "%s"},\n' % (key.hex(), iv.hex(), plain.hex(), (e.update(pkcs7(plain)) + e.finalize()).hex()))
    block = rbytes(16)
    e = Cipher(algorithms.AES(key), modes.ECB()).encryptor()
    out.write('{0, "%s", "", "%s", "%s"},\n' % (key.hex(), block.hex(), (e.update(block) + e.finalize()).hex()))

def rc4(key, data):
    """RC4 as published, for the key sizes that the cryptography package does not take."""
    s, j = list(range(256)), 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) & 255
        s[i], s[j] = s[j], s[i]
    i = j = 0
    res = bytearray()
    for b in data:
        i = (i + 1) & 255
        j = (j + s[i]) & 255
        s[i], s[j] = s[j], s[i]
        res.append(b ^ s[(s[i] + s[j]) & 255])
    return bytes(res)


out.write("#elif defined(QX_ARC4_INTEROP)\n// key, dropped keystream bytes, plaintext, ciphertext.\n")
for klen, drop, n in ((1, 0, 20), (5, 0, 0), (5, 1, 33), (16, 256, 40), (32, 3000, 64), (256, 0, 17), (256, 4096, 50)):
    key, plain = rbytes(klen), rbytes(n)
    stream = rc4(key, bytes(drop) + plain)[drop:]
    if klen * 8 in ARC4.key_sizes:
        c = Cipher(ARC4(key), mode=None).encryptor()
        assert c.update(bytes(drop) + plain)[drop:] == stream
    out.write('{"%s", %d, "%s", "%s"},\n' % (key.hex(), drop, plain.hex(), stream.hex()))

out.write("#elif defined(QX_SHA256_INTEROP)\n// message, digest: lengths around the block edges, and digests that\n// begin and end with a zero byte.\n")
msgs = [b"", bytes(1), b"\x00\xff\x00", rbytes(55), rbytes(56), rbytes(63), rbytes(64), rbytes(65), rbytes(200)]
for first in (True, False):
    i = 0
    while True:
        m = b"qx%d" % i
        d = hashlib.sha256(m).digest()
        if (d[0] if first else d[-1]) == 0:
            msgs.append(m)
            break
        i += 1
for m in msgs:
    out.write('{"%s", "%s"},\n' % (m.hex(), hashlib.sha256(m).hexdigest()))

out.write("#elif defined(QX_RSA_INTEROP)\n// n, e, d, plaintext x, ciphertext x^e mod n: keys from OpenSSL.\n")
for bits in (1024, 2048):
    key = rsa.generate_private_key(public_exponent=65537, key_size=bits)
    nums = key.private_numbers()
    n, e, d = nums.public_numbers.n, nums.public_numbers.e, nums.d
    for x in (0, 1, 2, n - 1, rng.randrange(n)):
        out.write('{"%x", "%x", "%x", "%x", "%x"},\n' % (n, e, d, x, pow(x, e, n)))

out.write("#elif defined(QX_DH_INTEROP)\n// p, base, private key, base^priv mod p, with the safe prime of RFC 3526 group 14.\n")
p14 = int(
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
    "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE45B3DC2007CB8A163BF0598DA48361C55D39A69163FA8FD24CF5F"
    "83655D23DCA3AD961C62F356208552BB9ED529077096966D670C354E4ABC9804F1746C08CA18217C32905E462E36CE3B"
    "E39E772C180E86039B2783A2EC07A28FB5C55DF06F4C52C9DE2BCBF6955817183995497CEA956AE515D2261898FA0510"
    "15728E5A8AACAA68FFFFFFFFFFFFFFFF", 16)
for base, priv in ((2, 1), (2, p14 - 2), (4, rng.randrange(1, p14 - 1)), (p14 - 2, rng.randrange(1, p14 - 1))):
    out.write('{"%x", "%x", "%x", "%x"},\n' % (p14, base, priv, pow(base, priv, p14)))


def generator_run(x, e, n, count, k):
    acc = have = 0
    data = bytearray()
    while len(data) < count:
        x = pow(x, e, n)
        acc |= (x & ((1 << k) - 1)) << have
        have += k
        while have >= 8 and len(data) < count:
            data.append(acc & 0xFF)
            acc >>= 8
            have -= 8
    return bytes(data), x


def bits_per_step(n):
    m = n.bit_length() - 1  # floor(log2 n)
    return max(1, m.bit_length() - 1)  # floor(log2 m)


out.write("#elif defined(QX_GENERATOR_INTEROP)\n// n, e (2: Blum-Blum-Shub), multi-bit switch, state, count, bytes, new state.\n")
for nbits, e, sw, count in ((24, 2, 0, 9), (64, 2, 1, 40), (128, 2, 0, 40), (128, 2, 1, 40), (130, 2, 1, 40),
                            (200, 2, 1, 33), (300, 2, 1, 33), (64, 65537, 1, 40), (128, 65537, 1, 40),
                            (128, 3, 1, 21), (256, 257, 1, 40), (512, 65537, 1, 40)):
    n = rng.getrandbits(nbits) | (1 << (nbits - 1)) | 1
    x = rng.randrange(2, n)
    k = 1 if sw == 0 else bits_per_step(n)
    data, xe = generator_run(x, e, n, count, k)
    out.write('{"%x", %d, %d, "%x", %d, "%s", "%x"},\n' % (n, e, sw, x, count, data.hex(), xe))
out.write("#endif\n")
