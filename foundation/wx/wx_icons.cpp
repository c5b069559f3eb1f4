// wx_icons.cpp  A program's window icons from the icon theme, the install prefix or the source tree.
#include "wx_icons.h"

#include <wx/artprov.h>
#include <wx/filename.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

namespace qx::wxicons {

namespace {

// The sizes of the PNG icons in packaging/icons, installed as hicolor/NxN/apps/NAME.png.
constexpr int kSizes[] = {16, 32, 48, 128, 256};

wxIcon IconFromFile(const wxString &path) {
  wxIcon icon;
#if wxUSE_LIBPNG
  if (!wxFileName::FileExists(path)) return icon;
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxLogNull quiet;  // a broken file leaves the icon unset, with no message box
  const wxImage image(path, wxBITMAP_TYPE_PNG);
  if (image.IsOk()) icon.CopyFromBitmap(wxBitmap(image));
#else
  (void)path;  // a toolkit built without PNG reads none of the files
#endif
  return icon;
}

// Where the icon of one size lies in each of the three places (on Windows, first among them the
// program's icon resource), in the order they are tried.
wxIcon FindIcon(const wxString &name, int size) {
  wxIcon icon;
#ifdef __WXMSW__
  {
    // On Windows, the program's own icon resource of that name (cmake/windows.cmake).
    wxLogNull quiet;
    icon = wxIcon(name, wxBITMAP_TYPE_ICO_RESOURCE, size, size);
  }
  if (icon.IsOk()) return icon;
#endif
  {
    wxLogNull quiet;
    icon = wxArtProvider::GetIcon(name, wxART_FRAME_ICON, wxSize(size, size));
  }
  if (icon.IsOk()) return icon;
  const wxString px = wxString::Format("%dx%d", size, size);
  wxFileName installed(wxStandardPaths::Get().GetExecutablePath());
  installed.RemoveLastDir();  // bin/
  installed.AppendDir("share");
  for (const wxString &dir : {wxString("icons"), wxString("hicolor"), px, wxString("apps")}) installed.AppendDir(dir);
  installed.SetFullName(name + ".png");
  icon = IconFromFile(installed.GetFullPath());
  if (icon.IsOk()) return icon;
#ifdef QX_SOURCE_ICON_DIR
  icon = IconFromFile(wxString::FromUTF8(QX_SOURCE_ICON_DIR) + wxFileName::GetPathSeparator() + name +
                      wxString::Format("-%d.png", size));
#endif
  return icon;
}

}  // namespace

wxIconBundle ProgramIcons(const std::string &name) {
  wxIconBundle icons;
  if (name.empty()) return icons;
  const wxString id = wxString::FromUTF8(name);
  for (int size : kSizes) {
    const wxIcon icon = FindIcon(id, size);
    if (icon.IsOk()) icons.AddIcon(icon);
  }
  return icons;
}

}  // namespace qx::wxicons
