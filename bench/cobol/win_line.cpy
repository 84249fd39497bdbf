      * One delimited line of the data conversion benchmark: the ten
      * fields as display text, separated by commas, ended by CR (the
      * LINE SEQUENTIAL write adds the LF).
       01 WIN-LINE.
          05 W-ZONE-S72    PIC -(7)9.99.
          05 FILLER        PIC X VALUE ",".
          05 W-PACK-S92    PIC -(9)9.99.
          05 FILLER        PIC X VALUE ",".
          05 W-BIN-S9      PIC -(10)9.
          05 FILLER        PIC X VALUE ",".
          05 W-DATE8-Y     PIC 9(4).
          05 FILLER        PIC X VALUE "/".
          05 W-DATE8-M     PIC 99.
          05 FILLER        PIC X VALUE "/".
          05 W-DATE8-D     PIC 99.
          05 FILLER        PIC X VALUE ",".
          05 W-ZONE-5      PIC Z(4)9.
          05 FILLER        PIC X VALUE ",".
          05 W-PACK-S5     PIC -(5)9.
          05 FILLER        PIC X VALUE ",".
          05 W-BIN-S4      PIC -(5)9.
          05 FILLER        PIC X VALUE ",".
          05 W-PACK-S132   PIC -(13)9.99.
          05 FILLER        PIC X VALUE ",".
          05 W-ZONE-S3     PIC -(3)9.
          05 FILLER        PIC X VALUE ",".
          05 W-DATE6-Y     PIC 9(4).
          05 FILLER        PIC X VALUE "/".
          05 W-DATE6-M     PIC 99.
          05 FILLER        PIC X VALUE "/".
          05 W-DATE6-D     PIC 99.
          05 FILLER        PIC X VALUE X"0D".
