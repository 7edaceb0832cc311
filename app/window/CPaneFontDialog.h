#pragma once

#include <QFont>

#include <optional>

class QWidget;

// The font dialog of a pane's font command. It opens on the family, style and size the pane
// shows; OK with a font other than the one it opened on gives that font, Cancel or OK without
// a change gives none, so the pane keeps its font as it is.
std::optional<QFont> ChoosePaneFont(const QFont& shown, QWidget* parent);

// The font the dialog opens on for a pane's font: the family it renders with, its size in
// points and the family's style of its weight and slant by name, since a dialog that finds no
// style by name opens on the family's first one.
QFont PaneFontForDialog(const QFont& shown);
