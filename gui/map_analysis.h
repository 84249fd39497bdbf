// The commands of ﾂｰﾙ → ﾏｯﾌﾟ解析: binary and text dumps of a conversion
// page's compiled map, tracing on and off, and the trace written out. They
// run on the GUI thread between runs only (the compiled map and the trace
// buffers are the core's, unlocked); file errors are shown by the core.
#pragma once

class QWidget;

namespace zq {

struct ConversionPage;

// Asks for the dump file (default "Zqgmap.bin", "Zqpmap.bin", "Zqgmap.txt"
// or "Zqpmap.txt") and writes the dump of the page's map for `direction`
// (0 host -> Windows, 1 Windows -> host). A page without a map dumps "Ank".
void DumpPageMap(QWidget* owner, const ConversionPage& page, int direction, bool binary);

// "Amﾄﾚｰｽ出力": the warning "トレースデータがありません！" when tracing was
// never on, else a save dialog ("Zqtrace.txt") and the trace as text.
void OutputMapTrace(QWidget* owner);

}  // namespace zq
