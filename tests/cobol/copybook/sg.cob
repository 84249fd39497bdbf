*> Writes SG-REC records (sg.cpy) into sg.dat and prints every field.
identification division.
program-id. sg.
environment division.
input-output section.
file-control.
    select out-file assign to "sg.dat" organization is sequential.
data division.
file section.
fd out-file.
copy "sg.cpy".
working-storage section.
01 v pic s9(6)v99.
procedure division.
    open output out-file
    move -12345.67 to v perform one-record
    move 0 to v perform one-record
    move 7 to v perform one-record
    move -0.1 to v perform one-record
    move 999.9 to v perform one-record
    move -5 to v perform one-record
    close out-file
    stop run.
one-record.
    move v to sg-lead-sep sg-trail-sep sg-lead sg-lead-dec sg-trail
    move v to sg-one
    write sg-rec
    display "SG-LEAD-SEP=" sg-lead-sep
    display "SG-TRAIL-SEP=" sg-trail-sep
    display "SG-LEAD=" sg-lead
    display "SG-LEAD-DEC=" sg-lead-dec
    display "SG-TRAIL=" sg-trail
    display "SG-ONE=" sg-one
    display "END".
