/*
 * Reads and writes the per-user INI file through one QSettings object. Reads go through ReadText,
 * which rejects empty and over-long values, and ReadNumber, which takes the leading integer of
 * that text. Every writer stores text and then calls Sync, so its return tells whether the file
 * was written. The font keys are a three-row table indexed by the Font enum.
 */
#include "app/frame/CKivSettings.h"

#include "app/shell/PasswordCipher.h"
#include "app/shell/ShellText.h"
#include "platform/ProgramDirectory.h"

#include <QSettings>

#include <array>

namespace {

// A stored text is read into a buffer of 100 bytes: at most 50 characters fit.
constexpr int kMaxStoredChars = 50;

struct FontKeys
{
    const char* faceName;
    const char* height;
    const char* weight;
};

// Rows are in the order Editor, Output, Tree: ReadFont indexes them by the enum's value and
// WriteFormat by argument order, so both must match this order.
constexpr std::array<FontKeys, 3> kFontKeys{{
    {"Format/Sql_Font", "Format/Sql_PointSize", "Format/Sql_Weight"},
    {"Format/Out_Font", "Format/Out_PointSize", "Format/Out_Weight"},
    {"Format/Tree_Font", "Format/Tree_PointSize", "Format/Tree_Weight"},
}};
constexpr const char* kTableToolbarKey = "Format/Table_ToolBar";
constexpr const char* kFileFormatKey = "Option/File_Format";
constexpr const char* kThemeKey = "Settings/Theme";
constexpr int kDefaultTheme = 2;

QString Number(int value)
{
    return QString::number(value);
}

} // namespace

std::filesystem::path CKivSettings::DefaultFile()
{
    return Zentrova::Platform::UserConfigDirectory() / "Kiv.ini";
}

CKivSettings::CKivSettings(const std::filesystem::path& file)
    : m_file(file),
      m_settings(std::make_unique<QSettings>(QString::fromStdString(file.string()), QSettings::IniFormat))
{}

CKivSettings::~CKivSettings() = default;

QString CKivSettings::ReadText(const QString& key, const QString& fallback) const
{
    const QString text = m_settings->value(key).toString();
    // For example, a 51-character face name reads as the default face, not a cut-down one.
    if (text.isEmpty() || text.size() > kMaxStoredChars)
        return fallback;
    return text;
}

int CKivSettings::ReadNumber(const QString& key, int fallback) const
{
    const QString text = ReadText(key, {});
    if (text.isEmpty())
        return fallback;
    // For example, "12pt" reads as 12. A stored "0" is not empty, so it gives 0 rather than the
    // fallback.
    return Zentrova::LeadingInt32(text.toStdU16String());
}

FontSetting CKivSettings::ReadFont(Font font) const
{
    const FontKeys& keys = kFontKeys[static_cast<std::size_t>(font)];
    // The defaults are applied field by field, so a missing weight falls back while a stored face
    // name is kept.
    const FontSetting defaults;
    FontSetting setting;
    setting.faceName = ReadText(keys.faceName, QString::fromStdU16String(defaults.faceName)).toStdU16String();
    setting.height = ReadNumber(keys.height, defaults.height);
    setting.weight = ReadNumber(keys.weight, defaults.weight);
    return setting;
}

bool CKivSettings::ReadTableToolbar() const
{
    // A missing value reads as "Yes". Both "no" and "NO" hide the toolbar, while any other text
    // such as "maybe" shows it.
    return ReadText(kTableToolbarKey, "Yes").compare("No", Qt::CaseInsensitive) != 0;
}

bool CKivSettings::WriteFormat(const FontSetting& editor, const FontSetting& output, const FontSetting& tree,
                               bool tableToolbar)
{
    const std::array<const FontSetting*, 3> fonts{&editor, &output, &tree};
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        m_settings->setValue(kFontKeys[i].faceName, QString::fromStdU16String(fonts[i]->faceName));
        m_settings->setValue(kFontKeys[i].height, Number(fonts[i]->height));
        m_settings->setValue(kFontKeys[i].weight, Number(fonts[i]->weight));
    }
    m_settings->setValue(kTableToolbarKey, tableToolbar ? "Yes" : "No");
    return Sync();
}

bool CKivSettings::ReadUnicodeFiles() const
{
    // The comparison is exact and case-sensitive, so "unicode" reads as false.
    return m_settings->value(kFileFormatKey).toString() == "UNICODE";
}

bool CKivSettings::WriteUnicodeFiles(bool unicode)
{
    m_settings->setValue(kFileFormatKey, unicode ? "UNICODE" : "ASCII");
    return Sync();
}

std::u16string CKivSettings::ReadPasswordKey() const
{
    // The key name comes from PasswordCipher and is converted with its explicit length. Unlike
    // ReadText, this read has no length limit and no fallback.
    return m_settings
        ->value(QString::fromUtf8(Zentrova::PasswordCipher::kKeySetting.data(),
                                  static_cast<qsizetype>(Zentrova::PasswordCipher::kKeySetting.size())))
        .toString()
        .toStdU16String();
}

int CKivSettings::ReadTheme() const
{
    return ReadNumber(kThemeKey, kDefaultTheme);
}

bool CKivSettings::WriteTheme(int theme)
{
    m_settings->setValue(kThemeKey, Number(theme));
    return Sync();
}

QByteArray CKivSettings::ReadLayout(const QString& name) const
{
    // Layouts bypass ReadText: a byte array of any length, which is empty when missing.
    return m_settings->value(name).toByteArray();
}

bool CKivSettings::WriteLayout(const QString& name, const QByteArray& state)
{
    m_settings->setValue(name, state);
    return Sync();
}

bool CKivSettings::Sync()
{
    m_settings->sync();
    // sync writes pending values; a status other than NoError, such as an access error, makes the
    // writer report false.
    return m_settings->status() == QSettings::NoError;
}
