#pragma once

#include <QIcon>

#include <vector>

// The program's images, drawn in code: the toolbar commands' icons (16 x 16 and 28 x 24),
// the bitmaps of the caption bar, the docking panes and the about box, and the table tree's
// image list.
class CKivImages
{
public:
    // The icon of a command; a null icon for a command without one.
    static QIcon CommandIcon(int id);
    // A bitmap resource (197, 198, 199, 201 or one of the tree bitmaps) as an icon.
    static QIcon BitmapIcon(int resource);
    // The table tree's 21 images, index 0 first.
    static std::vector<QIcon> TreeImages();
};
