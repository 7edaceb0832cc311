#pragma once

#include "app/window/IEditorTextRunner.h"

class QWidget;

// What the commands around the run use of their connection window itself: the parent of
// their dialogs, the table pane's toolbar switch and the run of a text.
class IWindowCommandsHost : public IEditorTextRunner
{
public:
    virtual QWidget& DialogParent() = 0;
    // The table pane, built when first asked for, shows its toolbar.
    virtual bool TableToolbarShown() = 0;
};
