      * The 54-byte host record of the data conversion benchmark.
       01 HOST-REC.
          05 H-ZONE-S72    PIC S9(7)V99.
          05 H-PACK-S92    PIC S9(9)V99 COMP-3.
          05 H-BIN-S9      PIC S9(9) COMP-5.
          05 H-DATE8.
             10 H-DATE8-Y  PIC 9(4).
             10 H-DATE8-M  PIC 99.
             10 H-DATE8-D  PIC 99.
          05 H-ZONE-5      PIC 9(5).
          05 H-PACK-S5     PIC S9(5) COMP-3.
          05 H-BIN-S4      PIC S9(4) COMP-5.
          05 H-PACK-S132   PIC S9(13)V99 COMP-3.
          05 H-ZONE-S3     PIC S9(3).
          05 H-DATE6.
             10 H-DATE6-Y  PIC 99.
             10 H-DATE6-M  PIC 99.
             10 H-DATE6-D  PIC 99.
