/*
 * Answers icon and type questions for a file list from QFileInfo's kind checks and an
 * extension-only MIME lookup of the name.
 */
#include "app/services/CFileNameIconProvider.h"

#include <QGuiApplication>

namespace {

QString Translated(const char* text)
{
    return QGuiApplication::translate("QAbstractFileIconProvider", text);
}

} // namespace

QMimeType CFileNameIconProvider::MimeTypeOfName(const QFileInfo& info) const
{
    // Given a name, the extension match reads neither the file nor its status.
    return m_mimeTypes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
}

QIcon CFileNameIconProvider::icon(const QFileInfo& info) const
{
    // A root is also a directory, so it is tested first; anything that is neither a directory nor
    // a regular file gets the generic file icon.
    if (info.isRoot())
        return icon(Drive);
    if (info.isDir())
        return icon(Folder);
    if (!info.isFile())
        return icon(File);
    return QIcon::fromTheme(MimeTypeOfName(info).iconName(), icon(File));
}

QString CFileNameIconProvider::type(const QFileInfo& info) const
{
    if (info.isRoot())
        return Translated("Drive");
    if (info.isDir())
        return Translated("Folder");
    if (info.isFile()) {
        const QMimeType mimeType = MimeTypeOfName(info);
        // Falls back to the MIME type's name when the database has no comment for it.
        return mimeType.comment().isEmpty() ? mimeType.name() : mimeType.comment();
    }
    if (info.isSymLink())
        return Translated("Shortcut");
    return Translated("Unknown");
}
