#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "run/side_file.h"

class QWidget;

namespace corvane {

// Saves text the window made (a table of changes) to a file the user chose, as the command-line
// program writes its side files: refused when the path reaches one of vecGuarded (a warning
// names the clash), "File Exists" asked when something stands at the path, then written through
// a temporary file beside it with mode 0600. 0, or -1 when refused, cancelled or not written
// (a warning says why).
int SaveSideFile(QWidget* pParent, const QString& strTitle, const QString& strPath,
                 const char* pszWhat, const std::vector<SGuardedPath>& vecGuarded,
                 const std::string& u8Text);
// The same with the text written by fnWrite into the opened file, so a large table is never
// held whole.
int SaveSideFile(QWidget* pParent, const QString& strTitle, const QString& strPath,
                 const char* pszWhat, const std::vector<SGuardedPath>& vecGuarded,
                 const std::function<void(CSideFile&)>& fnWrite);

}  // namespace corvane
