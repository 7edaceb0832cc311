#pragma once

#include "app/shell/OdbcDsnPickerModel.h"

namespace Zentrova {

// The data-source lists of the ODBC client library's process-wide dispatcher,
// for the picker's model. Creating the dispatcher (loading the driver manager)
// and listing may throw; the model reports that for the architecture it asked.
OdbcDsnListSource MakeDispatcherDsnSource();

} // namespace Zentrova
