#include "app/settings_store.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <mutex>
#include <optional>

#include "adif/text.h"
#include "app/key_file_store.h"
#include "app/password_protector.h"
#include "app/private_folder.h"
#include "app/sealed_key_file_store.h"
#ifndef _WIN32
#include "app/secret_service_key_store.h"
#endif
#include "callbook/settings.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/private_files.h"

namespace corvane {

namespace {

QString ToQString(const std::u16string& str) {
    return QString::fromStdU16String(str);
}

QString ToQPath(const std::filesystem::path& path) {
    return QString::fromStdString(platform::PathToUtf8(path));
}

// QSettings takes the part before the slash as the INI group: section "Services" and entry "Maker"
// give "Services/Maker", stored as Maker under [Services].
QString MakeKey(const std::u16string& strSection, const std::u16string& strEntry) {
    return ToQString(strSection) + u'/' + ToQString(strEntry);
}

// Narrows a file or folder to this user (0600, a folder 0700) unless it is so already; a link
// is left alone.
void EnsurePrivate(const std::filesystem::path& path) {
    platform::MakePathPrivate(platform::PathToUtf8(path));
}

#ifdef _WIN32
// The settings of the default location on Windows: the registry, where the desktop program
// keeps its own; the INI sections are its subkeys (Corvane, Services).
const char16_t kRegistryKey[] = u"HKEY_CURRENT_USER\\Software\\Pellan\\Corvane";

// $XDG_CONFIG_HOME when set to an absolute path: Windows has no such variable of its own, so one
// that is set asks for the settings in a file there, as on Linux (the tests, a portable setup).
std::optional<QString> GetXdgConfigHome() {
    const QString qstrHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (qstrHome.isEmpty() || !QDir::isAbsolutePath(qstrHome))
        return std::nullopt;
    return qstrHome;
}
#endif

}  // namespace

struct CQSettingsProfileStore::SImpl {
    std::filesystem::path pathFolder;
    std::filesystem::path pathFile;
    QString qstrFile;
    // IniFormat for a file; NativeFormat for the registry, where qstrFile names the key.
    QSettings::Format eFormat = QSettings::IniFormat;
    std::unique_ptr<CPasswordProtector> pProtector;
    // Serialises this process's writes with the mode fixes that follow them.
    std::mutex mutexWrite;
    std::atomic<int> nLastWrite{0};
    // Since the last CheckWrites: a write that did not reach the file, a secret without a key.
    std::atomic<bool> bFileFailed{false};
    std::atomic<bool> bKeyFailed{false};

    // Creates the folder (0700) and the file (0600) before QSettings does, so neither ever
    // exists with wider modes; QSettings' save-and-rename keeps the mode of the file it
    // replaces.
    void PrepareFile() {
        if (eFormat != QSettings::IniFormat)
            return;
        CreatePrivateFolder(pathFolder.parent_path());
        if (platform::MakePrivateFolder(platform::PathToUtf8(pathFolder)) != 0) {
            EnsurePrivate(pathFolder);
        }
        int fd = platform::OpenFile(
            platform::PathToUtf8(pathFile),
            platform::kOpenWrite | platform::kOpenCreate | platform::kOpenExclusive, 0600);
        if (fd >= 0) {
            platform::CloseFile(fd);
        } else {
            EnsurePrivate(pathFile);
        }
    }

    void Write(const QString& qstrKey, const QVariant& value) {
        std::lock_guard<std::mutex> lock(mutexWrite);
        PrepareFile();
        QSettings settings(qstrFile, eFormat);
        const QVariant previous = settings.value(qstrKey);
        settings.setValue(qstrKey, value);
        settings.sync();
        nLastWrite = settings.status() == QSettings::NoError && IsWritten(qstrKey, value) ? 0 : -1;
        if (nLastWrite != 0) {
            bFileFailed = true;
            // QSettings keeps a write it could not save for the process's later reads: the
            // value goes back, so this process reads what the file holds.
            if (previous.isValid())
                settings.setValue(qstrKey, previous);
            else
                settings.remove(qstrKey);
            settings.sync();
        }
        if (eFormat == QSettings::IniFormat)
            EnsurePrivate(pathFile);
    }

    // Whether the file now holds the value: QSettings reports no error for a file it cannot
    // replace when the folder refuses the new one (an immutable or read-only file), so the
    // file is read again.
    bool IsWritten(const QString& qstrKey, const QVariant& value) {
        if (eFormat == QSettings::IniFormat && !platform::MayWrite(platform::PathToUtf8(pathFile)))
            return false;
        QSettings settings(qstrFile, eFormat);
        return settings.status() == QSettings::NoError &&
               settings.value(qstrKey).toString() == value.toString();
    }

    // The stored text, or no value when the entry is absent.
    std::optional<std::u16string> Read(const QString& qstrKey) {
        QSettings settings(qstrFile, eFormat);
        QVariant value = settings.value(qstrKey);
        if (!value.isValid()) {
            return std::nullopt;
        }
        // An unquoted value with commas, written by hand, reads as a list.
        if (value.typeId() == QMetaType::QStringList) {
            return value.toStringList().join(u", ").toStdU16String();
        }
        return value.toString().toStdU16String();
    }
};

#ifdef _WIN32
CQSettingsProfileStore::CQSettingsProfileStore() : m_pImpl(std::make_unique<SImpl>()) {
    const std::filesystem::path pathHome = GetDefaultConfigHome();
    if (GetXdgConfigHome()) {
        m_pImpl->pathFile = GetSettingsFilePath(pathHome);
        m_pImpl->pathFolder = m_pImpl->pathFile.parent_path();
        m_pImpl->qstrFile = ToQPath(m_pImpl->pathFile);
        m_pImpl->pProtector = std::make_unique<CPasswordProtector>(MakeDefaultKeyStores(pathHome));
        return;
    }
    m_pImpl->qstrFile = ToQString(kRegistryKey);
    m_pImpl->eFormat = QSettings::NativeFormat;
    m_pImpl->pathFile = std::filesystem::path(std::u16string(kRegistryKey));
    m_pImpl->pathFolder = GetKeyFilePath(pathHome).parent_path();
    m_pImpl->pProtector = std::make_unique<CPasswordProtector>(MakeDefaultKeyStores(pathHome));
}
#else
CQSettingsProfileStore::CQSettingsProfileStore() : CQSettingsProfileStore(GetDefaultConfigHome()) {}
#endif

CQSettingsProfileStore::CQSettingsProfileStore(const std::filesystem::path& pathConfigHome)
    : CQSettingsProfileStore(pathConfigHome, MakeDefaultKeyStores(pathConfigHome)) {}

CQSettingsProfileStore::CQSettingsProfileStore(const std::filesystem::path& pathConfigHome,
                                               std::vector<std::shared_ptr<IKeyStore>> vecKeyStores)
    : m_pImpl(std::make_unique<SImpl>()) {
    // The folder and the Qt path are derived from the file path, so it has to be set first.
    m_pImpl->pathFile = GetSettingsFilePath(pathConfigHome);
    m_pImpl->pathFolder = m_pImpl->pathFile.parent_path();
    m_pImpl->qstrFile = ToQPath(m_pImpl->pathFile);
    m_pImpl->pProtector = std::make_unique<CPasswordProtector>(std::move(vecKeyStores));
}

// Defined here because the header only declares SImpl, and unique_ptr needs the complete type to
// delete it.
CQSettingsProfileStore::~CQSettingsProfileStore() = default;

int CQSettingsProfileStore::GetProfileInt(const std::u16string& strSection,
                                          const std::u16string& strEntry, int nDefault) {
    std::optional<std::u16string> optValue = m_pImpl->Read(MakeKey(strSection, strEntry));
    // The default stands in only for an absent entry. One that is present goes to ReadLeadingInt,
    // whatever its text.
    return optValue ? ReadLeadingInt(*optValue) : nDefault;
}

void CQSettingsProfileStore::WriteProfileInt(const std::u16string& strSection,
                                             const std::u16string& strEntry, int nValue) {
    m_pImpl->Write(MakeKey(strSection, strEntry), QVariant(nValue));
}

std::u16string CQSettingsProfileStore::GetProfileString(const std::u16string& strSection,
                                                        const std::u16string& strEntry,
                                                        const std::u16string& strDefault) {
    std::optional<std::u16string> optValue = m_pImpl->Read(MakeKey(strSection, strEntry));
    return optValue ? *optValue : strDefault;
}

void CQSettingsProfileStore::WriteProfileString(const std::u16string& strSection,
                                                const std::u16string& strEntry,
                                                const std::u16string& strValue) {
    m_pImpl->Write(MakeKey(strSection, strEntry), QVariant(ToQString(strValue)));
}

std::u16string CQSettingsProfileStore::GetProfilePassword() {
    return GetProfileSecret(settings::kPassword);
}

void CQSettingsProfileStore::WriteProfilePassword(const std::u16string& strPassword) {
    WriteProfileSecret(settings::kPassword, strPassword);
}

std::u16string CQSettingsProfileStore::GetProfileSecret(const SSettingName& key) {
    // An absent entry reads as the empty string, which has no marker and so comes back empty.
    return m_pImpl->pProtector->Unprotect(GetProfileString(key.m_pszSection, key.m_pszEntry, u""));
}

void CQSettingsProfileStore::WriteProfileSecret(const SSettingName& key,
                                                const std::u16string& strSecret) {
    std::u16string strStored;
    if (m_pImpl->pProtector->Protect(strSecret, strStored) != 0) {
        m_pImpl->nLastWrite = -1;
        m_pImpl->bKeyFailed = true;
        return;
    }
    WriteProfileString(key.m_pszSection, key.m_pszEntry, strStored);
}

int CQSettingsProfileStore::GetLastWriteResult() const {
    return m_pImpl->nLastWrite;
}

int CQSettingsProfileStore::CheckWrites(std::u16string& strReason) {
    const bool bFile = m_pImpl->bFileFailed.exchange(false);
    const bool bKey = m_pImpl->bKeyFailed.exchange(false);
    if (!bFile && !bKey)
        return 0;
    const std::u16string strFile = FromUtf8(m_pImpl->pathFile.string());
    const std::u16string strKeyFile =
        FromUtf8((m_pImpl->pathFolder / GetKeyFilePath({}).filename()).string());
#ifdef _WIN32
    strReason = bKey ? u"no key to protect the password could be had (the key file " + strKeyFile +
                           u", sealed for this user, cannot be read or written)"
                     : (m_pImpl->eFormat == QSettings::IniFormat ? u"the settings file "
                                                                 : u"the registry key ") +
                           strFile + u" cannot be written";
#else
    strReason = bKey ? u"no key to protect the password could be had (the keyring is out of "
                       u"reach and the key file " +
                           strKeyFile + u" cannot be read or written)"
                     : u"the settings file " + strFile + u" cannot be written";
#endif
    return -1;
}

std::filesystem::path CQSettingsProfileStore::GetDefaultConfigHome() {
    // The same folder QSettings itself uses for user-scope INI files (on Windows the user's
    // local application data, where it honours no XDG_CONFIG_HOME).
#ifdef _WIN32
    QString qstrHome = GetXdgConfigHome().value_or(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
#else
    QString qstrHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
#endif
    return platform::Utf8ToPath(qstrHome.toStdString());
}

std::filesystem::path CQSettingsProfileStore::GetSettingsFilePath(
    const std::filesystem::path& pathConfigHome) {
    return pathConfigHome / "Pellan" / "Corvane.conf";
}

std::filesystem::path CQSettingsProfileStore::GetKeyFilePath(
    const std::filesystem::path& pathConfigHome) {
    return pathConfigHome / "Pellan" / "Corvane.key";
}

std::filesystem::path CQSettingsProfileStore::GetPlanKeyFilePath(
    const std::filesystem::path& pathConfigHome) {
    return pathConfigHome / "Pellan" / "Corvane.plan-key";
}

std::vector<std::shared_ptr<IKeyStore>> CQSettingsProfileStore::MakeDefaultKeyStores(
    const std::filesystem::path& pathConfigHome) {
#ifdef _WIN32
    // The system seals the key for the user; a key file in the clear would be weaker.
    return {std::make_shared<CSealedKeyFileStore>(GetKeyFilePath(pathConfigHome))};
#else
    // One keyring connection per process, so an unreachable keyring is waited for once.
    static const std::shared_ptr<CSecretServiceKeyStore> s_pSecretService =
        std::make_shared<CSecretServiceKeyStore>();
    return {s_pSecretService, std::make_shared<CKeyFileStore>(GetKeyFilePath(pathConfigHome))};
#endif
}

std::shared_ptr<IKeyStore> CQSettingsProfileStore::MakePlanKeyStore(
    const std::filesystem::path& pathConfigHome) {
#ifdef _WIN32
    return std::make_shared<CSealedKeyFileStore>(GetPlanKeyFilePath(pathConfigHome));
#else
    return std::make_shared<CKeyFileStore>(GetPlanKeyFilePath(pathConfigHome));
#endif
}

const std::filesystem::path& CQSettingsProfileStore::GetSettingsFile() const {
    return m_pImpl->pathFile;
}

}  // namespace corvane
