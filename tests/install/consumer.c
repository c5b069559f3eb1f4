/* consumer.c  A program outside the source tree that links the installed libquorix: it multiplies
   the two decimal numbers of its arguments and prints the library's version and the product. */
#include <quorix.h>
#include <stdio.h>
#include <string.h>

static int put(const char *text, int32_t r) {
  QX_STRING s = {(unsigned char *)text, (int32_t)strlen(text)};
  return QX_PUTREG(&s, &r) || QX_DEC2HUGE(&r, &r);
}

int main(int argc, char **argv) {
  int32_t a = 1, b = 2, d = 3;
  if (argc != 3) {
    fprintf(stderr, "usage: consumer A B\n");
    return 2;
  }
  if (put(argv[1], a) || put(argv[2], b) || QX_MUL(&a, &b, &d) || QX_HUGE2DEC(&d, &d)) {
    fprintf(stderr, "consumer: the library refused a call (global error %d)\n", (int)QX_GETGLOBALERROR());
    return 1;
  }
  QX_STRING product = QX_GETREG(&d);
  printf("version %d\n%.*s\n", (int)QX_VERSION(), (int)product.length, (const char *)product.bytes);
  QX_FREESTRING(&product);
  return 0;
}
