#pragma once

#include "app/services/CKivFonts.h"

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <memory>
#include <string>

class QSettings;

// The program's per-user settings file ($XDG_CONFIG_HOME/Zentrova/Kiv.ini): sections
// "Format", "Option" and "Settings" and the two window layouts. Every value is stored as text
// ("%d" for numbers). A value that is missing, empty or longer than 50 characters reads as its
// default; a number is the leading decimal integer of its text.
class CKivSettings
{
public:
    enum class Font
    {
        Editor,
        Output,
        Tree,
    };

    // The file of the current user, as the environment names it now.
    static std::filesystem::path DefaultFile();

    explicit CKivSettings(const std::filesystem::path& file = DefaultFile());
    ~CKivSettings();
    CKivSettings(const CKivSettings&) = delete;
    CKivSettings& operator=(const CKivSettings&) = delete;

    const std::filesystem::path& File() const noexcept { return m_file; }

    // "Format": fonts and the table toolbar. Only "No" in any case hides the toolbar.
    FontSetting ReadFont(Font font) const;
    bool ReadTableToolbar() const;
    // Writes the three fonts and the table toolbar; false when the file cannot be written.
    bool WriteFormat(const FontSetting& editor, const FontSetting& output, const FontSetting& tree,
                     bool tableToolbar);

    // "Option": only exactly "UNICODE" turns UTF-16 files on.
    bool ReadUnicodeFiles() const;
    bool WriteUnicodeFiles(bool unicode);
    // The password cipher's key; empty when none is set (the default key is never stored).
    std::u16string ReadPasswordKey() const;

    // "Settings": the theme number, 2 when absent.
    int ReadTheme() const;
    bool WriteTheme(int theme);

    // Window layouts: "KivCommandBars" (main frame) and "KivPaneLayout" (connection windows).
    QByteArray ReadLayout(const QString& name) const;
    bool WriteLayout(const QString& name, const QByteArray& state);

private:
    QString ReadText(const QString& key, const QString& fallback) const;
    int ReadNumber(const QString& key, int fallback) const;
    bool Sync();

    std::filesystem::path m_file;
    std::unique_ptr<QSettings> m_settings;
};
