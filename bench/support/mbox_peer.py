"""The peer of the mbox import benchmark: Python's standard mailbox and email
packages read an mbox file and store the fields of every post in SQLite, as
the import stores them: sender's name and address, subject without the list's
tag and with its reply marker made "RE: ", the local day of the date, the
text of the first text/plain part (else of the HTML) with CR LF line ends,
a fingerprint of the text's letters and digits and a hash of the Message-ID;
the importers' duplicate test (the rows with the sender, day and subject, or
the subject with the list's tag kept, then a blank fingerprint, the same
Message-ID hash or the same text fingerprint, the text decoded only for
that), the record number after the insert, one transaction, WAL.

The fingerprint is BLAKE2b of the ASCII letters and digits upper-cased,
which Python computes in C: FNV-1a byte by byte in Python would time the
interpreter's loop, not the work. The Message-ID's hash is FNV-1a as the
engine's, on a few dozen bytes.

usage: mbox_peer.py MBOX DATABASE   (prints "stored N duplicates N skipped N")
"""
import email
import email.policy
import hashlib
import html
import mailbox
import re
import sqlite3
import sys

TAG = re.compile(r"^((?:\s*re:\s*)*)\[[^\]\s]+\]\s*", re.IGNORECASE)
TAGS = re.compile(r"<[^>]*>")
NOT_LETTER_OR_DIGIT = re.compile(rb"[^A-Z0-9]+")


def fingerprint(text):
    letters = NOT_LETTER_OR_DIGIT.sub(b"", text.encode("ascii", "ignore").upper())
    return hashlib.blake2b(letters, digest_size=8).hexdigest().upper()


def message_id_hash(msg):
    value = str(msg["message-id"] or "").strip()
    if len(value) >= 2 and value[0] == "<" and ">" in value:
        value = value[1:value.index(">")]
    value = value.strip()
    if not value:
        return ""
    h = 0xCBF29CE484222325
    for b in value.encode("utf-8", "replace"):
        h = ((h ^ b) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return "%016X" % h


def reply_marked(subject):
    if subject[:3].upper() == "RE:":
        subject = "RE: " + subject[3:].strip()
    return subject


def subjects_of(msg):
    """The subject without the list's tag, and with it as earlier versions kept it."""
    subject = " ".join(str(msg["subject"] or "").split())
    return reply_marked(TAG.sub(lambda m: m.group(1), subject, count=1)), reply_marked(subject)


def key_text(text, width):
    return text.replace("'", '"').strip()[:width].rstrip()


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
               "datum INTEGER, vec TEXT COLLATE NOCASE, sprava TEXT, evcis REAL, odtlacok TEXT, id_spravy TEXT)")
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
        subject, earlier = subjects_of(msg)
        vec, earlier = key_text(subject, 40), key_text(earlier, 40)
        mid = message_id_hash(msg)
        seen, fingerprints = False, []
        for subject_key in (vec, earlier) if earlier != vec else (vec,):
            for fp, id_hash in db.execute("SELECT odtlacok, id_spravy FROM nezaradene "
                                          "WHERE od = ? AND datum = ? AND vec = ?", (od, day, subject_key)):
                if not fp or (mid and id_hash == mid):
                    seen = True
                    break
                fingerprints.append(fp)
            if seen:
                break
        if seen:
            duplicates += 1
            continue
        text = text_of(msg)
        fp = fingerprint(text)
        if fp in fingerprints:
            duplicates += 1
            continue
        row = db.execute("INSERT INTO nezaradene(od, reply_to, datum, vec, sprava, odtlacok, id_spravy) "
                         "VALUES(?, ?, ?, ?, ?, ?, ?)",
                         (od, address.replace("'", '"')[:25].rstrip(), day, vec, text, fp, mid)).lastrowid
        db.execute("UPDATE nezaradene SET evcis = ? WHERE rowid = ?", (float(row), row))
        stored += 1
    db.execute("COMMIT")
    db.close()
    print("stored %d duplicates %d skipped %d" % (stored, duplicates, skipped))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
