*> Sign forms a map can read but not write (free form).
01 sg-rec.
   05 sg-lead-sep   pic s9(5)v99 sign leading separate.
   05 sg-trail-sep  pic s9(4) sign is trailing separate character.
   05 sg-lead       pic s9(6) sign leading.
   05 sg-lead-dec   pic s9(3)v9 leading.
   05 sg-trail      pic s9(3)v99 sign trailing.   *> the usual overpunch
   05 sg-one        pic s9 sign leading.
