// wx_text.h  Texts as 8-bit byte strings in wx controls: one character per byte (ISO 8859-1),
// a visible stand-in for the zero byte, and a display form that keeps very long lines fast.
#ifndef QX_WX_TEXT_H
#define QX_WX_TEXT_H

#include <wx/string.h>

#include <cstddef>
#include <string>

namespace qx::wxtext {

// Shown in place of a zero byte and read back as one.
constexpr wchar_t kZeroStandIn = 0x2400;  // SYMBOL FOR NULL
// Inserted into long unbroken runs of characters for display only: GTK lays out each line as one
// paragraph, and breaking a word of 100,000 digits into rows takes it seconds; rows broken in
// advance show at once. Never part of a text read back.
constexpr wchar_t kDisplayBreak = 0x2029;  // PARAGRAPH SEPARATOR

// Each byte becomes the character of the same value (zero becomes the stand-in).
wxString FromBytes(const std::string &bytes);
// The reverse: characters up to U+00FF become their byte, the stand-in becomes 0, display breaks
// are dropped, any other character becomes '?'.
std::string ToBytes(const wxString &text);
// FromBytes with a display break after every `width` characters of a run without blanks or line
// breaks (width 0: none); `run` is the length of the run the text continues (for appends), and is
// updated to the length of the run it ends with.
wxString DisplayForm(const std::string &bytes, std::size_t width, std::size_t &run);
// For labels: CR LF and lone CR shown as one line break.
wxString LabelForm(const std::string &bytes);

}  // namespace qx::wxtext

#endif
