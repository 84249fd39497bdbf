// The two map editors behind a page's "マップ設定(&P)..." button: the
// detailed editor (free text, parameter files) and the simple editor (the
// table of rows, with the conversion preview). The page chooses between them
// with the small chooser and remembers the choice.
#pragma once
#include <string>

#include "app/conversion_page.h"
#include "command/direction.h"

class QWidget;

namespace zq {

// What an editor works on.
struct MapEditorSubject {
  Direction direction = Direction::HostToWin;
  bool random = false;       // random conversion (GetRand/PutRand); data otherwise
  bool pcStyleHost = false;  // host kanji system '2'/'3' (Shift-JIS/EUC style)
  ConversionPage page;       // the page as it stands: names, record lengths, options
};

// Each runs its editor modally over `parent`, starting from *mapText. On OK
// *mapText holds the text the page keeps from now on (the detailed editor's
// flattened text, the simple editor's generated text; empty for no map) and
// the result is true. On Cancel *mapText is unchanged and the result false.
bool RunDetailedMapEditor(QWidget* parent, const MapEditorSubject& subject, std::string* mapText);
bool RunSimpleMapEditor(QWidget* parent, const MapEditorSubject& subject, std::string* mapText);

}  // namespace zq
