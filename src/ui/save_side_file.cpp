/*
 * Writes a text file beside the log after checking its path and asking before it replaces an
 * existing file. The text overload wraps its string in a callback and passes it to the other,
 * which does the work and returns 0 only once the file is committed.
 */
#include "ui/save_side_file.h"

#include <QFile>
#include <QMessageBox>
#include <cerrno>
#include <cstring>

#include "run/run_files.h"
#include "ui/dialog_overwrite.h"

namespace corvane {

int SaveSideFile(QWidget* pParent, const QString& strTitle, const QString& strPath,
                 const char* pszWhat, const std::vector<SGuardedPath>& vecGuarded,
                 const std::string& u8Text) {
    return SaveSideFile(pParent, strTitle, strPath, pszWhat, vecGuarded,
                        [&u8Text](CSideFile& file) { file.Write(u8Text); });
}

int SaveSideFile(QWidget* pParent, const QString& strTitle, const QString& strPath,
                 const char* pszWhat, const std::vector<SGuardedPath>& vecGuarded,
                 const std::function<void(CSideFile&)>& fnWrite) {
    const std::string u8Path = QFile::encodeName(strPath).toStdString();
    std::string u8Reason;
    // Checked before the overwrite question, so the user is not asked about a path that will be
    // refused.
    if (CheckSidePath(u8Path, pszWhat, vecGuarded, u8Reason) != 0) {
        QMessageBox::warning(pParent, strTitle, QString::fromStdString(u8Reason + "."));
        return -1;
    }
    if (OutputPathExists(u8Path)) {
        bool bOverwrite = false;
        CDialogOverwrite dialog(bOverwrite, pParent);
        dialog.DoModal(GetFileExistsQuestion(pszWhat, u8Path));
        // Declining returns -1 like a failure, but without a warning.
        if (!bOverwrite)
            return -1;
    }
    CSideFile file;
    if (file.Open(u8Path) == 0) {
        fnWrite(file);
        if (file.Commit() == 0)
            return 0;
    }
    // Copied first, because building the message may change errno.
    const int nErrno = errno;
    QMessageBox::warning(pParent, strTitle,
                         QObject::tr("%1 cannot be written: %2.")
                             .arg(strPath, QString::fromLocal8Bit(std::strerror(nErrno))));
    return -1;
}

}  // namespace corvane
