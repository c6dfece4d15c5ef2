#!/usr/bin/env python3
"""Writes a small, realistic conference into a folder: a text export of the
list's mail (Windows-1250), a settings file with sorting rules and a folder
tree, dated around today so that the age views have something to show.

usage: sample_data.py FOLDER
"""
import datetime
import email.utils
import os
import sys

PEOPLE = [
    ("Ján Novák", "jan.novak@post.sk"),
    ("Peter Malý", "peter.maly@t-com.sk"),
    ("Zuzana Kráľová", "zuzana.kralova@centrum.sk"),
    ("Ľubomír Šťastný", "lubo.stastny@zoznam.sk"),
    ("Eva Horváthová", "eva.h@firma.sk"),
    ("Milan Čierny", "milan.cierny@stonline.sk"),
]

# (folder, subject, question text, [reply texts]), newest last
TOPICS = [
    ("Účtovníctvo", "Tlač faktúr z účtovníctva",
     "Dobrý deň,\nako vytlačiť faktúru na ihličkovej tlačiarni? Riadky sa mi posúvajú.\nĎakujem, Ján",
     ["Skúste v ovládači zapnúť voľbu \"Draft\" a nastaviť papier na 12 palcov.",
      "Mne pomohlo vypnúť okraje v nastavení strany."]),
    ("Účtovníctvo", "DPH pri zálohových faktúrach",
     "Ahojte, ako účtujete DPH zo zálohovej faktúry, keď plnenie príde až v ďalšom mesiaci?",
     ["Daňová povinnosť vzniká dňom prijatia platby, takže v mesiaci úhrady.",
      "Presne tak, a pri vyúčtovaní potom odpočítate zálohu.",
      "Ďakujem všetkým, už je to jasné."]),
    ("Linux", "Skener pod Linuxom",
     "Má niekto skúsenosť so skenerom Canon LiDE pod Debianom? sane ho nevidí.",
     ["Pridajte používateľa do skupiny scanner a odhláste sa.",
      "Pomôže aj balík sane-utils a príkaz scanimage -L."]),
    ("Linux", "Zálohovanie domovského priečinka",
     "Čím zálohujete domovský priečinok na externý disk? Stačí rsync?",
     ["rsync s voľbou -a úplne stačí, ja ho púšťam z cronu každý večer."]),
    ("Siete", "Wi-Fi vypadáva každú hodinu",
     "Doma mi Wi-Fi vypadne zhruba každú hodinu na pár sekúnd. Smerovač je nový.",
     ["Skúste zmeniť kanál, v paneláku býva 6. kanál preplnený.",
      "Alebo aktualizujte firmvér smerovača, mne to vyriešilo rovnaký problém.",
      "Kanál som zmenil na 11, ale vypadáva stále.\nFirmvér je najnovší.",
      "Pozrite sa do záznamov smerovača, čo sa v tej chvíli deje.\nNiekedy je to obnova adresy z DHCP.",
      "V záznamoch je naozaj obnova DHCP, doba prenájmu je nastavená na hodinu.",
      "Predĺžte dobu prenájmu na deň alebo dajte počítaču pevnú adresu.",
      "Dal som pevnú adresu a od včera nevypadla ani raz. Ďakujem všetkým!"]),
    ("Tlačiarne", "Laserová tlačiareň robí šmuhy",
     "Po výmene tonera robí tlačiareň šmuhy po celej strane. Čo s tým?",
     ["Vyčistite korónový drôtik, býva na ňom prach z tonera."]),
    ("Siete", "Zdieľanie tlačiarne v sieti",
     "Ako nazdieľať tlačiareň pripojenú k jednému počítaču ostatným v kancelárii?",
     []),
    ("Účtovníctvo", "Uzávierka skladu ku koncu roka",
     "Kedy robíte inventúru skladu, pred uzávierkou alebo až v januári?",
     ["My vždy posledný pracovný deň v roku, aby sedeli stavy."]),
]

UNSORTED_QUESTIONS = [
    ("Záruka na notebook", "Uznajú reklamáciu batérie po 14 mesiacoch?"),
    ("Kurz Excelu v Bratislave", "Viete odporučiť dobrý kurz pokročilého Excelu?"),
    ("Predám monitor 19 palcov", "Predám málo používaný monitor, cena dohodou."),
]


def post(date, person, subject, body):
    name, address = person
    lines = [
        "Received: from smtp.example.sk by pop.zoznam.sk",
        "Date: " + email.utils.format_datetime(date),
        'From: "%s" <%s>' % (name, address),
        "Subject: " + subject,
        "X-Mailer: Microsoft Outlook Express 5.50",
        "",
    ]
    lines += body.split("\n")
    lines.append("")
    return "\r\n".join(lines) + "\r\n"


def comma_text(keywords):
    """Keyword lists are stored with every item in double quotes."""
    return ",".join('"%s"' % k for k in keywords.split(","))


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    now = datetime.datetime.now().astimezone().replace(microsecond=0)
    posts = []
    age = [40, 25, 12, 6, 3, 2, 1, 0]
    for k, (_, subject, question, replies) in enumerate(TOPICS):
        asked = (now - datetime.timedelta(days=age[k])).replace(hour=8 + k, minute=5 * k)
        posts.append(post(asked, PEOPLE[k % len(PEOPLE)], subject, question))
        for r, text in enumerate(replies):
            answered = min(asked + datetime.timedelta(hours=5 + 7 * r), now)
            posts.append(post(answered, PEOPLE[(k + r + 1) % len(PEOPLE)], "Re: " + subject, text))
    for k, (subject, text) in enumerate(UNSORTED_QUESTIONS):
        posts.append(post(now - datetime.timedelta(hours=3 * k + 1), PEOPLE[(k + 3) % len(PEOPLE)], subject, text))
    posts.append(post(now - datetime.timedelta(hours=2), PEOPLE[2], "Re: Záruka na notebook",
                      "Podľa zákona áno, batéria má tiež záruku 24 mesiacov."))
    with open(os.path.join(folder, "konferencia.txt"), "wb") as f:
        f.write("".join(posts).encode("cp1250"))

    rules = [("Účtovníctvo", "faktúr,DPH,skladu", "účtovníctv", "Účtovníctvo"),
             ("Linux", "Linux,rsync,skener", "Debian,sane", "Linux"),
             ("Siete", "Wi-Fi,sieti", "smerovač", "Siete"),
             ("Tlačiarne", "tlačiareň", "toner", "Tlačiarne")]
    ini = ["[Aplikácia]", "Priečinok=" + folder, "Verzia=4", "Pracovať s Outlookom=0", "",
           "[Tarabuk]", "Názov=Počítačová poradňa", "e-mail=poradna@zoznam.sk", "",
           "[Ja]", "Moje meno=Ján Novák", "E-mail=jan.novak@post.sk",
           'Môj podpis="S pozdravom\\nJán Novák"', "",
           "[Detekcia odpovede]", "Počet=2", '1="AW:"', '2="ODP:"', "",
           "[Aktualizácia diskusií]", "mladších ako=10", "všetko=1", "",
           "[Pravidlá]", "Počet=%d" % len(rules)]
    for n, (name, subject, body, target) in enumerate(rules, 1):
        ini += ["%d=%s" % (n, name), "Checked %d=1" % n, "Nadpis %d=%s" % (n, comma_text(subject)),
                "Telo %d=%s" % (n, comma_text(body)), "TreeView %d=%s" % (n, target)]
    with open(os.path.join(folder, "Tarabuk.ini"), "wb") as f:
        f.write(("\r\n".join(ini) + "\r\n").encode("cp1250"))
    tree = ["Počítače", "\tLinux", "\tSiete", "\tTlačiarne", "Účtovníctvo"]
    with open(os.path.join(folder, "TreeView.trv"), "wb") as f:
        f.write(("\r\n".join(tree) + "\r\n").encode("cp1250"))


if __name__ == "__main__":
    main()
