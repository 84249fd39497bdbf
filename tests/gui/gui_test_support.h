// Shared set-up of the GUI tests: an install folder of the test's own (a
// copy of the delivered data, ZQ_HOME) and a configuration folder
// (XDG_CONFIG_HOME), the process initialised as zq-gui does, the Qt front
// end installed and the test hook answering every box.
#pragma once
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <functional>

namespace zqtest {

class GuiTestHome {
 public:
  // Copies the delivered data, sets the environment, runs InitializeProcess;
  // Ok() tells whether all went well.
  GuiTestHome();
  bool Ok() const { return ok_; }
  QString Home() const { return home_.path(); }  // the install folder
  QString Work() const { return work_.path(); }  // a scratch folder (also the current one)

 private:
  QTemporaryDir home_;
  QTemporaryDir config_;
  QTemporaryDir work_;
  bool ok_ = false;
};

// The whole content of a file (empty when it cannot be read).
QByteArray ReadAll(const QString& path);

// Whether the test hook recorded a box with this text and caption (screen
// dialogs are recorded too, with an empty text).
bool WasShown(const QString& text, const QString& caption);

// Spins the event loop until `done` or `ms` milliseconds have passed.
bool WaitFor(const std::function<bool()>& done, int ms = 20000);

}  // namespace zqtest
