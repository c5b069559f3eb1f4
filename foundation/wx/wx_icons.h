// wx_icons.h  A program's window icons, found by the name its desktop entry gives them.
#ifndef QX_WX_ICONS_H
#define QX_WX_ICONS_H

#include <wx/iconbndl.h>

#include <string>

namespace qx::wxicons {

// The icons called `name` (the desktop entry's Icon=, e.g. "quorix-workbench") in the sizes that
// packaging/icons holds: from the desktop's icon theme, else from the hicolor folders of the install
// prefix around the running program (bin/../share/icons), else from the source tree's
// packaging/icons. Empty when the name is empty or no icon of that name is found.
wxIconBundle ProgramIcons(const std::string &name);

}  // namespace qx::wxicons

#endif
