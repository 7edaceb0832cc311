#pragma once

#include "app/services/CFileNameIconProvider.h"

#include <QFileDialog>

#include <optional>

// The program's file dialog: Qt's own widget dialog, never the platform's, whose list takes
// each file's icon and type from its name, so that listing a folder opens none of its files.
// Saving asks no confirmation to overwrite a file.
class CKivFileDialog
{
public:
    enum class Mode
    {
        Open, // an existing file
        Save, // any file name
    };

    CKivFileDialog(QWidget* parent, const QString& objectName, Mode mode, const QStringList& nameFilters,
                   const QString& defaultSuffix = {});

    // Runs the dialog modally: the chosen file, or nothing when it was cancelled.
    std::optional<QString> Ask();

private:
    CFileNameIconProvider m_iconProvider; // declared first: the dialog's file model uses it to the end
    QFileDialog m_dialog;
};
