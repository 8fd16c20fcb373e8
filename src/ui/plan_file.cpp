#include "ui/plan_file.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "review/file_hash.h"
#include "review/plan_csv.h"

namespace corvane {

namespace {

QString GetErrnoText(int nErrno) {
    return QString::fromLocal8Bit(std::strerror(nErrno));
}

}  // namespace

int ReadPlanFile(const QString& strPlanPath, const std::string& u8InputPath, CChangePlan& plan,
                 QString& strError) {
    const QString strName = QFileInfo(strPlanPath).fileName();
    plan = CChangePlan();
    if (u8InputPath.empty()) {
        strError =
            QStringLiteral("Choose the input file the plan %1 was made from first.").arg(strName);
        return -1;
    }
    std::string u8Text;
    if (ReadTextFile(QFile::encodeName(strPlanPath).toStdString(), u8Text) != 0) {
        strError = QStringLiteral("%1 cannot be read: %2.").arg(strName, GetErrnoText(errno));
        return -1;
    }
    std::string u8Error;
    if (ParsePlanCsv(u8Text, plan, u8Error, true) != 0) {
        plan = CChangePlan();
        strError = QStringLiteral("%1 is not a plan that can be read: %2.")
                       .arg(strName, QString::fromStdString(u8Error));
        return -1;
    }
    std::string u8Hash;
    if (HashFile(u8InputPath, u8Hash) != 0) {
        const int nErrno = errno;
        plan = CChangePlan();
        strError = QStringLiteral("The input file cannot be read: %1.").arg(GetErrnoText(nErrno));
        return -1;
    }
    if (u8Hash != plan.GetRun().m_u8InputSha256) {
        plan = CChangePlan();
        strError = QStringLiteral(
                       "The plan %1 was made from another input file, or the input "
                       "file has changed since; choose the input file it was made "
                       "from.")
                       .arg(strName);
        return -1;
    }
    return 0;
}

QString WithCsvSuffix(const QString& strPath) {
    return QFileInfo(strPath).suffix().isEmpty() ? strPath + QStringLiteral(".csv") : strPath;
}

}  // namespace corvane
