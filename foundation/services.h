// services.h  The shared dialog and text services both programs use: boxes, event pump, pause,
// clock, pseudo-random integers, the mouse pointer and the number-text conversions.
#ifndef QX_SERVICES_H
#define QX_SERVICES_H

#include <cstdint>
#include <string>

#include "platform.h"

namespace qx {

// The text-input box (on the current platform); at most 255 bytes, empty on cancel.
std::string AskText(const std::string &prompt, const std::string &title, const std::string &default_text);
// The input box for a question the caller names by a key of its own (Platform::AskAbout).
std::string Ask(int question, const std::string &prompt, const std::string &title, const std::string &default_text);
// The same box with the typed characters masked, for secrets.
std::string AskSecret(const std::string &prompt, const std::string &title, const std::string &default_text);
void ShowMessage(const std::string &text, const std::string &title);
void PumpOneEvent();
void Pause(int ms);
// Seconds since local midnight, millisecond resolution.
double ClockSeconds();
// Seconds from start to the clock's fresh reading, plus 86,400 when midnight was crossed.
double ElapsedSince(double start);
// Seconds from one clock reading to a later one, plus 86,400 when midnight lies between them.
double ClockDifference(double earlier, double later);
void SetMousePointer(Pointer kind);

// Seeds the process-wide pseudo-random generator behind RandomInt.
void SeedRandom(double seed);
// A uniform integer between the two bounds, both included, in either order.
int32_t RandomInt(int32_t a, int32_t b);

// " 42", "-3", " .5", " 1E+20": a blank before a number that is not negative, up to 15
// significant digits, no leading 0 before the point, exponent form beyond 15 integer digits.
std::string NumberToText(double value);
// The number the text begins with (blanks, tabs and line feeds skipped; &H, &O, &Q, &B bases;
// sign, decimals, E or D exponent); 0 when it begins with none.
double TextToNumber(const std::string &text);
// Nearest integer, halves to the even neighbour.
double RoundToInteger(double value);
// A library version in hundredths as both programs show it: 103 gives "1.03", 99 ".99".
std::string VersionText(int32_t version);
// RoundToInteger into a signed 32-bit integer (saturating at the type's limits; NaN gives 0).
int32_t RoundToInt32(double value);
// RoundToInteger into a signed 64-bit integer (saturating; NaN gives 0).
int64_t RoundToInt64(double value);
// The whole number of a text: RoundToInt32(TextToNumber(text)).
int32_t TextToInt32(const std::string &text);

}  // namespace qx

#endif
