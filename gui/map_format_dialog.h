// "ﾃﾞｰﾀ形式等の入力": the data format of a simple map editor row with its
// panels; OK composes the cells (app/map_input_forms.h) and stores them.
#pragma once
#include <QtWidgets/QDialog>

#include "app/map_grid_editor.h"

namespace zq {

// Opens the dialog on `row` of `editor` and runs it; true when OK stored the row.
bool RunMapFormatDialog(QWidget* parent, MapGridEditor* editor, int row, bool dataConversion);

}  // namespace zq
