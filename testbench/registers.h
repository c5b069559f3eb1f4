// registers.h  The testbench's library registers: what each one holds and for how long. Nothing
// clears a register; each job loads what it needs and leaves the rest as it was.
#ifndef QX_TESTBENCH_REGISTERS_H
#define QX_TESTBENCH_REGISTERS_H

#include <cstdint>

namespace tb::reg {

// Work registers of one check (1 to 6): the check loads its operands there and its results land
// there; nothing in them is read by a later check, except the 32-bit prime that (14) leaves in kW1
// for (15). Checks with fixed roles name them below.
inline constexpr int32_t kW1 = 1, kW2 = 2, kW3 = 3, kW4 = 4, kW5 = 5, kW6 = 6;

// The constants 0, 1 and 2, as 4-byte images: loaded when a battery starts and held for its whole
// run (no check writes them; (28)a loads kOne again in every cycle).
inline constexpr int32_t kZero = 7, kOne = 8, kTwo = 9;

// Diffie-Hellman. The parameter generation of a battery leaves P in kDhP and G in kDhG; the battery
// saves both (Battery::saved_p, saved_g) for its whole run, and (26) loads them back in every
// cycle. Alice's and Bob's secret, public value and shared key hold for one (26).
inline constexpr int32_t kDhP = 1, kDhG = 2;
inline constexpr int32_t kAliceSecret = 3, kAlicePublic = 4, kAliceShared = 5;
inline constexpr int32_t kBobSecret = 13, kBobPublic = 14, kBobShared = 15;

// RSA, for one (19) and for one RSA file run: the key's e, d and n. (19) encrypts its plaintext
// into the ciphertext and decrypts that again; the file run keeps its seed and each chunk.
inline constexpr int32_t kRsaE = 1, kRsaD = 2, kRsaN = 3;
inline constexpr int32_t kRsaPlain = 4, kRsaCipher = 5, kRsaDecrypted = 6;
inline constexpr int32_t kRsaSeed = 4, kRsaChunk = 5;

// AES, for one (21) or (23): plaintext, key, IV (CBC only), ciphertext, decrypted text.
inline constexpr int32_t kAesPlain = 1, kAesKey = 2, kAesIv = 3, kAesCipher = 4, kAesDecrypted = 5;

// One BBS file run: the generator's modulus and its state (made at its set-up, the state moved on
// by every chunk call), and each chunk.
inline constexpr int32_t kBbsModulus = 1, kBbsState = 2, kBbsChunk = 3;

}  // namespace tb::reg

#endif
