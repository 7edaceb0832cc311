#pragma once

#include <QAbstractFileIconProvider>
#include <QMimeDatabase>

// Icons and types for a file list from the file's name and kind alone. Qt's own provider
// reads a file whose name does not tell its type, which blocks on a file such as /proc/kmsg
// and opens whatever a folder holds; this one never opens a listed file.
class CFileNameIconProvider : public QAbstractFileIconProvider
{
public:
    using QAbstractFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;

private:
    QMimeType MimeTypeOfName(const QFileInfo& info) const;

    QMimeDatabase m_mimeTypes;
};
