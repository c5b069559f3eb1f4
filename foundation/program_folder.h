// program_folder.h  Where the running program's executable file lies, for the files installed
// beside it (the reference page).
#ifndef QX_PROGRAM_FOLDER_H
#define QX_PROGRAM_FOLDER_H

#include <filesystem>

namespace qx {

// The folder of the running program's executable file, symbolic links resolved; empty when the
// system does not say.
std::filesystem::path ProgramFolder();

}  // namespace qx

#endif
