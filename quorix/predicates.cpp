// predicates.cpp  Yes/no questions about numbers: zero, odd, order, equality, coprimality.
#include "core.h"

using namespace qxi;

extern "C" {

int32_t QX_ISZERO(int32_t *a) {
  return Predicate([&] { return Num(a) == 0; });
}

int32_t QX_ISODD(int32_t *a) {
  return Predicate([&] { return mpz_odd_p(Num(a).get_mpz_t()) != 0; });
}

int32_t QX_ISLESS(int32_t *a, int32_t *b) {
  return Predicate([&] { return cmp(Num(a), Num(b)) < 0; });
}

// Equality of numbers, not of bytes: high zero bytes of a stored text do not count.
int32_t QX_ISEQUAL(int32_t *a, int32_t *b) {
  return Predicate([&] { return cmp(Num(a), Num(b)) == 0; });
}

int32_t QX_ISNOTEQUAL(int32_t *a, int32_t *b) {
  return Predicate([&] { return cmp(Num(a), Num(b)) != 0; });
}

int32_t QX_ISRELPRIME(int32_t *a, int32_t *b) {
  return Predicate([&] {
    const mpz_class &x = Num(a);
    const mpz_class &y = Num(b);
    CheckGcdSize(x, y);
    mpz_class g;
    mpz_gcd(g.get_mpz_t(), x.get_mpz_t(), y.get_mpz_t());
    return g == 1;
  });
}

}  // extern "C"
