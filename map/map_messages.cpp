#include <array>
#include <mutex>
#include <string>

#include "command/errors.h"
#include "platform/encoding.h"

namespace zq {
namespace {

// The map compiler's messages by number (UTF-8 here, CP932 when handed out).
// Several numbers share a text: the number tells where the compiler stopped.
constexpr const char* kMapMessages[78] = {
    "プログラムエラーが発生しました！",  // 0 shown for any number outside 0-77
    "項目に誤りがあります．",  // 1 unknown item keyword
    "ピクチャを正しく指定してください．",  // 2 bad or missing picture
    "幅指定が不正です．",  // 3 bad width expression
    "引数を正しく指定してください．",  // 4 bad year rule, delimiter or date mask
    "日付マスクを正しく指定してください．",  // 5 `Date` with one mask only
    "Didoz宣言から始めてください．",  // 6 "{" not followed by Didoz, or "{" inside an item list
    "Didoz宣言に誤りがあります．",  // 7 Didoz not followed by "98}"
    "余分な文字が検出されました．",  // 8 anything but a procedure after the declaration
    "手続きが一つもありません．",  // 9 no procedure
    "呼び出し先の不明なCall文があります．",  // 10 a called procedure is never defined
    "手続き名がないか、手続き名の記述に誤りがあります．",  // 11 Proc without a valid name
    "Procタグ以外はここには書けません．",  // 12 other statement at procedure level
    "余分な記述があるか、}で閉じる必要があります．",  // 13 Proc or EndProc not closed
    "手続きを二重定義しています．",  // 14 procedure defined twice, or the name is a label
    "名標が多すぎます．",  // 15 name table full at Proc or label
    "Procに対応するEndProcがありません．",  // 16 procedure body closed by another keyword
    "Didoz文の記述が途切れています．",  // 17 text ends inside a procedure
    "名標の記述に誤りがあります．",  // 18 malformed label
    "Didoz文の記述に誤りがあります．",  // 19 statement keyword is no known name
    "Didoz文の記述に誤りがあります．",  // 20 known name that is no statement
    "名標を二重定義しています．",  // 21 label already in use
    "予約された名標は使えません．",  // 22 reserved word as procedure name or label
    "名標を削除中にエラーが発生しました．",  // 23 label could not be closed
    "名標はつけられません．",  // 24 label where none is allowed
    "ループ回数の指定に誤りがあります．",  // 25 loop count not an integer
    "ループ回数は0～32767の範囲で指定してください．",  // 26 loop count out of range
    "余分な記述があるか、}で閉じる必要があります．",  // 27 Loop not closed
    "Loopに対応するEndLoopがありません．",  // 28 loop body closed by another keyword
    "余分な記述があるか、}で閉じる必要があります．",  // 29 EndLoop not closed
    "Select文の型が不正です．",  // 30 bad Select type
    "余分な記述があるか、}で閉じる必要があります．",  // 31 Select not closed
    "Select節に変換文がありません．",  // 32 no selector items
    "Select文の記述が途切れています．",  // 33 text ends after the selector
    "Case節の記述に誤りがあります．",  // 34 no name after the selector's "{"
    "Select文には、一つ以上のCase節が必要です．",  // 35 first clause is not Case
    "余分な記述があるか、}で閉じる必要があります．",  // 36 ElseCase not closed
    "Selectに対応するEndSelectがありません．",  // 37 selection closed by another keyword
    "余分な記述があるか、}で閉じる必要があります．",  // 38 EndSelect not closed
    "余分な記述があるか、}で閉じる必要があります．",  // 39 Case values not closed
    "Case値の指定に誤りがあります．",  // 40 Int: bad value
    "整数とMin、Max以外は指定できません．",  // 41 Int: other name
    "Case値の範囲指定に誤りがあります．",  // 42 Int: bad range
    "Case値の値がありません．",  // 43 Int: no value
    "Case値の指定は32個までです．",  // 44 Int: over 32 values
    "Case値の指定に誤りがあります．",  // 45 Dec: bad value
    "小数とMin、Max以外は指定できません．",  // 46 Dec: other name
    "Case値の範囲指定に誤りがあります．",  // 47 Dec: bad range
    "Case値の値がありません．",  // 48 Dec: no value
    "Case値の指定は32個までです．",  // 49 Dec: over 32 values
    "Case値の指定に誤りがあります．",  // 50 Str: bad value
    "文字列とSpace、LowValue、HighValue以外は指定できません．",  // 51 Str: other name
    "Case値の範囲指定に誤りがあります．",  // 52 Str: bad range
    "Case値の値がありません．",  // 53 Str: no value
    "Case値の指定は32個までです．",  // 54 Str: over 32 values
    "手続き名の指定に誤りがあります．",  // 55 Call without a name
    "余分な記述があるか、}で閉じる必要があります．",  // 56 Call not closed
    "手続き名を指定してください．",  // 57 Call of a name that is no procedure
    "名標が多すぎます．",  // 58 name table full at Call
    "Return文の記述に誤りがあります．",  // 59 bad Return operand
    "余分な記述があるか、}で閉じる必要があります．",  // 60 Return not closed
    "返り値は-32768～32767の範囲で指定してください．",  // 61 Return value out of range
    "システム変数以外は指定できません．",  // 62 Return of a name that is no system variable
    "Break文は構造文の中だけに指定できます．",  // 63 Break outside Loop and Select
    "構造名が違います．",  // 64 bad token after Break
    "構造名が違います．",  // 65 Break name is no open structure label
    "Break文の記述に誤りがあります．",  // 66 after the label neither "}" nor ","
    "Break文の記述に誤りがあります．",  // 67 bad break code
    "システム変数以外は指定できません．",  // 68 break code name is no system variable
    "ブレークコードは-32768～32767の範囲で指定してください．",  // 69 break code out of range
    "余分な記述があるか、}で閉じる必要があります．",  // 70 Break not closed
    "Quit文の記述に誤りがあります．",  // 71 bad first Quit operand
    "RecSkip、RecDone以外は指定できません．",  // 72 other name
    "Quit文の記述に誤りがあります．",  // 73 after RecSkip/RecDone neither "}" nor ","
    "Quit文の記述に誤りがあります．",  // 74 bad token after ","
    "Continue、EOF以外は指定できません．",  // 75 other name after ","
    "余分な記述があるか、}で閉じる必要があります．",  // 76 Quit not closed
    "２進ピクチャを正しく指定してください．",  // 77 bad or missing binary picture
};

}  // namespace

const std::string& MapErrorText(int index) {
  static std::array<std::string, 78> texts;
  static std::once_flag once;
  std::call_once(once, [] {
    for (size_t i = 0; i < texts.size(); ++i) texts[i] = Utf8ToCp932(kMapMessages[i]);
  });
  if (index < 0 || index >= 78) index = 0;
  return texts[index];
}

}  // namespace zq
