// Placeholder until the detailed map editor lands: nothing is opened and the
// page keeps its map.
#include "gui/map_editors.h"

namespace zq {

bool RunDetailedMapEditor(QWidget*, const MapEditorSubject&, std::string*) { return false; }

}  // namespace zq
