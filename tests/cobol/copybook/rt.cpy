000100* Every field form that goes both ways: host to Windows and back.
000200 01  RT-REC.
000300     05  RT-ID               PIC 9(6).
000400     05  RT-NAME             PIC X(12).
000500     05  RT-CODE             PIC A(3).
000600     05  FILLER              PIC X(2).
000700     05  RT-AMOUNTS.
000800         10  RT-ZONED        PIC S9(5)V99.
000900         10  RT-PACKED       PIC S9(7)V99 COMP-3.
001000         10  RT-UPACKED      PIC 9(4) PACKED-DECIMAL.
001100         10  RT-BCD          PIC 9(5) COMP-6.
001200         10  RT-BIN2         PIC S9(4) COMP.
001300         10  RT-BIN4         PIC S9(9) BINARY.
001400         10  RT-BIN8         PIC S9(13)V99
001500                             USAGE IS COMPUTATIONAL-4.
001600         10  RT-UBIN         PIC 9(4) COMP.
001700     05  RT-DATE             PIC 9(8).
001800     05  RT-DATE-R REDEFINES RT-DATE.
001900         10  RT-YEAR         PIC 9(4).
002000         10  RT-MMDD         PIC 9(4).
002100     05  RT-KANJI            PIC N(4).
002200     05  RT-EDITED           PIC -Z(4)9.99.
002300     05  RT-LINES OCCURS 3 TIMES.
002400         10  RT-QTY          PIC S9(3) COMP-3.
002500         10  RT-TAG          PIC X(2).
002600     05  RT-FLAG             PIC X.
002700         88  RT-ON           VALUE "Y".
