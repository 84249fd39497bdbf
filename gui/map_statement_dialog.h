// "Didoz 文の入力": the statement of a simple map editor row, a panel per
// choice; OK stores the statement kind and its argument.
#pragma once
#include <QtWidgets/QDialog>

#include "app/map_grid_editor.h"

namespace zq {

// Opens the dialog on `row` with `choice` (0 ｺﾒﾝﾄ, 1-13 Didoz ... Quit)
// chosen and runs it; true when OK stored the row.
bool RunMapStatementDialog(QWidget* parent, MapGridEditor* editor, int row, int choice);

}  // namespace zq
