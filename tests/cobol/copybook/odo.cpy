      * A table whose length a field of the record gives.
       01  OD-REC.
           05  OD-KEY          PIC X(4).
           05  OD-COUNT        PIC S9(3) COMP-3.
           05  OD-ITEMS        OCCURS 0 TO 40 TIMES
                               DEPENDING ON OD-COUNT.
               10  OD-PART     PIC X(3).
               10  OD-QTY      PIC S9(5) COMP.
