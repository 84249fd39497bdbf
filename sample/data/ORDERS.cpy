      * One order of the sample file ORDERS.DAT (51 bytes, EBCDIC host).
       01  ORDER-REC.
           05  OR-NO               PIC 9(6).
           05  OR-DATE             PIC 9(8).
           05  OR-ITEM             PIC X(10).
           05  OR-QTY              PIC S9(5)      COMP-3.
           05  OR-PRICE            PIC S9(7)V99   COMP-3.
           05  OR-DISCOUNT         PIC S9(3)V99.
           05  OR-POINTS           PIC S9(8)      COMP.
           05  OR-CLERK            PIC N(4).
           05  FILLER              PIC X(2).
