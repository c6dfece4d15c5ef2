"""Prints a dBASE table as read by dbfread, one line per field descriptor
("F name type length decimals"), per record ("R n") and per value
("name json-value"); texts decoded from Windows-1250, dates as ISO text."""
import json
import sys

import dbfread

table = dbfread.DBF(sys.argv[1], encoding="cp1250", char_decode_errors="strict")
lines = []
for f in table.fields:
    lines.append("F %s %s %d %d" % (f.name, f.type, f.length, f.decimal_count))
for n, record in enumerate(table, 1):
    lines.append("R %d" % n)
    for name, value in record.items():
        if hasattr(value, "isoformat"):
            value = value.isoformat()
        lines.append("%s %s" % (name, json.dumps(value, ensure_ascii=False)))
sys.stdout.write("\n".join(lines) + "\n")
