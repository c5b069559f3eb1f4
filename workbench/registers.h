// registers.h  The workbench's library registers: what each one holds and for how long. Nothing
// clears a register; each calculation loads what it needs and leaves the rest as it was.
#ifndef QX_WORKBENCH_REGISTERS_H
#define QX_WORKBENCH_REGISTERS_H

#include <cstdint>

namespace wb::reg {

// Parameters a, b and c as numbers: every calculation loads its three boxes there before the
// operation runs, whatever the operation reads. They hold until the next calculation, unless the
// operation uses them for its own numbers (the generators and walk-throughs below, "&Random
// parameters" for each number it makes).
inline constexpr int32_t kA = 1, kB = 2, kC = 3;

// The result: the number that the result display shows, converted there to its decimal text in
// place. An operation that does not write it leaves the last one, which the display shows again.
inline constexpr int32_t kResult = 9;

// For one calculation: the remainder of a \ b, and of a \ 2. kScratch (the register of the first)
// also takes a number's decimal text on its way to a box.
inline constexpr int32_t kRemainder = 4, kHalfRemainder = 8;
inline constexpr int32_t kScratch = 4;

// The RSA key that "Generate RSA public key" makes (and the RSA walk-through, when no key is stored
// yet): e, d and n over a, b and c, until the next calculation loads the parameters; the key
// itself is kept as g_stored_rsa_key, from which the walk-through loads it back.
inline constexpr int32_t kKeyE = kA, kKeyD = kB, kKeyN = kC;

// For one "Generate RSA random number": the generator's fresh key (as above) and its seed.
inline constexpr int32_t kRsaSeed = 4;
// For one "Generate BBS random number": the generator's modulus and its state.
inline constexpr int32_t kBbsModulus = 1, kBbsState = 2;
// For one "SHA-256 hash algorithm": box a's characters, their digest and its hex text.
inline constexpr int32_t kHashText = 1, kHashDigest = 2, kHashHex = 3;

// The walk-throughs, each for its own run.
// RSA text (walk_rsa.cpp): the key in kKeyE, kKeyD, kKeyN; the message, its cipher, the decryption.
inline constexpr int32_t kRsaMessage = 4, kRsaCipher = 5, kRsaDecrypted = 6;
// AES text (walk_aes.cpp): passphrase, key (its digest), plaintext, IV, ciphertext, decryption.
inline constexpr int32_t kAesPassphrase = 1, kAesKey = 2, kAesPlain = 3, kAesIv = 4, kAesCipher = 5,
                         kAesDecrypted = 6;
// Diffie-Hellman (walk_dh.cpp): P and G with their line-broken decimal texts, our and Bob's keys.
// G's text lands in kResult, so the result display reads it afterwards as a number.
inline constexpr int32_t kDhP = 1, kDhG = 2, kDhPText = 8, kDhGText = kResult;
inline constexpr int32_t kDhOurPrivate = 3, kDhOurPublic = 4, kDhOurShared = 5;
inline constexpr int32_t kDhBobPrivate = 13, kDhBobPublic = 14, kDhBobShared = 15;

}  // namespace wb::reg

#endif
