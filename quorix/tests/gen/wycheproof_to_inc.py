#!/usr/bin/env python3
"""wycheproof_to_inc.py  Converts Wycheproof's AES-CBC-PKCS5 vectors into rows for aes_test.cpp.

Run from the repository root:
  python3 quorix/tests/gen/wycheproof_to_inc.py > quorix/tests/wycheproof_aes_cbc.inc
Row order: tcId, key, iv, msg, ct (hex, first byte first), 1 when the vector must decrypt.
"""
import json
import pathlib
import sys

root = pathlib.Path(__file__).resolve().parents[3]
data = json.loads((root / "tests/vectors/wycheproof_aes_cbc_pkcs5_test.json").read_text())
out = sys.stdout
out.write("// wycheproof_aes_cbc.inc  Project Wycheproof aes_cbc_pkcs5_test.json (Apache License 2.0),\n")
out.write("// made by gen/wycheproof_to_inc.py. Order: tcId, key, iv, msg, ct, valid.\n")
for group in data["testGroups"]:
    for t in group["tests"]:
        valid = 1 if t["result"] == "valid" else 0
        out.write('{%d, "%s", "%s", "%s", "%s", %d},\n' % (t["tcId"], t["key"], t["iv"], t["msg"], t["ct"], valid))
