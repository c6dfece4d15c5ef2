"""Prints a dBASE III table as read by the dbf package, in the form of
dbfread_dump.py: one line per field descriptor ("F name type length
decimals"), per record ("R n", with " deleted" for a record marked deleted,
which dbfread leaves out) and per value ("name json-value"); texts decoded
from Windows-1250 without their trailing blanks, dates as ISO text."""
import json
import sys

import dbf

table = dbf.Table(sys.argv[1], codepage="cp1250")
table.open(dbf.READ_ONLY)
lines = []
for name in table.field_names:
    kind, length, decimals, _ = table.field_info(name)
    lines.append("F %s %s %d %d" % (name.upper(), chr(kind), length, decimals))
for n, record in enumerate(table, 1):
    lines.append("R %d%s" % (n, " deleted" if dbf.is_deleted(record) else ""))
    for name in table.field_names:
        value = record[name]
        if isinstance(value, str) and table.field_info(name)[0] == ord("C"):
            value = value.rstrip()
        elif hasattr(value, "isoformat"):
            value = value.isoformat()
        lines.append("%s %s" % (name.upper(), json.dumps(value, ensure_ascii=False)))
table.close()
sys.stdout.write("\n".join(lines) + "\n")
