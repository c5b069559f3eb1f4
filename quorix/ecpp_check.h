// ecpp_check.h  Inside the library: the checker of elliptic-curve primality certificates. It uses
// GMP only and nothing of the search that made the certificate (the search uses its step check to
// know a curve and point right), so that a wrong "prime" needs a fault in both.
#ifndef QUORIX_ECPP_CHECK_H
#define QUORIX_ECPP_CHECK_H

#include <gmpxx.h>

#include <mutex>
#include <vector>

namespace qxi {

// One step: n is prime when q is, by the curve y^2 = x^3 + a x + b mod n, its order m (a multiple
// of q) and its point (x, y).
struct EcppStep {
  mpz_class n, a, b, m, q, x, y;
  bool operator==(const EcppStep &) const = default;  // every field equal
};

enum class EcppVerdict {
  kPrime,      // every step checks and the last q is prime
  kComposite,  // a proper factor of n turned up (in the first step; a later step's factor only
               // shows the certificate wrong)
  kInvalid,    // a check failed: the certificate proves nothing
};

// One step: kPrime when it shows n prime provided q is; kComposite when a proper factor of n turned
// up.
EcppVerdict CheckEcppStep(const EcppStep &step);

// The steps that CheckEcppStep found prime during one proof, each kept whole. The search checks
// every step as it finds it (to know its curve and point right), and the certificate's check then
// takes the verdict of a step equal to a kept one in every field instead of making it again: a
// tenth of a 2048-bit proof on one thread. Shared by the search's threads.
class EcppCheckedSteps {
 public:
  // CheckEcppStep's verdict; the step is kept when it is kPrime.
  EcppVerdict Check(const EcppStep &step);
  // Whether Check found this very step (every field equal) prime.
  bool FoundPrime(const EcppStep &step) const;

 private:
  mutable std::mutex lock_;
  std::vector<EcppStep> prime_;
};

// Checks a chain for n: the first step's n is n, each next step's n is the previous q, and the
// last q is below 2^64 (decided there by deterministic Miller-Rabin). An empty chain is valid for
// n below 2^64 only. The steps that `checked` found prime are not checked again.
EcppVerdict CheckEcppCertificate(const mpz_class &n, const std::vector<EcppStep> &steps,
                                 const EcppCheckedSteps *checked = nullptr);

}  // namespace qxi

#endif
