      * The COBOL side of the PutData benchmark: reads comma-delimited
      * CR LF lines of display text (as get_data writes them) and writes
      * the 54-byte host records back: NUMVAL of each numeric field into
      * its zoned, packed or binary field, the dates into their digits.
      * Usage: put_data WINDOWS-FILE HOST-FILE
       IDENTIFICATION DIVISION.
       PROGRAM-ID. PUT-DATA.
       ENVIRONMENT DIVISION.
       INPUT-OUTPUT SECTION.
       FILE-CONTROL.
           SELECT WIN-FILE ASSIGN TO DYNAMIC WIN-NAME
               ORGANIZATION IS LINE SEQUENTIAL.
           SELECT HOST-FILE ASSIGN TO DYNAMIC HOST-NAME
               ORGANIZATION IS SEQUENTIAL.
       DATA DIVISION.
       FILE SECTION.
       FD WIN-FILE.
       01 WIN-REC          PIC X(112).
       FD HOST-FILE.
       COPY "host_record.cpy".
       WORKING-STORAGE SECTION.
       01 HOST-NAME        PIC X(256).
       01 WIN-NAME         PIC X(256).
       01 FIELDS.
          05 T1            PIC X(20).
          05 T2            PIC X(20).
          05 T3            PIC X(20).
          05 T4            PIC X(20).
          05 T5            PIC X(20).
          05 T6            PIC X(20).
          05 T7            PIC X(20).
          05 T8            PIC X(20).
          05 T9            PIC X(20).
          05 T10           PIC X(20).
       PROCEDURE DIVISION.
           ACCEPT WIN-NAME FROM ARGUMENT-VALUE
           ACCEPT HOST-NAME FROM ARGUMENT-VALUE
           OPEN INPUT WIN-FILE
           OPEN OUTPUT HOST-FILE
           PERFORM FOREVER
               READ WIN-FILE AT END EXIT PERFORM END-READ
               UNSTRING WIN-REC DELIMITED BY ","
                   INTO T1 T2 T3 T4 T5 T6 T7 T8 T9 T10
               COMPUTE H-ZONE-S72 = FUNCTION NUMVAL(T1)
               COMPUTE H-PACK-S92 = FUNCTION NUMVAL(T2)
               COMPUTE H-BIN-S9 = FUNCTION NUMVAL(T3)
               MOVE T4(1:4) TO H-DATE8-Y
               MOVE T4(6:2) TO H-DATE8-M
               MOVE T4(9:2) TO H-DATE8-D
               COMPUTE H-ZONE-5 = FUNCTION NUMVAL(T5)
               COMPUTE H-PACK-S5 = FUNCTION NUMVAL(T6)
               COMPUTE H-BIN-S4 = FUNCTION NUMVAL(T7)
               COMPUTE H-PACK-S132 = FUNCTION NUMVAL(T8)
               COMPUTE H-ZONE-S3 = FUNCTION NUMVAL(T9)
               MOVE T10(3:2) TO H-DATE6-Y
               MOVE T10(6:2) TO H-DATE6-M
               MOVE T10(9:2) TO H-DATE6-D
               WRITE HOST-REC
           END-PERFORM
           CLOSE WIN-FILE HOST-FILE
           STOP RUN.
