// reference_page.cpp  The reference page's address, found at run time from the program's folder.
#include "reference_page.h"

#include <cstdio>
#include <system_error>

#include "program_folder.h"

#if !defined(QX_BIN_TO_DOC) || !defined(QX_BUILD_DOCDIR)
#error "QX_BIN_TO_DOC and QX_BUILD_DOCDIR name the documentation folders (workbench/CMakeLists.txt)"
#endif

namespace wb {
namespace {

const char *const kPageName = "reference.html";

std::string Address(const std::filesystem::path &page) {
#ifdef _WIN32
  return std::filesystem::path(page).make_preferred().string();
#else
  // A file URL: the bytes of the path, those outside the unreserved characters and "/" escaped.
  std::string address = "file://";
  for (unsigned char c : page.string()) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      address += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      address += escaped;
    }
  }
  return address;
#endif
}

}  // namespace

std::string ReferencePageAddress(const std::filesystem::path &program_folder,
                                 const std::filesystem::path &doc_from_bin,
                                 const std::filesystem::path &build_doc_dir) {
  const std::filesystem::path built = (build_doc_dir / kPageName).lexically_normal();
  // Without the program's folder, never a path relative to the current folder.
  if (!program_folder.is_absolute()) return Address(built);
  const std::filesystem::path installed = (program_folder / doc_from_bin / kPageName).lexically_normal();
  for (const auto &page : {(program_folder / kPageName).lexically_normal(), installed, built}) {
    std::error_code error;
    if (std::filesystem::is_regular_file(page, error)) return Address(page);
  }
  return Address(installed);
}

std::string ReferencePageAddress() {
  return ReferencePageAddress(qx::ProgramFolder(), QX_BIN_TO_DOC, QX_BUILD_DOCDIR);
}

}  // namespace wb
