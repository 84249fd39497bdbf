// The test hook of the GUI gateways: once enabled, message boxes, query
// dialogs and file dialogs are not shown but answered from a queue, and each
// box is recorded. An empty queue answers Cancel and counts as unanswered,
// which a test checks (no test may block on a modal box).
#pragma once
#include <QtCore/QString>

#include <functional>
#include <vector>

class QDialog;

namespace zq::testhook {

struct ShownBox {
  QString text;
  QString caption;
  unsigned style = 0;
  bool query = false;  // the conversion query dialog
};

void Enable();
bool Enabled();
// The answer of the next box or query dialog (a BoxResult or kQuery* value).
void PushAnswer(int answer);
// The answer of the next file dialog: an OS path, or empty for Cancel.
void PushFile(const QString& path);
// Boxes shown so far (oldest first), and the number of gateways met with an
// empty queue.
const std::vector<ShownBox>& Shown();
void ClearShown();
int Unanswered();
// Called with each screen dialog (RunModal) before its queued answer is
// taken, so that a test can set its controls as a user would.
void PrepareDialogs(std::function<void(QDialog*)> prepare);
// Answers still queued.
int Pending();

}  // namespace zq::testhook
