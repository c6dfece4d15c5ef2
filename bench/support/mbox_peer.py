"""The peer of the mbox import benchmark: Python's standard mailbox and email
packages read an mbox file and store the fields of every post in SQLite, as
the import stores them: sender's name and address, subject without the list's
tag and with its reply marker made "RE: ", the local day of the date, the
text of the first text/plain part (else of the HTML) with CR LF line ends;
a duplicate test on sender, day and subject, the record number after the
insert, one transaction, WAL.

usage: mbox_peer.py MBOX DATABASE   (prints "stored N duplicates N skipped N")
"""
import email
import email.policy
import html
import mailbox
import re
import sqlite3
import sys

TAG = re.compile(r"^((?:\s*re:\s*)*)\[[^\]\s]+\]\s*", re.IGNORECASE)
TAGS = re.compile(r"<[^>]*>")


def subject_of(msg):
    subject = " ".join(str(msg["subject"] or "").split())
    subject = TAG.sub(lambda m: m.group(1), subject, count=1)
    if subject[:3].upper() == "RE:":
        subject = "RE: " + subject[3:].strip()
    return subject


def text_of(msg):
    part = msg.get_body(preferencelist=("plain", "html"))
    if part is None:
        return ""
    try:
        text = part.get_content()
    except (LookupError, UnicodeError):
        text = part.get_payload(decode=True).decode("utf-8", "replace")
    if part.get_content_subtype() == "html":
        text = html.unescape(TAGS.sub("", re.sub(r"(?i)<br\s*/?>|</p>", "\n", text)))
    text = text.replace("\r\n", "\n").strip("\n").rstrip()
    return text.replace("\n", "\r\n") + "\r\n" if text else ""


def main(path, database):
    db = sqlite3.connect(database, isolation_level=None)
    db.execute("PRAGMA journal_mode=WAL")
    db.execute("CREATE TABLE IF NOT EXISTS nezaradene(od TEXT COLLATE NOCASE, reply_to TEXT COLLATE NOCASE, "
               "datum INTEGER, vec TEXT COLLATE NOCASE, sprava TEXT, evcis REAL)")
    db.execute("CREATE INDEX IF NOT EXISTS nezaradene_dup ON nezaradene(od, datum, vec)")
    db.execute("BEGIN")
    stored = duplicates = skipped = 0
    box = mailbox.mbox(path, create=False)
    for key in box.iterkeys():
        msg = email.message_from_bytes(box.get_bytes(key), policy=email.policy.default)
        try:
            day = msg["date"].datetime.astimezone().date().toordinal()
        except (AttributeError, TypeError, ValueError, OverflowError):
            skipped += 1
            continue
        try:
            sender = msg["from"].addresses[0]
            address, name = sender.addr_spec, sender.display_name
        except (AttributeError, IndexError, TypeError):
            address, name = str(msg["from"] or ""), ""
        od = (name or address).replace("'", '"')[:20].rstrip()
        vec = subject_of(msg).replace("'", '"').strip()[:40].rstrip()
        if db.execute("SELECT rowid FROM nezaradene WHERE od = ? AND datum = ? AND vec = ?",
                      (od, day, vec)).fetchone():
            duplicates += 1
            continue
        row = db.execute("INSERT INTO nezaradene(od, reply_to, datum, vec, sprava) VALUES(?, ?, ?, ?, ?)",
                         (od, address.replace("'", '"')[:25].rstrip(), day, vec, text_of(msg))).lastrowid
        db.execute("UPDATE nezaradene SET evcis = ? WHERE rowid = ?", (float(row), row))
        stored += 1
    db.execute("COMMIT")
    db.close()
    print("stored %d duplicates %d skipped %d" % (stored, duplicates, skipped))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
