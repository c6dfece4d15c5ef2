#include "support/post_data.h"

#include <algorithm>
#include <numeric>

#include "util/cp1250.h"
#include "util/text.h"

namespace tarabuk::bench {
namespace {

// splitmix64: small, fast and the same everywhere.
class Rng {
public:
  explicit Rng(std::uint64_t seed) : s_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  int between(int lo, int hi) { return lo + below(hi - lo + 1); }
  bool chance(int percent) { return below(100) < percent; }
  // Skewed towards 0: a few items are used far more than the rest.
  int skewed(int n) {
    const double u = static_cast<double>(next() >> 11) / 9007199254740992.0;
    return std::min(n - 1, static_cast<int>(n * u * u * u));
  }

private:
  std::uint64_t s_;
};

std::vector<std::string> pool(std::initializer_list<const char*> utf8) {
  std::vector<std::string> out;
  for (const char* s : utf8) out.push_back(W(s));
  return out;
}

std::string cut(std::string s, std::size_t width) {
  if (s.size() > width) s.resize(width);
  return TrimRight(s);
}

struct Pools {
  std::vector<std::string> first = pool({"Ján", "Peter", "Mária", "Zuzana", "Ľubomír", "Štefan", "Jozef",
                                         "Katarína", "Martin", "Eva", "Ondrej", "Žofia", "Michal", "Anna",
                                         "Tomáš", "Jana", "Dušan", "Ľudmila", "Róbert", "Ivana", "Igor",
                                         "Lucia", "Marek", "Soňa", "Juraj", "Viera", "Pavol", "Darina"});
  std::vector<std::string> firstAscii = {"jan",   "peter", "maria", "zuzana", "lubo",  "stefan", "jozef",
                                         "katka", "martin", "eva",  "ondrej", "zofia", "michal", "anna",
                                         "tomas", "jana",  "dusan", "luda",  "robert", "ivana", "igor",
                                         "lucia", "marek", "sona",  "juraj", "viera", "pavol", "darina"};
  std::vector<std::string> last = pool({"Novák", "Kováč", "Horváth", "Varga", "Tóth", "Nagy", "Baláž",
                                        "Molnár", "Šimko", "Lukáč", "Krajčí", "Ďurica", "Čierny", "Žiak",
                                        "Hudák", "Oravec", "Kučera", "Šťastný", "Polák", "Mikuš", "Bielik",
                                        "Gregor", "Kráľ", "Sloboda", "Ševčík", "Rybár", "Hruška", "Pekár"});
  std::vector<std::string> lastAscii = {"novak",  "kovac",  "horvath", "varga",  "toth",   "nagy",  "balaz",
                                        "molnar", "simko",  "lukac",   "krajci", "durica", "cierny", "ziak",
                                        "hudak",  "oravec", "kucera",  "stastny", "polak", "mikus", "bielik",
                                        "gregor", "kral",   "sloboda", "sevcik", "rybar",  "hruska", "pekar"};
  std::vector<std::string> domains = {"@post.sk", "@zoznam.sk", "@azet.sk", "@stonline.sk", "@centrum.sk"};
  std::vector<std::string> starters =
      pool({"Problém s", "Otázka k", "Ako nastaviť", "Nefunguje", "Hľadám", "Pomoc s", "Chyba pri",
            "Skúsenosti s", "Predám", "Kúpim", "Inštalácia", "Aktualizácia", "Porovnanie", "Návod na",
            "Zrýchlenie", "Nastavenie", "Odporúčanie na", "Záloha", "Oprava", "Prechod na"});
  std::vector<std::string> nouns =
      pool({"tlačiarne", "ovládača", "sieťovej karty", "zálohovania", "pošty", "Outlook Express", "Windows XP",
            "modemu", "routera", "zvukovej karty", "grafickej karty", "disku", "klávesnice", "myši",
            "monitora", "skenera", "antivírusu", "firewallu", "databázy", "účtovníctva", "tabuľky", "fontov",
            "diakritiky", "kódovania", "prehliadača", "webovej stránky", "servera", "siete", "notebooku",
            "mobilu", "fotoaparátu", "vypaľovačky", "pamäte", "procesora", "zdroja", "BIOSu", "Linuxu",
            "Delphi", "Excelu", "Wordu"});
  std::vector<std::string> qualifiers =
      pool({"", "", "", "pod Windows", "v práci", "doma", "po aktualizácii", "na notebooku", "v sieti",
            "cez USB", "- súrne", "znova", "(začiatočník)", "a ešte raz", "v kancelárii", "s diakritikou"});
  std::vector<std::string> common = pool({"Pomoc!", "Otázka", "Problém", "Dotaz", "Ahojte", "Info",
                                          "Prosím o radu", "Oznam"});
  std::vector<std::string> words =
      pool({"a", "aj", "ale", "alebo", "ak", "že", "to", "je", "som", "sme", "mám", "máme", "nie", "už",
            "ešte", "len", "veľmi", "dnes", "včera", "zajtra", "potom", "keď", "ktorý", "ktorá", "ktoré",
            "počítač", "počítača", "program", "programu", "súbor", "súboru", "súbory", "tlačiareň",
            "obrazovka", "obrazovke", "správa", "správu", "pošta", "poštu", "sieť", "sieti", "nastavenie",
            "nastavenia", "chyba", "chybu", "hlásenie", "okno", "okne", "ponuka", "ponuke", "tlačidlo",
            "klikol", "kliknem", "spustím", "spustil", "nainštaloval", "odinštaloval", "reštartoval",
            "skúsil", "skúšal", "funguje", "nefunguje", "zamrzne", "spadne", "píše", "ukazuje", "vidím",
            "neviem", "viete", "poradiť", "pomôcť", "ďakujem", "vopred", "pozdrav", "prosím", "rýchlo",
            "pomaly", "vždy", "niekedy", "občas", "všetko", "nič", "niečo", "niekto", "každý", "celý",
            "nový", "starý", "posledný", "prvý", "druhý", "disk", "disku", "pamäť", "pamäte", "verzia",
            "verziu", "ovládač", "ovládače", "stránka", "stránke", "internet", "internete", "heslo",
            "účet", "účtu", "adresa", "adresu", "kódovanie", "diakritika", "mäkčene", "dĺžne", "písmená",
            "ľavé", "pravé", "horné", "dolné", "čiže", "vlastne", "samozrejme", "bohužiaľ", "našťastie",
            "zrejme", "asi", "možno", "určite", "problém", "riešenie", "návod", "postup", "krok",
            "zálohu", "obnovu", "údaje", "dáta", "tabuľku", "databázu", "server", "klient", "používateľ",
            "správca", "firma", "kancelária", "doma", "v", "na", "do", "z", "zo", "s", "so", "pre", "pri",
            "po", "od", "cez", "bez", "pod", "nad", "medzi", "o", "u", "k", "ku", "Windows", "Linux",
            "Outlook", "Excel", "Word", "Delphi", "BDE", "USB", "CD", "DVD", "Bratislava", "Košice", "Žilina"});
  std::vector<std::string> folders =
      pool({"Rôzne", "Hardvér", "Softvér", "Siete", "Tlačiarne", "Pošta", "Internet", "Windows", "Linux",
            "Programovanie", "Databázy", "Účtovníctvo", "Grafika", "Zvuk a video", "Hry", "Mobilné telefóny",
            "Zálohovanie", "Bezpečnosť", "Kancelária", "Predaj a kúpa", "Notebooky", "Ovládače", "Oznamy",
            "Archív 2021"});
};

const Pools& P() {
  static const Pools pools;
  return pools;
}

std::string sentence(Rng& rng) {
  const auto& w = P().words;
  std::string s;
  const int n = rng.between(5, 16);
  for (int i = 0; i < n; ++i) {
    if (i) s += ' ';
    s += w[static_cast<std::size_t>(rng.below(static_cast<int>(w.size())))];
  }
  s[0] = UpperCaseCE(s.substr(0, 1))[0];
  s += rng.chance(15) ? "?" : ".";
  return s;
}

// Wrapped at about 72 columns with CR LF, as mail programs export it.
void appendParagraph(Rng& rng, std::string& out, std::size_t& column, int sentences) {
  for (int i = 0; i < sentences; ++i) {
    const std::string s = sentence(rng);
    std::size_t start = 0;
    while (start < s.size()) {
      std::size_t end = s.find(' ', start);
      if (end == std::string::npos) end = s.size();
      const std::size_t len = end - start;
      if (column > 0 && column + 1 + len > 72) {
        out += "\r\n";
        column = 0;
      } else if (column > 0) {
        out += ' ';
        ++column;
      }
      out.append(s, start, len);
      column += len;
      start = end + 1;
    }
  }
}

std::string body(Rng& rng, const std::string& author, const std::string* quoted) {
  std::string out = rng.chance(50) ? W("Ahojte,\r\n\r\n") : W("Dobrý deň,\r\n\r\n");
  if (quoted) {
    // A few quoted lines of the question.
    std::size_t pos = quoted->find("\r\n\r\n");
    pos = pos == std::string::npos ? 0 : pos + 4;
    for (int i = 0; i < 3 && pos < quoted->size(); ++i) {
      const std::size_t e = std::min(quoted->find("\r\n", pos), quoted->size());
      out += "> ";
      out.append(*quoted, pos, e - pos);
      out += "\r\n";
      pos = e + 2;
    }
    out += "\r\n";
  }
  const std::size_t target = static_cast<std::size_t>(rng.between(1500, 2500));
  std::size_t column = 0;
  while (out.size() + 40 < target) {
    appendParagraph(rng, out, column, rng.between(2, 5));
    out += "\r\n\r\n";
    column = 0;
  }
  out += "-- \r\n" + author + "\r\n";
  return out;
}

struct Person {
  std::string name, address;
};

std::vector<Person> people(Rng& rng, int n) {
  const auto& p = P();
  std::vector<Person> out;
  for (int i = 0; i < n; ++i) {
    const int f = rng.below(static_cast<int>(p.first.size()));
    const int l = rng.below(static_cast<int>(p.last.size()));
    Person person;
    person.name = cut(p.first[static_cast<std::size_t>(f)] + " " + p.last[static_cast<std::size_t>(l)], 20);
    person.address = cut(p.firstAscii[static_cast<std::size_t>(f)] + "." + p.lastAscii[static_cast<std::size_t>(l)] +
                             (i % 3 ? std::to_string(i % 97) : "") +
                             p.domains[static_cast<std::size_t>(rng.below(static_cast<int>(p.domains.size())))],
                         25);
    out.push_back(std::move(person));
  }
  return out;
}

std::string subject(Rng& rng) {
  const auto& p = P();
  if (rng.chance(8)) return p.common[static_cast<std::size_t>(rng.below(static_cast<int>(p.common.size())))];
  std::string s = p.starters[static_cast<std::size_t>(rng.below(static_cast<int>(p.starters.size())))] + " " +
                  p.nouns[static_cast<std::size_t>(rng.below(static_cast<int>(p.nouns.size())))];
  const std::string& q = p.qualifiers[static_cast<std::size_t>(rng.below(static_cast<int>(p.qualifiers.size())))];
  if (!q.empty()) s += " " + q;
  if (rng.chance(40)) s += " " + std::to_string(rng.between(2, 999));
  return cut(s, 40);
}

}  // namespace

BenchData MakeBenchData(int questions, int replies, int discussions, std::uint64_t seed) {
  Rng rng(seed);
  const auto& p = P();
  const auto senders = people(rng, 700);
  const std::int32_t firstDay = Date::fromYmd(2021, 1, 1)->dayNumber();
  const std::int32_t lastDay = Date::fromYmd(2023, 12, 31)->dayNumber() - 10;

  struct Draft {
    BenchPost post;
    int question;  // the question a reply answers; -1 for a question
    int id;
  };
  std::vector<Draft> drafts;
  drafts.reserve(static_cast<std::size_t>(questions + replies));
  for (int q = 0; q < questions; ++q) {
    const Person& who = senders[static_cast<std::size_t>(rng.skewed(static_cast<int>(senders.size())))];
    Draft d;
    d.post.od = who.name;
    d.post.replyTo = who.address;
    d.post.vec = subject(rng);
    d.post.datum = Date::fromDayNumber(firstDay + rng.below(lastDay - firstDay + 1));
    d.post.sprava = body(rng, who.name, nullptr);
    d.question = -1;
    d.id = q;
    drafts.push_back(std::move(d));
  }
  for (int r = 0; r < replies; ++r) {
    const int q = rng.below(questions);
    const BenchPost& asked = drafts[static_cast<std::size_t>(q)].post;
    const Person& who = senders[static_cast<std::size_t>(rng.skewed(static_cast<int>(senders.size())))];
    Draft d;
    d.post.od = who.name;
    d.post.replyTo = who.address;
    d.post.vec = cut("RE: " + asked.vec, 40);
    d.post.datum = Date::fromDayNumber(asked.datum.dayNumber() + rng.below(11));
    d.post.sprava = body(rng, who.name, &asked.sprava);
    d.question = q;
    d.id = questions + r;
    drafts.push_back(std::move(d));
  }

  // The sorting run makes discussions of some questions, each with the
  // replies it found.
  std::vector<int> chosen(static_cast<std::size_t>(questions));
  std::iota(chosen.begin(), chosen.end(), 0);
  for (std::size_t i = chosen.size(); i > 1; --i)
    std::swap(chosen[i - 1], chosen[static_cast<std::size_t>(rng.below(static_cast<int>(i)))]);
  chosen.resize(static_cast<std::size_t>(std::min(discussions, questions)));
  std::sort(chosen.begin(), chosen.end(), [&](int a, int b) {
    const auto da = drafts[static_cast<std::size_t>(a)].post.datum, db = drafts[static_cast<std::size_t>(b)].post.datum;
    return da != db ? da < db : a < b;
  });
  std::vector<int> discussionOf(static_cast<std::size_t>(questions), -1);
  for (std::size_t i = 0; i < chosen.size(); ++i) discussionOf[static_cast<std::size_t>(chosen[i])] = static_cast<int>(i);

  BenchData data;
  data.folders = p.folders;
  data.discussions.resize(chosen.size());
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    const BenchPost& q = drafts[static_cast<std::size_t>(chosen[i])].post;
    auto& d = data.discussions[i];
    d.od = q.od;
    d.replyTo = q.replyTo;
    d.vec = q.vec;
    d.datum = q.datum;
    d.sprava = q.sprava;
    d.diskusia = cut(data.folders[static_cast<std::size_t>(rng.skewed(static_cast<int>(data.folders.size())))], 20);
    d.favourite = rng.chance(3);
  }

  // Import order: by date, questions before their replies on the same day.
  std::stable_sort(drafts.begin(), drafts.end(), [](const Draft& a, const Draft& b) {
    return a.post.datum < b.post.datum;
  });
  // Where each question lands in the import order, for its replies, which
  // come after it.
  std::vector<int> placeOf(static_cast<std::size_t>(questions), -1);
  for (auto& d : drafts) {
    if (d.question < 0) placeOf[static_cast<std::size_t>(d.id)] = static_cast<int>(data.posts.size());
    else d.post.answers = placeOf[static_cast<std::size_t>(d.question)];
    const int q = d.question < 0 ? d.id : d.question;
    const int disc = discussionOf[static_cast<std::size_t>(q)];
    if (disc >= 0) {
      auto& ds = data.discussions[static_cast<std::size_t>(disc)];
      if (d.question >= 0) {
        ds.earlierSprava = ds.sprava;
        ++ds.replies;
        ds.sprava += W("\r\n\r\n========== Odpoveď: ") + d.post.od + " ==========\r\n\r\n" + d.post.sprava;
      }
      d.post.discussion = disc;
      d.post.attached = true;
    }
    data.postTextBytes += d.post.sprava.size();
    data.posts.push_back(std::move(d.post));
  }
  for (const auto& d : data.discussions) data.discussionTextBytes += d.sprava.size();
  return data;
}

}  // namespace tarabuk::bench
