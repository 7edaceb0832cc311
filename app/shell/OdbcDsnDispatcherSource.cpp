/*
 * Adapts the dispatcher's data-source records into the name and description pairs that the picker
 * model takes, keeping their order; the dispatcher is looked up on each call.
 */
#include "app/shell/OdbcDsnDispatcherSource.h"

#include "OdbcClientLib/ZnOdbcDispatcher.h"

namespace Zentrova {

OdbcDsnListSource MakeDispatcherDsnSource() {
  return [](Architecture architecture) {
    std::vector<std::pair<std::u16string, std::u16string>> list;
    for (auto &entry :
         ZnOdbcDispatcher::Instance().GetDataSources(architecture))
      list.emplace_back(std::move(entry.name), std::move(entry.description));
    return list;
  };
}

} // namespace Zentrova
