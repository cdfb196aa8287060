#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the throw-away PKI of the time-keeping tests in $1:
#   ca.pem                 the CA the tests trust
#   server.pem/.key        127.0.0.1 and localhost, issued by ca.pem
#   wrong-name.pem/.key    only for wrong-name.invalid, issued by ca.pem
#   other-ca.pem           a CA nobody trusts
#   other-server.pem/.key  127.0.0.1 and localhost, issued by other-ca.pem
#   future.pem/.key        like server.pem, but valid only in 2099
#   expired.pem/.key       like server.pem, but valid only in January 2020
set -eu
out=$1
mkdir -p "$out"
cd "$out"

ca() {  # name subject
    openssl req -x509 -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
        -keyout "$1.key" -out "$1.pem" -days 3650 -subj "/CN=$2" \
        -addext "basicConstraints=critical,CA:TRUE" \
        -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}

leaf() {  # name issuer subjectAltName
    openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
        -keyout "$1.key" -out "$1.csr" -subj "/CN=$1" 2>/dev/null
    printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\nsubjectAltName=%s\n' "$3" > "$1.ext"
    openssl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -CAcreateserial \
        -out "$1.pem" -days 3650 -extfile "$1.ext" 2>/dev/null
    rm -f "$1.csr" "$1.ext"
}

dated() {  # name startdate enddate: 127.0.0.1 and localhost, issued by ca.pem
    openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
        -keyout "$1.key" -out "$1.csr" -subj "/CN=$1" 2>/dev/null
    db=$1-db
    mkdir -p "$db"
    : > "$db/index.txt"
    echo 01 > "$db/serial"
    printf '[ca]\ndefault_ca=test\n[test]\ndatabase=%s/index.txt\nserial=%s/serial\nnew_certs_dir=%s\ndefault_md=sha256\npolicy=any\n[any]\ncommonName=supplied\n[leaf]\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n' \
        "$db" "$db" "$db" > "$db/ca.cnf"
    openssl ca -batch -notext -config "$db/ca.cnf" -cert ca.pem -keyfile ca.key -in "$1.csr" \
        -out "$1.pem" -startdate "$2" -enddate "$3" -extensions leaf 2>/dev/null
    rm -rf "$1.csr" "$db"
}

ca ca "Klingelwerk Test CA"
ca other-ca "Unrelated Test CA"
leaf server ca "IP:127.0.0.1,DNS:localhost"
leaf wrong-name ca "DNS:wrong-name.invalid"
leaf other-server other-ca "IP:127.0.0.1,DNS:localhost"
dated future 20990101000000Z 20991231000000Z
dated expired 20200101000000Z 20200201000000Z
rm -f ./*.srl
