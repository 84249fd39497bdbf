// Keys and cells of the simple map editor for its QtTests: keys go where a
// user's would (the cell editor while it is open, else the grid), cells are
// read by column kind through the editor's own column mapping.
#pragma once
#include <QtTest/QtTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTableWidget>

#include "app/conversion_page.h"
#include "gui/simple_map_editor.h"

namespace zqtest {

// The subject of a page of `direction` and kind with a host kanji system.
inline zq::MapEditorSubject Subject(zq::Direction direction, bool random, char hostType = '1') {
  zq::MapEditorSubject s;
  s.direction = direction;
  s.random = random;
  s.pcStyleHost = zq::IsPcStyleHost(hostType);
  s.page = zq::DefaultConversionPage(direction == zq::Direction::HostToWin ? zq::kPageHostToWin : zq::kPageWinToHost,
                                     hostType);
  s.page.winType = random ? zq::kPageRand : zq::kPageData;
  return s;
}

// Where keys go: the cell editor while it is open, else the grid.
inline QWidget* Target(zq::SimpleMapEditorDialog* d) {
  return !d->CellEditor()->isHidden() ? static_cast<QWidget*>(d->CellEditor()) : d->Grid();
}

inline void Key(zq::SimpleMapEditorDialog* d, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QTest::keyClick(Target(d), key, mods);
}

inline void Type(zq::SimpleMapEditorDialog* d, const QString& text) {
  for (QChar c : text) QTest::keyClick(Target(d), c.toLatin1());
}

inline void Select(zq::SimpleMapEditorDialog* d, int row, zq::MapGridColumn column) {
  d->Grid()->setCurrentCell(row, d->GridColumn(column));
}

inline QString Cell(zq::SimpleMapEditorDialog* d, int row, zq::MapGridColumn column) {
  QTableWidgetItem* item = d->Grid()->item(row, d->GridColumn(column));
  return item != nullptr ? item->text() : QString();
}

}  // namespace zqtest
