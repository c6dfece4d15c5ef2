"""Writes a dBASE III table with memo using the dbf package: the unsorted
post table's fields, with EVCIS as N, and three records."""
import datetime
import sys

import dbf

table = dbf.Table(
    sys.argv[1],
    "OD C(20); REPLY_TO C(25); DATUM D; VEC C(40); SPRAVA M; EVCIS N(19,0)",
    dbf_type="db3",
    codepage="cp1250",
)
table.open(dbf.READ_WRITE)
table.append(("Ján Novák", "jan@novak.sk", datetime.date(2003, 1, 12), "RE: Tlač faktúr",
              "Dobrý deň,\r\nšťastný nový rok!\r\n" + "ľ" * 700, 1))
table.append(("Eva", "*", None, "Otázka", "", 2))
table.append(("Čestmír Ďurčo", "c@x.cz", datetime.date(1999, 12, 31), "Žltý kôň", "krátky", 3))
table.close()
