#!/usr/bin/env bash
# GetData and PutData driven as a user would: host records written by a
# GnuCOBOL program (zoned, packed, binary and date fields) into delimited
# lines that must equal what a GnuCOBOL program makes of them, and back into
# the same host file; the 9038 refusal and option errors with their statuses.
set -u
cobol="$(cd "$(dirname "$0")/../../bench/cobol" && pwd)"
source "$(dirname "$0")/zq_env.bash" "$1"

get_map=(Zone s7.2 , Pack s9.2 , BinDisp i4s , Date yyyymmdd:yyyy-mm-dd , Zone 5 , Pack s5 , BinDisp i2s ,
         Pack s13.2 , Zone s3 , Date yymmdd:yyyy-mm-dd)
put_map=(Zone '*:s7.2' , Pack '*:s9.2' , DispBin '*:i4s' , Date yyyy-mm-dd:yyyymmdd , Zone '*:5' , Pack '*:s5' ,
         DispBin '*:i2s' , Pack '*:s13.2' , Zone '*:s3' , Date yyyy-mm-dd:yymmdd)

if command -v cobc >/dev/null 2>&1; then
  for program in gen_data get_data put_data; do
    cobc -x -O2 -I "$cobol" -o "$program" "$cobol/$program.cob" || fail "cobc $program"
  done
  ./gen_data 3000 host.dat || fail "gen_data"
  ./get_data host.dat cobol.csv || fail "get_data"

  run /Code unix.cct GetData host.dat zq.csv /HostFile Random /HostSize 54 /Delimited NoCompress /MAP "${get_map[@]}"
  expect_status 0 "GetData of the COBOL records"
  cmp -s zq.csv cobol.csv || fail "GetData output differs from GnuCOBOL's: $(cmp zq.csv cobol.csv 2>&1)"

  run /Code unix.cct PutData zq.csv back.dat /HostFile Random /HostSize 54 /Delimited /MAP "${put_map[@]}"
  expect_status 0 "PutData of the delimited lines"
  cmp -s back.dat host.dat || fail "PutData did not give back the COBOL records: $(cmp back.dat host.dat 2>&1)"

  # With Compress (the default of /Delimited) the fields lose their blanks;
  # PutData reads them back all the same.
  run /Code unix.cct GetData host.dat tight.csv /HostFile Random /HostSize 54 /Delimited /MAP "${get_map[@]}"
  expect_status 0 "GetData with Compress"
  tr -d ' ' <cobol.csv | cmp -s - tight.csv || fail "Compress did not remove exactly the blanks"
  run /Code unix.cct PutData tight.csv back2.dat /HostFile Random /HostSize 54 /Delimited /MAP "${put_map[@]}"
  cmp -s back2.dat host.dat || fail "PutData of compressed lines did not give back the COBOL records"
else
  echo "cobc (GnuCOBOL) is not installed: COBOL comparison skipped"
fi

# A delimited Windows input needs a map with ",": refused before any file is opened.
printf 'A,B\r\n' >in.csv
run PutData in.csv OUT.DAT /Delimited /MAP Ank
expect_status 255 "PutData /Delimited /MAP Ank"
expect_err "／ＭＡＰオプションの各項目をコンマ(,) で区切ってください．" "9038 message"
[ ! -e OUT.DAT ] || fail "9038: the host file was created"

run PutData in.csv OUT.DAT /Delimited /HostSize 2 /MAP Ank 1 , Ank 1
expect_status 0 "PutData /Delimited with a comma map"
[ "$(od -An -tx1 OUT.DAT | tr -d ' \n')" = "c1c2" ] || fail "PutData A,B: $(od -An -tx1 OUT.DAT)"

run GetData OUT.DAT out.csv /HostSize 2 /Delimited /MAP Ank 1 , Ank 1
expect_status 0 "GetData /Delimited"
[ "$(cat out.csv)" = "$(printf 'A,B\r')" ] || fail "GetData A,B: $(od -c out.csv)"

run GetData OUT.DAT out.csv /HostFile Text
expect_status 255 "GetData with a bad HostFile"
expect_err "オプションに誤りがあります． →  Text" "bad HostFile"

finish
