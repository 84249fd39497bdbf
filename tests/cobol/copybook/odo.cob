      * Writes OD-REC records (odo.cpy) of 0, 1, 5, 33 and 40 elements,
      * each in a fixed record of the longest length (blank after the
      * last element), into odo.dat, and prints every field. The same
      * records go to odo-var.dat as variable-length records (RECORD
      * VARYING) of their own length.
       IDENTIFICATION DIVISION.
       PROGRAM-ID. ODO.
       ENVIRONMENT DIVISION.
       INPUT-OUTPUT SECTION.
       FILE-CONTROL.
           SELECT OUT-FILE ASSIGN TO "odo.dat"
               ORGANIZATION IS SEQUENTIAL.
           SELECT VAR-FILE ASSIGN TO "odo-var.dat"
               ORGANIZATION IS SEQUENTIAL.
       DATA DIVISION.
       FILE SECTION.
       FD OUT-FILE.
       01 OUT-REC PIC X(286).
       FD VAR-FILE RECORD VARYING FROM 6 TO 286 DEPENDING ON VAR-LEN.
       01 VAR-REC PIC X(286).
       WORKING-STORAGE SECTION.
       COPY "odo.cpy".
       01 I PIC 99.
       01 N PIC 99.
       01 VAR-LEN PIC 9(4) COMP.
       PROCEDURE DIVISION.
           OPEN OUTPUT OUT-FILE VAR-FILE
           MOVE 0 TO N PERFORM ONE-RECORD
           MOVE 1 TO N PERFORM ONE-RECORD
           MOVE 5 TO N PERFORM ONE-RECORD
           MOVE 33 TO N PERFORM ONE-RECORD
           MOVE 40 TO N PERFORM ONE-RECORD
           CLOSE OUT-FILE VAR-FILE
           STOP RUN.
       ONE-RECORD.
           MOVE N TO OD-COUNT
           STRING "K" N DELIMITED BY SIZE INTO OD-KEY
           PERFORM VARYING I FROM 1 BY 1 UNTIL I > N
               STRING "P" I DELIMITED BY SIZE INTO OD-PART(I)
               COMPUTE OD-QTY(I) = I * 1000 - 20500
           END-PERFORM
           MOVE SPACES TO OUT-REC
           MOVE OD-REC TO OUT-REC
           WRITE OUT-REC
           COMPUTE VAR-LEN = 6 + 7 * N
           MOVE OD-REC TO VAR-REC
           WRITE VAR-REC
           DISPLAY "OD-KEY=" OD-KEY
           DISPLAY "OD-COUNT=" OD-COUNT
           PERFORM VARYING I FROM 1 BY 1 UNTIL I > N
               DISPLAY "OD-PART=" OD-PART(I)
               DISPLAY "OD-QTY=" OD-QTY(I)
           END-PERFORM
           DISPLAY "END".
