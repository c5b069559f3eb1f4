/* quorix.h  The QUORIX library: huge integers, random generators, ciphers and digests.

   Conventions, for every function below:

   Registers
     Numbers and texts live in the library's registers, numbered 1 to QX_REGISTER_COUNT (255). Each
     register holds a byte string; where a number is meant it is read least significant byte first
     (01 00 00 00 is 1) and the empty string is zero. Register 0, a negative or a larger number is
     refused. All registers start empty. Numbers that the library writes are in minimal form (no high
     zero bytes; zero is the empty string). Cipher and digest outputs are exact byte strings of the
     algorithm's length, high zero bytes included.

   Arguments
     Every argument passes by pointer: int32_t * for register numbers, bit and byte counts and
     switches, const QX_STRING * for texts. A count that a call adjusts (a bit length, a chunk length)
     is written back through its pointer. The destinations come last, except in QX_ENCRYPT_ARC4 and
     QX_DECRYPT_ARC4, whose drop count follows their destination; a destination may also be a
     source, and the sources themselves are never changed.

   Results
     Predicates return 1 (true) or 0. Other calls return 0 for success or a small positive code
     documented at the call. Any other failure (a bad register, a bad argument, a size beyond the
     limits below, a text that is not of its form, division by zero) returns one of the negative
     QX_ERR_ codes, becomes the global error number that QX_GETGLOBALERROR reports, and a predicate
     that fails that way returns 0. On any non-zero result, positive or negative, the destination
     registers are left empty.

   Memory
     QX_GETREG returns a fresh copy owned by the caller, released with QX_FREESTRING. QX_PUTREG copies.
     A call that cannot have the memory it needs returns QX_ERR_MEMORY and the process goes on: its
     destinations are left empty, every other register stays as it was, no thread of the call is
     left running, and the next call works. The large calls (products, powers, divisions, modular
     powers and inverses, gcds, the text forms of huge numbers) first estimate their peak from their
     operands' sizes (measured peaks with a margin) and refuse at once when it cannot fit in what the
     process can still have: the room under its address-space limit (RLIMIT_AS: ulimit -v, prlimit
     --as), under the limits of its memory cgroup and the groups above it (v2: memory.max less
     memory.current; v1: memory.limit_in_bytes less memory.usage_in_bytes) and the system's
     available memory (MemAvailable); on Windows the room under the commit limit, the free address
     space and a job object's memory limit. Only that refusal helps against a cgroup's limit or the
     kernel's OOM killer, which end a process instead of failing an allocation. An allocation that
     fails all the same inside GMP, FLINT or arb, on the calling thread or on a worker of the call,
     also ends the call with QX_ERR_MEMORY, not in the abort those libraries make by default: the
     library gives GMP and FLINT allocation functions (process-wide, when it is loaded) that report
     a failure inside a library call as an exception and otherwise behave as their own; memory they
     held for temporaries at that point may stay allocated. Where the peak with threads would leave
     little room, a call runs on the calling thread alone (FLINT's thread pool cannot report a
     failed allocation), and a thread the system does not start means fewer threads.

   Limits
     A number has at most QX_MAX_BITS bits, a register at most QX_MAX_BYTES bytes; calls whose result
     would pass them are refused at once (QX_ERR_SIZE) instead of being attempted. Round counts,
     bit lengths of generated primes and keys and byte counts of generators have the caps given at
     each call, and so do the calls whose work grows faster than their operands (gcd, inverse,
     modular power, prime tests), so every call returns promptly: an accepted call returns within
     about a minute (most calls within seconds), and a call beyond a cap is refused before any
     work. QX_MAX_BITS is set so that every call on the largest numbers stays within that minute
     with the threads of a 15-core machine (see Threads), as measured there while other work kept
     5 to 12 of its cores busy, at 2^30 bits (323,228,497 digits): its decimal text 26 s and
     reading it back 7.5 s, a product of two halves 1.8 s, a power 3.9 s, a division by a half
     8 s, the gcd with a number of QX_MAX_GCD_BITS bits 27 s and the inverse of one such number
     modulo it 43 s (40 s the other way round), the hex and binary texts within 2.5 s. With fewer
     threads (QX_THREADS) the largest numbers' decimal texts, products and divisions take longer:
     on one thread they are GMP's own (its decimal text of 2^28 bits took 25 to 30 s), and so they
     are where the memory left has no room for the threads' larger peak (see Memory: the decimal
     text of 2^30 bits took 80 s under a 2 GiB address-space limit).

   Text forms
     Decimal: ASCII digits, no sign, no leading zeros ("0" for zero). Hex: two lower-case digits per
     stored byte, most significant first. Binary: '0' and '1', most significant first, no leading
     zeros ("0" for zero). Base64: RFC 4648 with padding, of the hex text's bytes in the same order.
     Readers skip blanks, tabs, CR and LF; the empty text reads as zero; anything else that is not a
     digit of the form (a sign, a point, a prefix, a NUL) makes the text not of its form.

   Randomness
     Random numbers, primes, keys, IVs, seeds and the bases of the probabilistic tests come from the
     operating system's cryptographic generator.

   Threads
     The registers are process-wide; call the library from one thread at a time. Inside a call the
     library may spread independent work over threads of its own: the prime searches of
     QX_GENERATEPRIME, QX_GENERATERSAKEYS and QX_INITBBS by the size of each prime (half a key's
     bits), two threads from 1536 bits and at most four from 2048, and the safe-prime search of
     QX_DH_GENPARAMS, two from 1024 bits, four from 1536 and all from 2048 (the sizes where, as
     measured, each doubling of a search's CPU made it at least 1.5 times faster); the proof of
     QX_ISPRIME_SLOW; the products, powers, divisions and decimal texts of numbers of millions of
     bits, in QX_MUL, QX_POW, QX_POWMOD, QX_DIV, QX_MOD, QX_HUGE2DEC and QX_DEC2HUGE. A call takes
     at most as many as the environment variable QX_THREADS says (a whole number from 1 to 256,
     read at every call; 1 keeps each call on the calling thread), else at most as many as the
     cores the process may run on. They are started and joined inside the call, so none runs
     when a call returns, and an answer never depends on their number (a random search may find
     another prime, as it may on any run). */

#ifndef QUORIX_H
#define QUORIX_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* QX_API marks the library's functions. Windows: exported from QUORIX.dll while the library itself
   is built (its build defines QX_BUILDING_QUORIX), imported from it by every caller; a caller that
   links the library's objects into its own image defines QX_STATIC. ELF: default visibility on both
   sides (the library is built with hidden visibility, and a caller's own visibility pragmas must not
   hide its references to the library). */
#if defined(_WIN32) || defined(__CYGWIN__)
#if defined(QX_STATIC)
#define QX_API
#elif defined(QX_BUILDING_QUORIX)
#define QX_API __declspec(dllexport)
#else
#define QX_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define QX_API __attribute__((visibility("default")))
#else
#define QX_API
#endif

/* A counted byte string; any byte may occur. */
typedef struct QX_STRING {
  unsigned char *bytes;
  int32_t length;
} QX_STRING;

#define QX_VERSION_NUMBER 103          /* version x 100 */
#define QX_REGISTER_COUNT 255
#define QX_MAX_BITS (1 << 30)         /* largest number, in bits (128 MiB; its decimal text within the minute) */
#define QX_MAX_BYTES (1 << 30)         /* largest register content, in bytes (texts included) */
#define QX_MAX_GCD_BITS (1 << 25)      /* smaller operand of QX_GCD, QX_ISRELPRIME, QX_MODINV (8 to 25 s at it) */
#define QX_MAX_ROUNDS 1000             /* Fermat and Miller-Rabin rounds; more are capped */
#define QX_MAX_PRIME_BITS 16384        /* largest modulus and exponent of the RSA, BBS and DH calls */
#define QX_MAX_GENPRIME_BITS 4096      /* QX_GENERATEPRIME (4096 bits take seconds; 8192 minutes) */
#define QX_MAX_KEY_BITS 8192           /* QX_GENERATERSAKEYS, QX_INITBBS (seconds at 8192) */
#define QX_MAX_DH_BITS 4096            /* QX_DH_GENPARAMS (seconds at 4096 on 15 cores) */
#define QX_MAX_PRIME_TABLE 1000000     /* QX_READPRIMES count */
#define QX_DEFAULT_PRIME_TABLE 1000    /* primes for QX_ISPRIME_DIV before any QX_READPRIMES */
#define QX_MAX_GENERATOR_BYTES (1 << 26) /* one call of a random-bit generator */
#define QX_MAX_PROOF_SECONDS 3600      /* the time limit a caller gives QX_PRIMECERT */
#define QX_MAX_CERT_BITS 4096          /* the numbers of QX_PRIMECERT and QX_PRIMECERT_CHECK */

/* Negative result codes; the last one also becomes the global error number. */
#define QX_ERR_REGISTER -1   /* register number outside 1..255 */
#define QX_ERR_ARGUMENT -2   /* an argument outside its documented range */
#define QX_ERR_SIZE -3       /* a number, text or count beyond the limits above */
#define QX_ERR_FORMAT -4     /* a text that is not of its form */
#define QX_ERR_DIVZERO -5    /* division, modulus or inverse with a zero divisor */
#define QX_ERR_MEMORY -6     /* memory exhausted: the call's peak cannot fit, or an allocation failed */
#define QX_ERR_INTERNAL -7   /* any other internal failure */
#define QX_ERR_NULL -8       /* a null pointer argument */
#define QX_ERR_TIME -9       /* a primality proof not finished within its time on this machine */

/* ---- Registers ---- */

/* Stores a copy of text's bytes in register r. 0; QX_ERR_REGISTER; QX_ERR_SIZE beyond QX_MAX_BYTES. */
QX_API int32_t QX_PUTREG(const QX_STRING *text, int32_t *r);
/* Returns a fresh copy of register r's bytes (empty for a bad register); free with QX_FREESTRING. */
QX_API QX_STRING QX_GETREG(int32_t *r);
/* Releases a string returned by QX_GETREG and empties *s. A null or empty string is ignored. */
QX_API void QX_FREESTRING(QX_STRING *s);
/* d := exact bytes of s. 0 or negative code. */
QX_API int32_t QX_COPYREG(int32_t *s, int32_t *d);
/* Exchanges the exact bytes of registers a and b. 0 or negative code. */
QX_API int32_t QX_SWAPREG(int32_t *a, int32_t *b);
/* d := the bytes of s in reverse order (a byte string operation, no normalisation). */
QX_API int32_t QX_REGREVERSE(int32_t *s, int32_t *d);

/* ---- Arithmetic on non-negative numbers ---- */

/* d := a + b. */
QX_API int32_t QX_ADD(int32_t *a, int32_t *b, int32_t *d);
/* d := |a - b|: the sign of a negative difference is not kept. */
QX_API int32_t QX_SUB(int32_t *a, int32_t *b, int32_t *d);
/* d := a * b. QX_ERR_SIZE when the product would pass QX_MAX_BITS. */
QX_API int32_t QX_MUL(int32_t *a, int32_t *b, int32_t *d);
/* d := a mod b. QX_ERR_DIVZERO when b = 0. */
QX_API int32_t QX_MOD(int32_t *a, int32_t *b, int32_t *d);
/* d := gcd(a, b); gcd(0, 0) = 0. QX_ERR_SIZE when both a and b have more than QX_MAX_GCD_BITS
   bits (the smaller one sets the work: the first division leaves both below it). */
QX_API int32_t QX_GCD(int32_t *a, int32_t *b, int32_t *d);
/* d := a ^ b (0 ^ 0 = 1). QX_ERR_SIZE, at once, when the result would pass QX_MAX_BITS. */
QX_API int32_t QX_POW(int32_t *a, int32_t *b, int32_t *d);
/* d := 2a. */
QX_API int32_t QX_MULBY2(int32_t *a, int32_t *d);
/* d := a + 1. */
QX_API int32_t QX_INCR(int32_t *a, int32_t *d);
/* d := |a - 1|, so zero gives 1. */
QX_API int32_t QX_DECR(int32_t *a, int32_t *d);
/* q := a div b, r := a mod b. QX_ERR_DIVZERO when b = 0; q and r must differ. The slowest division
   (a of QX_MAX_BITS bits by b of half that) takes seconds, as does QX_MOD; no further cap. */
QX_API int32_t QX_DIV(int32_t *a, int32_t *b, int32_t *q, int32_t *r);
/* q := a div 2, r := a mod 2. q and r must differ. */
QX_API int32_t QX_DIVBY2(int32_t *a, int32_t *q, int32_t *r);
/* d := a ^ b mod m. QX_ERR_DIVZERO when m = 0; m = 1 gives 0. QX_ERR_SIZE when
   (bits(b) / 1024) x (bits(m) / 1024)^1.5 passes 32768, a power of a minute or more (a 16384-bit
   modulus and exponent give 1024). */
QX_API int32_t QX_POWMOD(int32_t *a, int32_t *b, int32_t *m, int32_t *d);
/* d := a^-1 mod m. 0; 1 when gcd(a, m) is not 1 (no inverse; m = 1 included); QX_ERR_DIVZERO when m = 0;
   QX_ERR_SIZE when both a and m have more than QX_MAX_GCD_BITS bits (as for QX_GCD). */
QX_API int32_t QX_MODINV(int32_t *a, int32_t *m, int32_t *d);

/* ---- Predicates: 1 or 0 ---- */

QX_API int32_t QX_ISZERO(int32_t *a);
QX_API int32_t QX_ISODD(int32_t *a);
/* a < b. */
QX_API int32_t QX_ISLESS(int32_t *a, int32_t *b);
/* a = b as numbers (high zero bytes do not count). */
QX_API int32_t QX_ISEQUAL(int32_t *a, int32_t *b);
QX_API int32_t QX_ISNOTEQUAL(int32_t *a, int32_t *b);
/* gcd(a, b) = 1. Refused (0, QX_ERR_SIZE) beyond the size cap of QX_GCD. */
QX_API int32_t QX_ISRELPRIME(int32_t *a, int32_t *b);
/* Trial division by the prime table (QX_READPRIMES; QX_DEFAULT_PRIME_TABLE primes until then):
   1 when no table prime below a divides a and a > 1, so 1 means "possibly prime" for a beyond
   the table's reach (the square of its largest prime) and "prime" within it. */
QX_API int32_t QX_ISPRIME_DIV(int32_t *a);
/* 1 only for a proven prime, 0 for a composite. A number that fails the BPSW test is composite;
   one that passes is proven: up to 64 bits by that test itself (it has no exceptions there); from
   65 to 512 bits by FLINT's fmpz_is_prime (Miller-Rabin with the 13 prime bases 2 to 41, which
   has no exceptions below 3.3 x 10^24, about 81 bits; above, the n - 1 and n + 1 proofs of
   Pocklington, Morrison and Brillhart-Lehmer-Selfridge when enough of n - 1 or n + 1 factors into
   small primes, else APR-CL); from 513 to 4096 bits by an
   elliptic-curve proof (ECPP, Atkin-Morain) whose certificate, a chain of curves, orders and
   points down to a prime below 2^64, is checked whole by code separate from its search before
   1 is returned (a certificate that fails its check gives QX_ERR_INTERNAL); at any size up to the
   test size when n + 1 is a power of two (Lucas-Lehmer) or n - 1 is mostly small primes
   (Pocklington; Proth primes). The proof runs on the call's threads: on 15 idle cores 2048 bits
   take 1 to 2 s, 3072 bits 5 to 11 s and 4096 bits 15 to 31 s (median 17 to 24 s); on 4 cores
   (the machine's others busy) 2 to 3 s, 12 to 18 s and 39 to 71 s, on 2 cores 4096 bits 1.3 to
   2.1 minutes, and on one 8 to 13 s, 38 to 72 s and 2.1 to 4.2 minutes, so that 4 cores prove
   about half of the 4096-bit numbers within the call's time and 2 cores none, and one core about
   half of those of 3072 bits; a search not done within 55 s is given up and
   the call refused with QX_ERR_TIME (the answer 0 then says nothing about the number;
   QX_PRIMECERT takes a longer limit). Any other probable prime above 4096 bits and, like
   QX_ISPRIME_F with 3 rounds, an odd number beyond the test size with no factor in the prime
   table are refused (QX_ERR_SIZE). The Linux and Windows builds prove alike. */
QX_API int32_t QX_ISPRIME_SLOW(int32_t *a);
/* Primality certificate: d := the text of a certificate that a is prime, in PARI/GP's form, which
   gp reads with read() and checks with primecertisvalid(): a below 2^64 is its own certificate
   (its decimal digits; the BPSW test has no exceptions there, and PARI's primecert gives the same);
   above it the elliptic-curve proof's chain as a vector of steps [N, t, s, a4, [x, y]], one a step
   from a itself down to a prime below 2^64: the curve y^2 = x^3 + a4 x + b mod N through (x, y),
   its order m = N + 1 - t and the next step's N = m / s. A prime that QX_ISPRIME_SLOW proves
   otherwise (fmpz_is_prime up to 512 bits, Lucas-Lehmer, Pocklington) gets such a chain too, from
   the same search. The certificate is checked before the call returns, by the checker of
   QX_PRIMECERT_CHECK: each step as the search finds it (the search knows its curve right by that
   check), then the chain whole. The text is decimal and ", "-separated on
   one line, without a line end (about 450 KB at 4096 bits). *seconds (1 to QX_MAX_PROOF_SECONDS)
   is the call's time limit: the search may take 11/12 of it (60 gives QX_ISPRIME_SLOW's 55 s),
   then the chain's check follows (milliseconds: its steps were checked as they were found).
   0 with the certificate; 1 when a is not a prime (below 2, failing the BPSW test, or shown
   composite by the proof), d empty; QX_ERR_TIME when the search did not
   finish within its time (the number may well be prime: a longer limit or more cores may prove
   it); QX_ERR_ARGUMENT for *seconds outside its range; QX_ERR_SIZE, at once, for a of more than
   QX_MAX_CERT_BITS bits; QX_ERR_INTERNAL when the search's certificate fails its check. */
QX_API int32_t QX_PRIMECERT(int32_t *a, int32_t *seconds, int32_t *d);
/* Checks a primality certificate in register c, of QX_PRIMECERT's or PARI/GP's primecert's making
   (the text of gp's write(); blanks, tabs, CR and LF may stand between its tokens): d := the number
   it proves prime. A number alone is a certificate for a prime below 2^64. Every step is checked
   with code separate from the proof's search: N odd and prime to 6 and the previous step's q, the
   curve non-singular and the point on it, q > (N^(1/4) + 1)^2 and m within Hasse's bound, [m/q]P
   an affine point and [q]([m/q]P) the point at infinity (reached only at the last addition), and
   the last q a prime below 2^64. 0 with d; 1 when the text is of the form but proves nothing (a
   step that fails a check, a broken chain, a number that is not prime), d empty; QX_ERR_FORMAT for
   another text; QX_ERR_SIZE for a number of more than QX_MAX_CERT_BITS bits, a field of more than
   2500 digits, or steps whose check would take more than about half a minute on one thread (the
   sum over the steps of (bits(N) / 1024)^3 above 8192; 4096-bit certificates come to about
   2,600, PARI's to 2,200).
   A 4096-bit certificate (about 150 steps) is checked in 0.7 s on 15 cores, 2 s on 4 and 7 to
   8 s on one thread. */
QX_API int32_t QX_PRIMECERT_CHECK(int32_t *c, int32_t *d);
/* Fermat test with *rounds random bases (below 1 runs one; capped at QX_MAX_ROUNDS). The test
   size: when rounds x (bits(a) / 1024)^2.5 passes 32768 (a minute or more; 1000 rounds reach it
   above 4128 bits, one round above 65536), an even number or one with a factor in the prime table
   gives 0 and any other is refused (QX_ERR_SIZE). */
QX_API int32_t QX_ISPRIME_F(int32_t *rounds, int32_t *a);
/* Miller-Rabin test with *rounds random bases (below 1 runs one; capped at QX_MAX_ROUNDS); the
   test size as for QX_ISPRIME_F. */
QX_API int32_t QX_ISPRIME_RB(int32_t *rounds, int32_t *a);

/* ---- Text forms (s, d): text in one register, number in the other ---- */

/* Decimal text of any number the library holds: QX_MAX_BITS is chosen so that the largest one
   converts within the minute (see Limits). */
QX_API int32_t QX_HUGE2DEC(int32_t *s, int32_t *d);
/* QX_ERR_FORMAT for a text that is not decimal; QX_ERR_SIZE, at once, for more digits than a
   number of QX_MAX_BITS bits has (reading the most digits takes seconds). */
QX_API int32_t QX_DEC2HUGE(int32_t *s, int32_t *d);
QX_API int32_t QX_HUGE2HEX(int32_t *s, int32_t *d);
/* Upper- or lower-case digits; an odd digit count is read as if led by 0. QX_ERR_FORMAT otherwise. */
QX_API int32_t QX_HEX2HUGE(int32_t *s, int32_t *d);
QX_API int32_t QX_HUGE2BASE64(int32_t *s, int32_t *d);
/* 0; 1 when the length without blanks and line breaks is not a multiple of 4; QX_ERR_FORMAT for a
   character outside the alphabet or misplaced padding. */
QX_API int32_t QX_BASE642HUGE(int32_t *s, int32_t *d);
QX_API int32_t QX_HUGE2BIN(int32_t *s, int32_t *d);
QX_API int32_t QX_BIN2HUGE(int32_t *s, int32_t *d);
/* d := the text of s cut into pieces of *width bytes, with separators between the pieces:
   *sep selects the separator (0: CR LF, 1: a blank, 2: a tab; other values: CR LF), and every
   *group-th separator is CR LF instead (*group < 1: never). *width < 1 copies s unchanged.
   Only blanks, tabs, CR and LF are inserted, so every reader above reads the result.
   The testbench's (4, 1, 3) gives "abcd efgh ijkl\r\nmnop"; (50, 0, 1) gives lines of 50. */
QX_API int32_t QX_BREAKSTRING(int32_t *s, int32_t *width, int32_t *sep, int32_t *group, int32_t *d);

/* ---- Generators ---- */

/* d := a uniform random number of exactly *bits bits (top bit set); *bits <= 0 gives zero. */
QX_API int32_t QX_GENERATERANDOM(int32_t *bits, int32_t *d);
/* d := a prime of exactly *bits bits (2 to QX_MAX_GENPRIME_BITS): sieved random candidates, a strong
   probable-prime (BPSW) test plus *rounds Miller-Rabin rounds (capped at QX_MAX_ROUNDS).
   QX_ERR_ARGUMENT for *bits < 2 or above the cap. */
QX_API int32_t QX_GENERATEPRIME(int32_t *bits, int32_t *rounds, int32_t *d);
/* RSA key: n of exactly *bits bits (16 to QX_MAX_KEY_BITS, written back), two distinct random
   primes of about *bits / 2 bits each, e selected by *k as the Fermat number 2^(2^k) + 1 for
   k = 0..4 (3, 5, 17, 257, 65537) and 65537 for any other k, d := e^-1 mod lcm(p - 1, q - 1).
   So that e < n, keys of 16 and 17 bits take at most 257. Primes with gcd(e, p - 1) != 1 are
   drawn again. QX_ERR_ARGUMENT for a bit length too small for a key (below 16) or above the cap. */
QX_API int32_t QX_GENERATERSAKEYS(int32_t *bits, int32_t *k, int32_t *e, int32_t *d, int32_t *n);
/* RSA generator: *bytes random bytes into d (1 to QX_MAX_GENERATOR_BYTES; written back with the
   count delivered), from the state x in register seed (taken mod n): x := x^e mod n per step, the
   low floor(log2(log2 n)) bits of each x taken (at least 1), the first bit into the lowest bit of
   the first byte; the final state goes to register newseed. A count below 1 delivers nothing:
   0, d empty, newseed := seed, *bytes := 0. QX_ERR_ARGUMENT for n < 3, e < 2 or a state that is
   0 or 1 mod n (each would give a constant stream); QX_ERR_SIZE for a count above the cap or n or
   e beyond QX_MAX_PRIME_BITS bits, and for a call whose work would take more than seconds (the
   steps times their products mod n: 10,000,000 bytes from a 128-bit n and e = 65537 are fine, a
   few hundred KB from a 16384-bit n the most). On a failure *bytes is left as it was. */
QX_API int32_t QX_GENERATERSARANDOMBITS(int32_t *bytes, int32_t *seed, int32_t *e, int32_t *n,
                                        int32_t *d, int32_t *newseed);
/* Blum-Blum-Shub set-up: r1 := n = p q of exactly *bits bits (16 to QX_MAX_KEY_BITS, written
   back) with distinct primes p = q = 3 mod 4, r2 := a random seed state x0 = s^2 mod n with
   gcd(s, n) = 1 and x0 > 1. *k is the count of Miller-Rabin rounds on top of a BPSW test for p
   and q (below 0 runs none; capped at 64). QX_ERR_ARGUMENT for a bit length outside the range. */
QX_API int32_t QX_INITBBS(int32_t *bits, int32_t *k, int32_t *r1, int32_t *r2);
/* Blum-Blum-Shub: *bytes random bytes into d (1 to QX_MAX_GENERATOR_BYTES; written back with the
   count delivered) from the state in register state (taken mod n) and the modulus in register
   modulus: x := x^2 mod n per step, taking the lowest bit (*multibit = 0) or the low
   floor(log2(log2 n)) bits, at least 1 (*multibit any other value; 6 for a 128-bit n), of each x,
   the first bit into the lowest bit of the first byte; the final state goes to register newstate.
   A count below 1 delivers nothing: 0, d empty, newstate := state, *bytes := 0. QX_ERR_ARGUMENT
   for n < 3 or a state that is 0 or 1 mod n; QX_ERR_SIZE for a count above the cap or n beyond
   QX_MAX_PRIME_BITS bits, and for a call whose work would take more than seconds (as for the RSA
   generator: the whole cap from a 128-bit n is fine). On a failure *bytes is left as it was. */
QX_API int32_t QX_GENERATEBBSRANDOMBITS(int32_t *bytes, int32_t *multibit, int32_t *state,
                                        int32_t *modulus, int32_t *d, int32_t *newstate);
/* Diffie-Hellman parameters: p := a safe prime 2q + 1 (q prime) of exactly *bits bits (16 to
   QX_MAX_DH_BITS, written back; 1024 bits take a fraction of a second, 3072 and 4096 bits some
   seconds on 15 cores, each thread searching its own random candidates; 4096 bits on one thread
   take a minute or more), g := 4, which
   generates the subgroup of order q (the squares). QX_ERR_ARGUMENT for a bit length outside the range. */
QX_API int32_t QX_DH_GENPARAMS(int32_t *bits, int32_t *p, int32_t *g);
/* Sets the trial-division table of QX_ISPRIME_DIV to the first *count primes (1 to
   QX_MAX_PRIME_TABLE). */
QX_API int32_t QX_READPRIMES(int32_t *count);

/* ---- Ciphers and digests ---- */

/* d := x ^ e mod n. 0; 2 when x >= n; any length of x is accepted. QX_ERR_ARGUMENT for n < 2;
   QX_ERR_SIZE for n or e beyond QX_MAX_PRIME_BITS bits. */
QX_API int32_t QX_ENCRYPT_RSA(int32_t *x, int32_t *e, int32_t *n, int32_t *d);
/* d := x ^ dk mod n. 0; 2 when x >= n. The same limits as QX_ENCRYPT_RSA. */
QX_API int32_t QX_DECRYPT_RSA(int32_t *x, int32_t *dk, int32_t *n, int32_t *d);
/* d := IV || AES-CBC(PKCS#7(x)); an empty iv register gives a fresh random IV from the operating
   system's generator. Key, IV and x are the registers' exact bytes; any x, the empty one included.
   0; 1 key not 16, 24 or 32 bytes; 2 IV neither empty nor 16 bytes. */
QX_API int32_t QX_ENCRYPT_AES_CBC(int32_t *x, int32_t *key, int32_t *iv, int32_t *d);
/* The inverse of QX_ENCRYPT_AES_CBC. 0; 1 bad key length; 2 length not a multiple of 16 or
   shorter than 32; 3 bad padding. */
QX_API int32_t QX_DECRYPT_AES_CBC(int32_t *x, int32_t *key, int32_t *d);
/* d := AES-ECB(PKCS#7(x)). 0; 1 bad key length. */
QX_API int32_t QX_ENCRYPT_AES_ECB(int32_t *x, int32_t *key, int32_t *d);
/* 0; 1 bad key length; 2 length not a positive multiple of 16; 3 bad padding. */
QX_API int32_t QX_DECRYPT_AES_ECB(int32_t *x, int32_t *key, int32_t *d);
/* One block, no padding: x is taken as 16 bytes (a number in minimal form is zero-extended; more
   than 16 bytes gives 2). 0; 1 bad key length; 2 block longer than 16 bytes. */
QX_API int32_t QX_ENCRYPT_AES_1BLOCK(int32_t *x, int32_t *key, int32_t *d);
QX_API int32_t QX_DECRYPT_AES_1BLOCK(int32_t *x, int32_t *key, int32_t *d);
/* RC4 with the first *count keystream bytes dropped (0 to 2^24; QX_ERR_ARGUMENT otherwise) on
   the exact bytes of x; d has x's length. The count comes after the destination d, the one
   exception to the order of the arguments. Key of 1 to 256 bytes: 0; 1 bad key length. */
QX_API int32_t QX_ENCRYPT_ARC4(int32_t *x, int32_t *key, int32_t *d, int32_t *count);
QX_API int32_t QX_DECRYPT_ARC4(int32_t *x, int32_t *key, int32_t *d, int32_t *count);
/* pub := g ^ priv mod p. 0; 1 when priv is not in 1..p-2; 2 when g is not in 2..p-2; 3 when p < 5
   (an empty register is zero), checked in the order 3, 1, 2. QX_ERR_SIZE for p beyond
   QX_MAX_PRIME_BITS bits. */
QX_API int32_t QX_DH_STEP1(int32_t *p, int32_t *g, int32_t *priv, int32_t *pub);
/* shared := other ^ priv mod p. 0; 1 priv not in 1..p-2; 2 other not in 2..p-2; 3 p < 5. As
   QX_DH_STEP1. */
QX_API int32_t QX_DH_STEP2(int32_t *p, int32_t *other, int32_t *priv, int32_t *shared);
/* d := SHA-256 of the stored bytes of s, first digest byte first (32 bytes). */
QX_API int32_t QX_HASH_SHA_256(int32_t *s, int32_t *d);

/* ---- Self-tests: the count of published known-answer vectors that fail ----
   AES: FIPS-197 appendix C and SP 800-38A ECB and CBC, through the padded modes; ARC4: RFC 6229
   at offsets 0 to 4096; SHA-1 and SHA-256: FIPS 180-2 (the million-'a' message included) and the
   896-bit NIST example; MD5: the RFC 1321 suite. */

QX_API int32_t QX_CHECKTESTVECTORS_AES(void);
QX_API int32_t QX_CHECKTESTVECTORS_ARC4(void);
QX_API int32_t QX_CHECKTESTVECTORS_SHA_1(void);
QX_API int32_t QX_CHECKTESTVECTORS_SHA_256(void);
QX_API int32_t QX_CHECKTESTVECTORS_MD5(void);

/* ---- Library ---- */

/* The version x 100: 103. */
QX_API int32_t QX_VERSION(void);
/* The code of the most recent negative failure since load; 0 when there was none. */
QX_API int32_t QX_GETGLOBALERROR(void);

#ifdef __cplusplus
}
#endif

#endif /* QUORIX_H */
