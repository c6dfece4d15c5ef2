"""Writes an mbox file with Python's mailbox module and what that module and
the email package read back from it, as the post fields of the unsorted table
("write MBOX EXPECTED"); then compares those fields with the records that
tarabuk-cli dump printed ("compare EXPECTED DUMP"), printing every difference."""
import email.policy
import json
import mailbox
import sys
from email.message import EmailMessage


def messages():
    m = EmailMessage()
    m["From"] = "Ján Novák <jan.novak@post.sk>"
    m["Subject"] = "Tlač faktúr z účtovníctva"
    m["Date"] = "Mon, 04 Mar 2024 23:30:00 -0500"
    m.set_content("Dobrý deň,\nako vytlačiť faktúru?\nFrom now on, ďakujem.\n", cte="8bit")
    yield m

    m = EmailMessage()
    m["From"] = "Ľubo Š. <lubo@x.sk>"
    m["Subject"] = "Skener"
    m["Date"] = "Wed, 06 Mar 2024 10:00:00 +0100"
    m.set_content("Máte skúsenosť so SANE?\n", cte="base64")
    yield m

    m = EmailMessage()
    m["From"] = "Peter Malý <peter@t-com.sk>"
    m["Subject"] = "Re: Tlač faktúr z účtovníctva"
    m["Date"] = "Tue, 05 Mar 2024 08:15:00 +0100"
    m.set_content("Skúste voľbu Draft, ťahaj ďalej.\n> pôvodný text\n\nPeter\n", charset="iso-8859-2",
                  cte="quoted-printable")
    yield m

    m = EmailMessage()
    m["From"] = "eva@example.sk"
    m["Subject"] = "Šťastný nový rok"
    m["Date"] = "Sun, 31 Mar 2024 23:59:00 +0000"
    m.set_content("Čistý text: ľščťžýáíé.\n")
    m.add_alternative("<p>Čistý <b>HTML</b> text</p>", subtype="html")
    m.add_attachment(b"%PDF-1.4 binary", maintype="application", subtype="pdf", filename="a.pdf")
    yield m


def fields(msg):
    sender = msg["from"].addresses[0]
    name = sender.display_name or sender.addr_spec
    subject = str(msg["subject"])
    if subject[:3].upper() == "RE:":
        subject = "RE: " + subject[3:].strip()
    day = msg["date"].datetime.astimezone().date().isoformat()
    body = msg.get_body(preferencelist=("plain",)).get_content()
    # The module leaves its own quote on body lines that began with "From ".
    lines = [l[1:] if l.startswith(">From ") else l for l in body.split("\n")]
    text = "\n".join(lines).lstrip("\n").rstrip()
    return {"OD": name[:20].rstrip(), "REPLY_TO": sender.addr_spec[:25].rstrip(), "DATUM": day,
            "VEC": subject[:40].rstrip(), "SPRAVA": text.replace("\n", "\r\n") + "\r\n"}


def write(path, expected):
    box = mailbox.mbox(path, create=True)
    for m in messages():
        box.add(m)
    box.close()
    box = mailbox.mbox(path, create=False)
    with open(expected, "w", encoding="utf-8") as out:
        for key in box.keys():
            msg = email.message_from_bytes(box.get_bytes(key), policy=email.policy.default)
            out.write(json.dumps(fields(msg), ensure_ascii=False) + "\n")
    box.close()


def compare(expected, dump):
    want = [json.loads(l) for l in open(expected, encoding="utf-8") if l.strip()]
    got = [json.loads(l) for l in open(dump, encoding="utf-8") if l.strip()]
    if len(want) != len(got):
        print("records: expected %d, got %d" % (len(want), len(got)))
    for n, (w, g) in enumerate(zip(want, got), 1):
        for key, value in w.items():
            if g.get(key) != value:
                print("record %d %s: expected %r, got %r" % (n, key, value, g.get(key)))


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2], sys.argv[3])
    else:
        compare(sys.argv[2], sys.argv[3])
