// wx_text.cpp  Byte strings to wx strings and back.
#include "wx_text.h"

namespace qx::wxtext {
namespace {

wchar_t CharOf(unsigned char byte) { return byte == 0 ? kZeroStandIn : static_cast<wchar_t>(byte); }

}  // namespace

wxString FromBytes(const std::string &bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  for (unsigned char byte : bytes) out.push_back(CharOf(byte));
  return wxString(out);
}

std::string ToBytes(const wxString &text) {
  std::string out;
  out.reserve(text.length());
  for (wxUniChar ch : text) {
    const auto value = ch.GetValue();
    if (value == kDisplayBreak) continue;
    if (value == kZeroStandIn)
      out.push_back('\0');
    else if (value <= 0xff)
      out.push_back(static_cast<char>(value));
    else
      out.push_back('?');
  }
  return out;
}

wxString DisplayForm(const std::string &bytes, std::size_t width, std::size_t &run) {
  std::wstring out;
  out.reserve(bytes.size() + bytes.size() / (width ? width : 1) + 1);
  for (unsigned char byte : bytes) {
    if (byte == '\n' || byte == '\r' || byte == ' ' || byte == '\t') {
      run = 0;
    } else if (width && run >= width) {
      out.push_back(kDisplayBreak);
      run = 1;
    } else {
      ++run;
    }
    out.push_back(CharOf(byte));
  }
  return wxString(out);
}

wxString LabelForm(const std::string &bytes) {
  std::string plain;
  plain.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      plain.push_back('\n');
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      plain.push_back(bytes[i]);
    }
  }
  return FromBytes(plain);
}

}  // namespace qx::wxtext
