// The command handlers the command table calls, one per command. Each is
// defined by its subsystem: drives/ (VirDrive and the diskette commands),
// codes/ (setup commands), convert/ (GetText, PutText), map/ (GetData,
// GetRand, PutData, PutRand). Signature: see CommandHandler in dispatch.h.
#pragma once

namespace zq {

int CmdVirDrive(const char* buffer);
int CmdIList(const char* buffer);
int CmdIDelete(const char* buffer);
int CmdIEdit(const char* buffer);
int CmdIFormat(const char* buffer);
int CmdIDiskCopy(const char* buffer);

int CmdGetText(const char* buffer);
int CmdGetData(const char* buffer);
int CmdGetRand(const char* buffer);
int CmdPutText(const char* buffer);
int CmdPutData(const char* buffer);
int CmdPutRand(const char* buffer);

int CmdAnk(const char* buffer);
int CmdEbcdic(const char* buffer);
int CmdKanji(const char* buffer);
int CmdBlockMap(const char* buffer);
int CmdComment(const char* buffer);
int CmdCTemp(const char* buffer);
int CmdCLoad(const char* buffer);
int CmdCSave(const char* buffer);

// Shell, dPrompt, Pause, Remark and the AnkAnk members: read nothing, succeed.
int CmdNoOp(const char* buffer);

}  // namespace zq
