      * Writes the host file of the data conversion benchmark: N fixed
      * records of 54 bytes, each with ten numeric and date fields as a
      * COBOL program on a little-endian Unix host stores them (zoned
      * DISPLAY with ASCII digits and the p-y negative overpunch, COMP-3,
      * COMP-5). The values come from a linear congruential sequence so
      * that every record differs. Usage: gen_data N FILE
       IDENTIFICATION DIVISION.
       PROGRAM-ID. GEN-DATA.
       ENVIRONMENT DIVISION.
       INPUT-OUTPUT SECTION.
       FILE-CONTROL.
           SELECT HOST-FILE ASSIGN TO DYNAMIC HOST-NAME
               ORGANIZATION IS SEQUENTIAL.
       DATA DIVISION.
       FILE SECTION.
       FD HOST-FILE.
       COPY "host_record.cpy".
       WORKING-STORAGE SECTION.
       01 HOST-NAME    PIC X(256).
       01 ARG-COUNT    PIC X(20).
       01 WANTED      PIC 9(9) COMP-5.
       01 DONE         PIC 9(9) COMP-5 VALUE 0.
       01 S            PIC 9(18) COMP-5 VALUE 20261213.
       PROCEDURE DIVISION.
           ACCEPT ARG-COUNT FROM ARGUMENT-VALUE
           ACCEPT HOST-NAME FROM ARGUMENT-VALUE
           COMPUTE WANTED = FUNCTION NUMVAL(ARG-COUNT)
           OPEN OUTPUT HOST-FILE
           PERFORM UNTIL DONE >= WANTED
               PERFORM NEXT-S
               COMPUTE H-ZONE-S72 =
                   (FUNCTION MOD(S, 1999999999) - 999999999) / 100
               PERFORM NEXT-S
               COMPUTE H-PACK-S92 = (S - 1073741824) * 7 / 100
               PERFORM NEXT-S
               COMPUTE H-BIN-S9 = S / 3 - 357913941
               PERFORM NEXT-S
               COMPUTE H-DATE8-Y = 1990 + FUNCTION MOD(S, 40)
               COMPUTE H-DATE8-M = 1 + FUNCTION MOD(S / 7, 12)
               COMPUTE H-DATE8-D = 1 + FUNCTION MOD(S / 13, 28)
               PERFORM NEXT-S
               COMPUTE H-ZONE-5 = FUNCTION MOD(S, 100000)
               PERFORM NEXT-S
               COMPUTE H-PACK-S5 = FUNCTION MOD(S, 199999) - 99999
               PERFORM NEXT-S
               COMPUTE H-BIN-S4 = FUNCTION MOD(S, 19999) - 9999
               PERFORM NEXT-S
               COMPUTE H-PACK-S132 = (S - 1073741824) * 4321 / 100
               PERFORM NEXT-S
               COMPUTE H-ZONE-S3 = FUNCTION MOD(S, 1999) - 999
               PERFORM NEXT-S
               COMPUTE H-DATE6-Y = FUNCTION MOD(S, 100)
               COMPUTE H-DATE6-M = 1 + FUNCTION MOD(S / 7, 12)
               COMPUTE H-DATE6-D = 1 + FUNCTION MOD(S / 13, 28)
               WRITE HOST-REC
               ADD 1 TO DONE
           END-PERFORM
           CLOSE HOST-FILE
           STOP RUN.
       NEXT-S.
           COMPUTE S = FUNCTION MOD(S * 69069 + 1, 2147483648).
