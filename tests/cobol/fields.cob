      * Writes one fixed-length record per test value, every field of
      * the record holding that value as COBOL stores it, and prints
      * each field with DISPLAY as NAME=VALUE, one line per field.
       IDENTIFICATION DIVISION.
       PROGRAM-ID. FIELDS.
       ENVIRONMENT DIVISION.
       INPUT-OUTPUT SECTION.
       FILE-CONTROL.
           SELECT OUT-FILE ASSIGN TO "fields.dat"
               ORGANIZATION IS SEQUENTIAL.
       DATA DIVISION.
       FILE SECTION.
       FD OUT-FILE.
       01 OUT-REC.
          05 P1 PIC S9(5)V99 COMP-3.
          05 P2 PIC 9(4) COMP-3.
          05 P3 PIC S9(18) COMP-3.
          05 P4 PIC S9(3)V9(4) COMP-3.
          05 Q1 PIC 9(5) COMP-6.
          05 Q2 PIC 9(4) COMP-6.
          05 B1 PIC S9(4) BINARY.
          05 B2 PIC 9(4) BINARY.
          05 B3 PIC S9(7)V99 BINARY.
          05 B4 PIC S9(18) BINARY.
          05 B5 PIC 9(9) BINARY.
          05 B6 PIC S99 BINARY.
          05 C1 PIC S9(4) COMP-5.
          05 C2 PIC S9(15) COMP-5.
          05 Z1 PIC S9(5)V99.
          05 Z2 PIC 9(5).
          05 Z3 PIC S9(18).
          05 Z4 PIC S9(5) SIGN LEADING SEPARATE.
          05 Z5 PIC S9(5) SIGN TRAILING SEPARATE.
          05 Z6 PIC S9(5) SIGN LEADING.
       WORKING-STORAGE SECTION.
       01 V PIC S9(18)V9(9).
       PROCEDURE DIVISION.
           OPEN OUTPUT OUT-FILE
           MOVE -12345.67 TO V PERFORM ONE-RECORD
           MOVE 0 TO V PERFORM ONE-RECORD
           MOVE 999999999999999999 TO V PERFORM ONE-RECORD
           MOVE -999999999999999999 TO V PERFORM ONE-RECORD
           MOVE 1.5 TO V PERFORM ONE-RECORD
           MOVE -0.01 TO V PERFORM ONE-RECORD
           MOVE 42 TO V PERFORM ONE-RECORD
           MOVE 123456789012.3456 TO V PERFORM ONE-RECORD
           MOVE -7 TO V PERFORM ONE-RECORD
           MOVE 32768 TO V PERFORM ONE-RECORD
           MOVE -1 TO V PERFORM ONE-RECORD
           MOVE 99 TO V PERFORM ONE-RECORD
           CLOSE OUT-FILE
           STOP RUN.
       ONE-RECORD.
           MOVE V TO P1 P2 P3 P4 Q1 Q2 B1 B2 B3 B4 B5 B6 C1 C2
                     Z1 Z2 Z3 Z4 Z5 Z6
           WRITE OUT-REC
           DISPLAY "P1=" P1
           DISPLAY "P2=" P2
           DISPLAY "P3=" P3
           DISPLAY "P4=" P4
           DISPLAY "Q1=" Q1
           DISPLAY "Q2=" Q2
           DISPLAY "B1=" B1
           DISPLAY "B2=" B2
           DISPLAY "B3=" B3
           DISPLAY "B4=" B4
           DISPLAY "B5=" B5
           DISPLAY "B6=" B6
           DISPLAY "C1=" C1
           DISPLAY "C2=" C2
           DISPLAY "Z1=" Z1
           DISPLAY "Z2=" Z2
           DISPLAY "Z3=" Z3
           DISPLAY "Z4=" Z4
           DISPLAY "Z5=" Z5
           DISPLAY "Z6=" Z6.
