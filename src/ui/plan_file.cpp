/*
 * Opens a saved change plan for further review and makes or reads the user's key that this needs.
 * ReadSavedPlan checks in turn that an input file is named, that the key loads, that the plan
 * reads with that key, and that the input file still has the hash recorded in the plan. The first
 * failure ends it with -1 and a message for the user.
 */
#include "ui/plan_file.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "app/key_store.h"
#include "app/settings_store.h"
#include "review/file_hash.h"
#include "review/plan_reader.h"

namespace corvane {

namespace {

QString GetErrnoText(int nErrno) {
    return QString::fromLocal8Bit(std::strerror(nErrno));
}

QString ToQPath(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

}  // namespace

// With bCreate a missing key may be made; without it the key is only read, as opening a plan needs
// the key that already exists.
int LoadUserPlanKey(bool bCreate, PlanKey& key, QString& strError) {
    const std::filesystem::path pathKey =
        CQSettingsProfileStore::GetPlanKeyFilePath(CQSettingsProfileStore::GetDefaultConfigHome());
    const std::shared_ptr<IKeyStore> pStore =
        CQSettingsProfileStore::MakePlanKeyStore(CQSettingsProfileStore::GetDefaultConfigHome());
    // Cleared so that an older error is not reported as the cause; if the store fails without
    // setting errno, the message falls back to EIO.
    errno = 0;
    if ((bCreate ? pStore->LoadOrCreateKey(key) : pStore->LoadKey(key)) == 0)
        return 0;
    if (bCreate)
        strError = QObject::tr("The plan key %1 cannot be made: %2.")
                       .arg(ToQPath(pathKey), GetErrnoText(errno != 0 ? errno : EIO));
    else
        strError = QObject::tr(
                       "No plan key can be read from %1: a plan is opened by the user who "
                       "reviewed it, with that user's settings folder. Review again to get a "
                       "new plan.")
                       .arg(ToQPath(pathKey));
    return -1;
}

int ReadSavedPlan(const QString& strPlanPath, const std::string& u8InputPath, CChangePlan& plan,
                  QString& strError) {
    const QString strName = QFileInfo(strPlanPath).fileName();
    // Emptied first and again after each later failure, so the caller never holds a plan that
    // failed a check.
    plan = CChangePlan();
    if (u8InputPath.empty()) {
        strError =
            QObject::tr("Choose the input file the plan %1 was made from first.").arg(strName);
        return -1;
    }
    PlanKey key{};
    if (LoadUserPlanKey(false, key, strError) != 0)
        return -1;
    std::string u8Error;
    if (ReadPlanFile(QFile::encodeName(strPlanPath).toStdString(), key, plan, u8Error,
                     EPlanReading::kContinueReview) != 0) {
        plan = CChangePlan();
        // The reader's reasons may be sentences of their own.
        if (!u8Error.ends_with('.'))
            u8Error += '.';
        strError = QObject::tr("The plan %1 cannot be opened: %2")
                       .arg(strName, QString::fromStdString(u8Error));
        return -1;
    }
    std::string u8Hash;
    if (HashFile(u8InputPath, u8Hash) != 0) {
        // Saved at once, because the calls that follow may change errno.
        const int nErrno = errno;
        plan = CChangePlan();
        strError = QObject::tr("The input file cannot be read: %1.").arg(GetErrnoText(nErrno));
        return -1;
    }
    if (u8Hash != plan.GetRun().m_u8InputSha256) {
        plan = CChangePlan();
        strError = QObject::tr(
                       "The plan %1 was made from another input file, or the input file has "
                       "changed since; choose the input file it was made from.")
                       .arg(strName);
        return -1;
    }
    return 0;
}

// "plan" becomes "plan.csv", while "plan.txt" and "run.2" stay as they are, since any suffix
// counts.
QString WithCsvSuffix(const QString& strPath) {
    return QFileInfo(strPath).suffix().isEmpty() ? strPath + QStringLiteral(".csv") : strPath;
}

}  // namespace corvane
