// ecpp.h  Inside the library: the search for an elliptic-curve primality certificate
// (Atkin-Morain). Its result is only believed after CheckEcppCertificate (ecpp_check.h).
#ifndef QUORIX_ECPP_H
#define QUORIX_ECPP_H

#include <gmpxx.h>

#include <cstddef>
#include <functional>
#include <vector>

#include "ecpp_check.h"
#include "ecpp_cm.h"  // CurvePolynomialDegree, for tests

namespace qxi {

enum class EcppSearch {
  kFound,      // *steps holds a certificate down to a q below 2^64
  kGaveUp,     // no certificate within `seconds`
};

// Told, on the calling thread, of the chain's length and the bits of its last number whenever the
// downrun adds or takes back a step (a progress display; it must be quick and must not throw).
using EcppProgress = std::function<void(size_t steps, size_t bits)>;

// Searches a certificate for n, an odd BPSW probable prime above 2^64 prime to 6, on the call's
// threads; gives up once `seconds` have passed, and not before: a number that the first tier of
// discriminants does not serve goes on to the second. (Only a number that no discriminant of
// either tier serves with a prime order would end the search sooner, and none is known: each of
// the tens of thousands that serve gives another order.) Every step is checked through
// `checked` when it is given (a record of the search's own otherwise).
EcppSearch SearchEcppCertificate(const mpz_class &n, double seconds, std::vector<EcppStep> *steps,
                                 const EcppProgress &progress = {}, EcppCheckedSteps *checked = nullptr);

// For tests: the search with n's own first tier cut to the table's first `first_tier` entries
// (0: none), as if n were a number that the first tier does not serve.
EcppSearch SearchEcppCertificateWithFirstTier(const mpz_class &n, double seconds, size_t first_tier,
                                              std::vector<EcppStep> *steps);

}  // namespace qxi

#endif
