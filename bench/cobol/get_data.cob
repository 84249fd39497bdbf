      * The COBOL side of the GetData benchmark: reads the 54-byte host
      * records and writes each as one comma-delimited CR LF line of
      * display text, the same conversions as the zq map (zoned, packed
      * and binary fields edited with zero suppression and a floating
      * minus, dates as yyyy/mm/dd, two-digit years windowed at 30).
      * Usage: get_data HOST-FILE OUTPUT-FILE
       IDENTIFICATION DIVISION.
       PROGRAM-ID. GET-DATA.
       ENVIRONMENT DIVISION.
       INPUT-OUTPUT SECTION.
       FILE-CONTROL.
           SELECT HOST-FILE ASSIGN TO DYNAMIC HOST-NAME
               ORGANIZATION IS SEQUENTIAL
               FILE STATUS IS HOST-STATUS.
           SELECT WIN-FILE ASSIGN TO DYNAMIC WIN-NAME
               ORGANIZATION IS LINE SEQUENTIAL.
       DATA DIVISION.
       FILE SECTION.
       FD HOST-FILE.
       COPY "host_record.cpy".
       FD WIN-FILE.
       01 WIN-REC          PIC X(112).
       WORKING-STORAGE SECTION.
       01 HOST-NAME        PIC X(256).
       01 WIN-NAME         PIC X(256).
       01 HOST-STATUS      PIC XX.
       COPY "win_line.cpy".
       PROCEDURE DIVISION.
           ACCEPT HOST-NAME FROM ARGUMENT-VALUE
           ACCEPT WIN-NAME FROM ARGUMENT-VALUE
           OPEN INPUT HOST-FILE
           OPEN OUTPUT WIN-FILE
           PERFORM FOREVER
               READ HOST-FILE AT END EXIT PERFORM END-READ
               MOVE H-ZONE-S72 TO W-ZONE-S72
               MOVE H-PACK-S92 TO W-PACK-S92
               MOVE H-BIN-S9 TO W-BIN-S9
               MOVE H-DATE8-Y TO W-DATE8-Y
               MOVE H-DATE8-M TO W-DATE8-M
               MOVE H-DATE8-D TO W-DATE8-D
               MOVE H-ZONE-5 TO W-ZONE-5
               MOVE H-PACK-S5 TO W-PACK-S5
               MOVE H-BIN-S4 TO W-BIN-S4
               MOVE H-PACK-S132 TO W-PACK-S132
               MOVE H-ZONE-S3 TO W-ZONE-S3
               IF H-DATE6-Y < 30
                   COMPUTE W-DATE6-Y = 2000 + H-DATE6-Y
               ELSE
                   COMPUTE W-DATE6-Y = 1900 + H-DATE6-Y
               END-IF
               MOVE H-DATE6-M TO W-DATE6-M
               MOVE H-DATE6-D TO W-DATE6-D
               WRITE WIN-REC FROM WIN-LINE
           END-PERFORM
           CLOSE HOST-FILE WIN-FILE
           STOP RUN.
