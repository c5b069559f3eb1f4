// declared_functions.cpp  Reads the QX_API declarations of quorix.h.
#include "declared_functions.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace qxdeclared {

namespace {

std::string Trimmed(const std::string &s) {
  const size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// "int32_t *a" -> "int32_t *", "const QX_STRING *text" -> "const QX_STRING *": the parameter's
// name is the last word after the last '*'.
std::string TypeOf(const std::string &parameter) {
  std::string p = Trimmed(parameter);
  const size_t star = p.rfind('*');
  if (star != std::string::npos) return Trimmed(p.substr(0, star)) + " *";
  const size_t blank = p.find_last_of(" \t");
  return blank == std::string::npos ? p : Trimmed(p.substr(0, blank));
}

}  // namespace

std::vector<Function> DeclaredFunctions() {
  std::ifstream in(QX_HEADER);
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  // QX_API, the result type, any further words (a calling convention), the name, the parameters.
  static const std::regex decl(R"(QX_API\s+([A-Za-z0-9_]+)\s+(?:[A-Za-z0-9_]+\s+)*?(QX_[A-Z0-9_]+)\s*\(([^)]*)\))");
  std::vector<Function> functions;
  for (std::sregex_iterator it(s.begin(), s.end(), decl), end; it != end; ++it) {
    Function f{(*it)[2], (*it)[1], {}};
    const std::string list = Trimmed((*it)[3]);
    if (list != "void" && !list.empty()) {
      std::stringstream parts(list);
      for (std::string part; std::getline(parts, part, ',');) f.parameters.push_back(TypeOf(part));
    }
    functions.push_back(f);
  }
  return functions;
}

std::vector<std::string> DeclaredNames() {
  std::vector<std::string> names;
  for (const Function &f : DeclaredFunctions()) names.push_back(f.name);
  return names;
}

}  // namespace qxdeclared
