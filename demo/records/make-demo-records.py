#!/usr/bin/env python3
"""Writes demo.mrc, the UNIMARC records (ISO 2709, UTF-8) of the demo catalogue.

The build reads demo.mrc; this script is its source. Run it again after changing the records:
    python3 demo/records/make-demo-records.py demo/records/demo.mrc
"""
import sys

FT, SF, RT = "\x1e", "\x1f", "\x1d"
ENTERED = "20240115"

# --- ISO 2709 -------------------------------------------------------------------------------


def iso2709(leader, fields):
    """leader: positions 5-11 and 17-23 of the leader; fields: (tag, data) for control fields,
    (tag, indicators, [(code, value), ...]) for data fields."""
    directory, data = b"", b""
    for f in fields:
        if len(f) == 2:
            body = f[1].encode("utf-8") + FT.encode()
        else:
            body = (f[1] + "".join(SF + c + v for c, v in f[2]) + FT).encode("utf-8")
        directory += f"{f[0]}{len(body):04d}{len(data):05d}".encode()
        data += body
    base = 24 + len(directory) + 1
    length = base + len(data) + 1
    head = f"{length:05d}{leader[0:7]}{base:05d}{leader[7:14]}".encode()
    assert len(head) == 24
    return head + directory + FT.encode() + data + RT.encode()


def isbn10(body9):
    s = sum((10 - i) * int(d) for i, d in enumerate(body9))
    c = (11 - s % 11) % 11
    return body9 + ("X" if c == 10 else str(c))


def isbn13(body12):
    s = sum(int(d) * (1 if i % 2 == 0 else 3) for i, d in enumerate(body12))
    return body12 + str((10 - s % 10) % 10)


def issn(body7):
    s = sum((8 - i) * int(d) for i, d in enumerate(body7))
    c = (11 - s % 11) % 11
    d = body7 + ("X" if c == 10 else str(c))
    return d[:4] + "-" + d[4:]


PREFIX = {  # publisher: (place, ISBN group and publisher prefix)
    "Mondadori": ("Milano", "8804"), "Einaudi": ("Torino", "8806"),
    "Feltrinelli": ("Milano", "8807"), "Garzanti": ("Milano", "8811"),
    "Bompiani": ("Milano", "88452"), "Adelphi": ("Milano", "88459"),
    "Rizzoli": ("Milano", "8817"), "Sellerio": ("Palermo", "88389"),
    "Laterza": ("Roma-Bari", "8842"), "Newton Compton": ("Roma", "88541"),
    "Utet": ("Torino", "8802"), "Zanichelli": ("Bologna", "8808"),
    "Sansoni": ("Firenze", "88383"), "Le Monnier": ("Firenze", "8800"),
    "Guanda": ("Parma", "88774"), "Mursia": ("Milano", "88425"),
}

def make_isbn(publisher, year, n):
    group = PREFIX[publisher][1]
    width = 9 - len(group)
    body = group + f"{(n * 7919 + 2311) % 10 ** width:0{width}d}"
    if year >= 2007:
        return isbn13("978" + body)
    return isbn10(body)


# --- Records --------------------------------------------------------------------------------

records = []
ident = [0]


def next_id():
    ident[0] += 1
    return f"IT\\ICCU\\DEM\\{ident[0]:07d}"


# A title's leading article does not file: UNIMARC marks it with the non-sorting characters
# NSB and NSE, so that "I promessi sposi" files under P.
NSB, NSE = "\u0088", "\u0089"
ARTICLES = ("I ", "Il ", "Lo ", "La ", "Le ", "Gli ", "L'", "Un ", "Una ", "Un'")


def filing(title):
    for article in ARTICLES:
        if title.startswith(article) and len(title) > len(article):
            return NSB + article + NSE + title[len(article):]
    return title


def person(tag, surname, forename, dates=None, relator="070", ind="1"):
    sub = [("a", surname + ","), ("b", forename)]
    if dates:
        sub.append(("f", dates))
    sub.append(("4", relator))
    return (tag, " " + ind, sub)


def g100(year, kind="d", date2="    ", lang="ita"):
    text = f"{ENTERED}{kind}{year}{date2}m  y0{lang}y50      ba"
    assert len(text) == 36, text
    return ("100", "  ", [("a", text)])


def copies(number, shelf, kind="m", loans="Prestabile", state="Buono", extra_inventory=False,
           holdings=None):
    inv = f"{number:07d}"
    sub = [("a", "DEMO"), ("d", shelf), ("e", inv), ("f", loans), ("g", state),
           ("h", holdings if holdings else f"DMO{inv}")]
    if extra_inventory:
        inv2 = f"{number + 5000:07d}"
        sub += [("e", inv2), ("f", "Consultazione"), ("g", "Discreto"), ("h", f"DMO{inv2}")]
    return ("950", "  ", sub)


def monograph(author, title, publisher, year, pages, *, other=None, resp=None, series=None,
              subjects=(), dewey="853.912", notes=(), others=(), lang="ita", original=None,
              shelf=None, ill=False, accompanying=None, edition=None, link856=None,
              variant=None, literature="a", level="0", links=(), copy=True, loans="Prestabile",
              extra_inventory=False, identifier=None, isbn=True):
    rid = identifier or next_id()
    n = len(records) + 1
    place = PREFIX[publisher][0]
    fields = [("001", rid), ("005", f"{ENTERED}103000.0")]
    if isbn:
        fields.append(("010", "  ", [("a", make_isbn(publisher, year, n))]))
    fields.append(g100(year, lang="ita"))
    if original:
        fields.append(("101", "1 ", [("a", lang), ("c", original[0])]))
    else:
        fields.append(("101", "0 ", [("a", lang)]))
    fields.append(("102", "  ", [("a", "IT")]))
    fields.append(("105", "  ", [("a", ("a" if ill else "y") + "   " + "z   000" + literature + "y")]))
    sub = [("a", filing(title))]
    if other:
        sub.append(("e", other))
    sub.append(("f", resp if resp else f"{author[1]} {author[0]}" if author else "a cura di vari"))
    fields.append(("200", "1 ", sub))
    if edition:
        fields.append(("205", "  ", [("a", edition)]))
    fields.append(("210", "  ", [("a", place), ("c", publisher), ("d", str(year))]))
    phys = [("a", f"{pages} p.")]
    if ill:
        phys.append(("c", "ill."))
    phys.append(("d", "21 cm"))
    if accompanying:
        phys.append(("e", accompanying))
    fields.append(("215", "  ", phys))
    if series:
        fields.append(("225", "2 ", [("a", series[0]), ("v", str(series[1]))]))
    for note in notes:
        fields.append(("300", "  ", [("a", note)]))
    if series:
        fields.append(("410", " 1", [("t", series[0]), ("v", str(series[1]))]))
    if original:
        fields.append(("454", " 1", [("t", original[1])]))
    for tag, target, extra in links:
        fields.append((tag, " 1", [("0", target)] + extra))
    if variant:
        fields.append(("517", "1 ", [("a", variant)]))
    for s in subjects:
        if s[0] == "600":
            fields.append(("600", " 1", [("a", s[1] + ","), ("b", s[2]), ("x", s[3])]))
        else:
            fields.append(("606", "  ", [("a", s[0])] + [("x", x) for x in s[1:]]))
    fields.append(("676", "  ", [("a", dewey), ("v", "22")]))
    if author:
        fields.append(person("700", author[0], author[1], author[2] if len(author) > 2 else None))
    for o in others:
        fields.append(person(o[0], o[1], o[2], o[3] if len(o) > 3 else None, relator=o[4]
                             if len(o) > 4 else "070"))
    fields.append(("801", " 3", [("a", "IT"), ("b", "DEMO"), ("c", ENTERED)]))
    if link856:
        fields.append(("856", "4 ", [("u", link856[0]), ("z", link856[1])]))
    if copy:
        fields.append(copies(n, shelf or f"{dewey.split('.')[0]} {author[0][:3].upper() if author else 'MIS'}",
                             loans=loans, extra_inventory=extra_inventory))
    leader = f"nam{level} 22" + " i 450 "
    records.append((leader, fields))
    return rid


def serial(title, publisher, place, start, issn_body, *, end=None, other=None, body=None,
           frequency="Trimestrale", subjects=(), dewey="850.5", numbering=None, notes=(),
           holdings=None, link856=None, continues=None):
    rid = next_id()
    n = len(records) + 1
    fields = [("001", rid), ("005", f"{ENTERED}103000.0"),
              ("011", " 1", [("a", issn(issn_body))])]
    fields.append(g100(str(start), kind="b" if end else "a", date2=str(end) if end else "9999"))
    fields.append(("101", "0 ", [("a", "ita")]))
    fields.append(("102", "  ", [("a", "IT")]))
    fields.append(("110", "  ", [("a", "af|z   0yy0")]))
    sub = [("a", filing(title))]
    if other:
        sub.append(("e", other))
    if body:
        sub.append(("f", body))
    fields.append(("200", "1 ", sub))
    fields.append(("207", " 0", [("a", numbering or f"A. 1, n. 1 ({start})-")]))
    fields.append(("210", "  ", [("a", place), ("c", publisher),
                                 ("d", f"{start}-{end}" if end else f"{start}-")]))
    fields.append(("215", "  ", [("a", "v."), ("d", "24 cm")]))
    fields.append(("326", "  ", [("a", frequency)]))
    for note in notes:
        fields.append(("300", "  ", [("a", note)]))
    if continues:
        fields.append(("430", " 1", [("0", continues[0]), ("t", continues[1])]))
    for s in subjects:
        fields.append(("606", "  ", [("a", s[0])] + [("x", x) for x in s[1:]]))
    fields.append(("676", "  ", [("a", dewey), ("v", "22")]))
    if body:
        fields.append(("710", "02", [("a", body), ("4", "340")]))
    fields.append(("801", " 3", [("a", "IT"), ("b", "DEMO"), ("c", ENTERED)]))
    if link856:
        fields.append(("856", "4 ", [("u", link856[0]), ("z", link856[1])]))
    fields.append(copies(n, f"PER {title[:12].upper()}", loans="Consultazione",
                         holdings=holdings or f"{start}-"))
    records.append(("nas0 22" + " i 450 ", fields))
    return rid


def multivolume(author, title, publisher, year, volumes, *, resp=None, subjects=(), dewey,
                series=None):
    """A set record (level 1) with 463 links down and its volumes (level 2) with 461 links
    up."""
    set_id = next_id()
    vol_ids = [next_id() for _ in volumes]
    # The set first, so that its volumes follow it in the catalogue.
    downs = [("463", vid, [("t", v[0]), ("v", str(i + 1))]) for i, (vid, v) in
             enumerate(zip(vol_ids, volumes))]
    monograph(author, title, publisher, year, sum(v[1] for v in volumes), resp=resp,
              subjects=subjects, dewey=dewey, series=series, level="1", links=downs,
              identifier=set_id, copy=False, isbn=False)
    for i, (vid, (vtitle, vpages)) in enumerate(zip(vol_ids, volumes)):
        monograph(author, vtitle, publisher, year, vpages, resp=resp, subjects=subjects,
                  dewey=dewey, level="2", identifier=vid,
                  links=[("461", set_id, [("t", title), ("v", str(i + 1))])],
                  notes=[f"Fa parte di: {title}, vol. {i + 1}"])


LL = "https://www.liberliber.it/online/autori/autori-"

# Italian literature.
A = {
    "manzoni": ("Manzoni", "Alessandro", "1785-1873"),
    "verga": ("Verga", "Giovanni", "1840-1922"),
    "pirandello": ("Pirandello", "Luigi", "1867-1936"),
    "svevo": ("Svevo", "Italo", "1861-1928"),
    "calvino": ("Calvino", "Italo", "1923-1985"),
    "eco": ("Eco", "Umberto", "1932-2016"),
    "morante": ("Morante", "Elsa", "1912-1985"),
    "pavese": ("Pavese", "Cesare", "1908-1950"),
    "levi": ("Levi", "Primo", "1919-1987"),
    "deledda": ("Deledda", "Grazia", "1871-1936"),
    "leopardi": ("Leopardi", "Giacomo", "1798-1837"),
    "dante": ("Alighieri", "Dante", "1265-1321"),
    "petrarca": ("Petrarca", "Francesco", "1304-1374"),
    "boccaccio": ("Boccaccio", "Giovanni", "1313-1375"),
    "ariosto": ("Ariosto", "Ludovico", "1474-1533"),
    "tasso": ("Tasso", "Torquato", "1544-1595"),
    "goldoni": ("Goldoni", "Carlo", "1707-1793"),
    "foscolo": ("Foscolo", "Ugo", "1778-1827"),
    "carducci": ("Carducci", "Giosuè", "1835-1907"),
    "pascoli": ("Pascoli", "Giovanni", "1855-1912"),
    "dannunzio": ("D'Annunzio", "Gabriele", "1863-1938"),
    "ungaretti": ("Ungaretti", "Giuseppe", "1888-1970"),
    "montale": ("Montale", "Eugenio", "1896-1981"),
    "quasimodo": ("Quasimodo", "Salvatore", "1901-1968"),
    "saba": ("Saba", "Umberto", "1883-1957"),
    "sciascia": ("Sciascia", "Leonardo", "1921-1989"),
    "tomasi": ("Tomasi di Lampedusa", "Giuseppe", "1896-1957"),
    "gadda": ("Gadda", "Carlo Emilio", "1893-1973"),
    "fenoglio": ("Fenoglio", "Beppe", "1922-1963"),
    "bassani": ("Bassani", "Giorgio", "1916-2000"),
    "moravia": ("Moravia", "Alberto", "1907-1990"),
    "ginzburg": ("Ginzburg", "Natalia", "1916-1991"),
    "buzzati": ("Buzzati", "Dino", "1906-1972"),
    "tabucchi": ("Tabucchi", "Antonio", "1943-2012"),
    "ortese": ("Ortese", "Anna Maria", "1914-1998"),
    "merini": ("Merini", "Alda", "1931-2009"),
    "pasolini": ("Pasolini", "Pier Paolo", "1922-1975"),
    "silone": ("Silone", "Ignazio", "1900-1978"),
    "collodi": ("Collodi", "Carlo", "1826-1890"),
    "deamicis": ("De Amicis", "Edmondo", "1846-1908"),
    "fogazzaro": ("Fogazzaro", "Antonio", "1842-1911"),
    "nievo": ("Nievo", "Ippolito", "1831-1861"),
    "tozzi": ("Tozzi", "Federigo", "1883-1920"),
    "campana": ("Campana", "Dino", "1885-1932"),
    "gozzano": ("Gozzano", "Guido", "1883-1916"),
    "machiavelli": ("Machiavelli", "Niccolò", "1469-1527"),
    "parini": ("Parini", "Giuseppe", "1729-1799"),
    "alfieri": ("Alfieri", "Vittorio", "1749-1803"),
    "vittorini": ("Vittorini", "Elio", "1908-1966"),
    "rigoni": ("Rigoni Stern", "Mario", "1921-2008"),
    "maraini": ("Maraini", "Dacia", "1936-"),
    "camilleri": ("Camilleri", "Andrea", "1925-2019"),
    "fo": ("Fo", "Dario", "1926-2016"),
    "caproni": ("Caproni", "Giorgio", "1912-1990"),
    "luzi": ("Luzi", "Mario", "1914-2005"),
    "sereni": ("Sereni", "Vittorio", "1913-1983"),
    "meneghello": ("Meneghello", "Luigi", "1922-2007"),
    "landolfi": ("Landolfi", "Tommaso", "1908-1979"),
    "volponi": ("Volponi", "Paolo", "1924-1994"),
    "consolo": ("Consolo", "Vincenzo", "1933-2012"),
}

NOV19 = ("Romanzo italiano", "Sec. 19.")
NOV20 = ("Romanzo italiano", "Sec. 20.")
POE20 = ("Poesia italiana", "Sec. 20.")
POE19 = ("Poesia italiana", "Sec. 19.")
SHORT20 = ("Racconti italiani", "Sec. 20.")
THEATRE = ("Teatro italiano",)

monograph(A["manzoni"], "I promessi sposi", "Mondadori", 1985, 685,
          other="storia milanese del secolo XVII scoperta e rifatta da Alessandro Manzoni",
          series=("Oscar classici", 12), subjects=[NOV19, ("Lombardia", "Storia", "Sec. 17.")],
          dewey="853.7", variant="Promessi sposi",
          others=[("702", "Barberi Squarotti", "Giorgio", "1929-2017", "080")],
          link856=(LL + "m/alessandro-manzoni/i-promessi-sposi/",
                   "Testo integrale (Liber Liber)"), extra_inventory=True,
          notes=["Testo dell'edizione definitiva del 1840",
                 "Introduzione e note di Giorgio Barberi Squarotti"])
monograph(A["manzoni"], "Storia della colonna infame", "Sellerio", 1981, 186,
          subjects=[("Milano", "Peste", "1630")], dewey="853.7",
          series=("La memoria", 23))
monograph(A["manzoni"], "Tutte le poesie", "Garzanti", 1990, 412, dewey="851.7",
          subjects=[POE19], resp="Alessandro Manzoni ; a cura di Gilberto Lonardi",
          others=[("702", "Lonardi", "Gilberto", None, "340")])
monograph(A["verga"], "I Malavoglia", "Mondadori", 1988, 312, subjects=[NOV19, ("Verismo",)],
          dewey="853.8", series=("Oscar classici", 44),
          link856=(LL + "v/giovanni-verga/i-malavoglia/", "Testo integrale (Liber Liber)"))
monograph(A["verga"], "Mastro-don Gesualdo", "Einaudi", 1992, 390, subjects=[NOV19],
          dewey="853.8", series=("Einaudi tascabili", 87))
monograph(A["verga"], "Novelle rusticane", "Garzanti", 1995, 208, subjects=[SHORT20[:1] + ("Sec. 19.",)],
          dewey="853.8", series=("I grandi libri Garzanti", 301))
monograph(A["verga"], "Vita dei campi", "Rizzoli", 2006, 176, dewey="853.8",
          subjects=[("Racconti italiani", "Sec. 19."), ("Sicilia", "Racconti")],
          series=("BUR classici", 514))
monograph(A["pirandello"], "Il fu Mattia Pascal", "Feltrinelli", 1993, 262, subjects=[NOV20],
          dewey="853.912", series=("Universale economica Feltrinelli", 1250),
          link856=(LL + "p/luigi-pirandello/il-fu-mattia-pascal/", "Testo integrale (Liber Liber)"))
monograph(A["pirandello"], "Uno, nessuno e centomila", "Mondadori", 1992, 226, subjects=[NOV20],
          dewey="853.912", series=("Oscar classici", 103))
monograph(A["pirandello"], "Sei personaggi in cerca d'autore", "Mondadori", 1993, 148,
          subjects=[THEATRE + ("Sec. 20.",)], dewey="852.912", literature="b",
          series=("Oscar classici", 110))
monograph(A["svevo"], "La coscienza di Zeno", "Garzanti", 1985, 455,
          subjects=[NOV20, ("Psicoanalisi", "Nella letteratura")], dewey="853.912",
          series=("I grandi libri Garzanti", 116), extra_inventory=True)
monograph(A["svevo"], "Senilità", "Feltrinelli", 1994, 240, subjects=[NOV20], dewey="853.912")
monograph(A["svevo"], "Una vita", "Mondadori", 1985, 398, subjects=[NOV20], dewey="853.912",
          loans="In prestito")
monograph(A["calvino"], "Il barone rampante", "Einaudi", 1957, 286, subjects=[NOV20],
          dewey="853.914", series=("I coralli", 83))
monograph(A["calvino"], "Le città invisibili", "Einaudi", 1972, 170, subjects=[NOV20],
          dewey="853.914", series=("Supercoralli", 12))
monograph(A["calvino"], "Se una notte d'inverno un viaggiatore", "Einaudi", 1979, 263,
          subjects=[NOV20], dewey="853.914", extra_inventory=True)
monograph(A["calvino"], "Lezioni americane", "Garzanti", 1988, 135,
          other="sei proposte per il prossimo millennio", subjects=[("Letteratura", "Teoria")],
          dewey="801", literature="c")
monograph(A["calvino"], "Fiabe italiane", "Einaudi", 1956, 1055,
          other="raccolte dalla tradizione popolare durante gli ultimi cento anni e trascritte "
                "in lingua dai vari dialetti", subjects=[("Fiabe italiane",)], dewey="398.20945",
          ill=True, series=("I millenni", 24))
monograph(A["eco"], "Il nome della rosa", "Bompiani", 1980, 503,
          subjects=[NOV20, ("Romanzi gialli",)], dewey="853.914", loans="In prestito",
          extra_inventory=True, notes=["Premio Strega 1981"])
monograph(A["eco"], "Il pendolo di Foucault", "Bompiani", 1988, 509, subjects=[NOV20],
          dewey="853.914")
monograph(A["eco"], "Opera aperta", "Bompiani", 1962, 377,
          other="forma e indeterminazione nelle poetiche contemporanee",
          subjects=[("Estetica", "Sec. 20.")], dewey="111.85", literature="y")
monograph(A["morante"], "La storia", "Einaudi", 1974, 661, subjects=[NOV20, ("Roma", "1941-1947")],
          dewey="853.912", variant="La storia : romanzo")
monograph(A["morante"], "L'isola di Arturo", "Einaudi", 1957, 380, subjects=[NOV20],
          dewey="853.912", series=("Supercoralli", 7))
monograph(A["pavese"], "La luna e i falò", "Einaudi", 1950, 166, subjects=[NOV20, ("Langhe",)],
          dewey="853.912")
monograph(A["pavese"], "Il mestiere di vivere", "Einaudi", 1952, 400,
          other="diario 1935-1950", subjects=[("Diari",)], dewey="858.91203", literature="e")
monograph(A["pavese"], "Lavorare stanca", "Einaudi", 1943, 160, subjects=[POE20],
          dewey="851.912", literature="g")
monograph(A["levi"], "Se questo è un uomo", "Einaudi", 1958, 211,
          subjects=[("Auschwitz", "Campo di concentramento", "Memorie"),
                    ("Olocausto", "Testimonianze")], dewey="940.5318", literature="y",
          extra_inventory=True)
monograph(A["levi"], "La tregua", "Einaudi", 1963, 262, subjects=[("Olocausto", "Testimonianze")],
          dewey="940.5318")
monograph(A["levi"], "Il sistema periodico", "Einaudi", 1975, 242, subjects=[SHORT20],
          dewey="853.914")
monograph(A["deledda"], "Canne al vento", "Mondadori", 1990, 220, subjects=[NOV20, ("Sardegna",)],
          dewey="853.912", link856=(LL + "d/grazia-deledda/canne-al-vento/",
                                    "Testo integrale (Liber Liber)"))
monograph(A["deledda"], "Elias Portolu", "Newton Compton", 1995, 126, subjects=[NOV20],
          dewey="853.912", series=("Tascabili economici Newton", 221))
monograph(A["leopardi"], "Canti", "Rizzoli", 1998, 560, subjects=[POE19], dewey="851.7",
          literature="g", series=("BUR classici", 71),
          others=[("702", "Gavazzeni", "Franco", None, "340")],
          link856=(LL + "l/giacomo-leopardi/canti/", "Testo integrale (Liber Liber)"))
monograph(A["leopardi"], "Operette morali", "Garzanti", 1984, 319, subjects=[("Filosofia", "Dialoghi")],
          dewey="854.7", literature="c")
monograph(A["leopardi"], "Zibaldone di pensieri", "Mondadori", 1997, 3014, dewey="858.709",
          literature="c", edition="Ed. critica e annotata")
monograph(A["petrarca"], "Canzoniere", "Einaudi", 1992, 1189,
          other="Rerum vulgarium fragmenta", subjects=[("Poesia italiana", "Sec. 14.")],
          dewey="851.1", literature="g", variant="Rerum vulgarium fragmenta",
          others=[("702", "Contini", "Gianfranco", "1912-1990", "340")])
monograph(A["boccaccio"], "Decameron", "Einaudi", 1980, 1315, dewey="853.1",
          subjects=[("Novelle italiane", "Sec. 14.")], literature="f",
          others=[("702", "Branca", "Vittore", "1913-2004", "340")], extra_inventory=True)
monograph(A["ariosto"], "Orlando furioso", "Garzanti", 1974, 1437, dewey="851.3",
          subjects=[("Poemi cavallereschi",)], literature="g", series=("I grandi libri Garzanti", 17))
monograph(A["tasso"], "Gerusalemme liberata", "Garzanti", 1982, 682, dewey="851.4",
          subjects=[("Crociate", "Nella poesia")], literature="g")
monograph(A["goldoni"], "La locandiera", "Mursia", 1983, 140, dewey="852.6", literature="b",
          subjects=[THEATRE + ("Sec. 18.",)])
monograph(A["goldoni"], "Il servitore di due padroni", "Rizzoli", 1990, 190, dewey="852.6",
          literature="b", subjects=[("Commedia dell'arte",)])
monograph(A["foscolo"], "Ultime lettere di Jacopo Ortis", "Garzanti", 1974, 168, dewey="853.7",
          subjects=[("Romanzi epistolari",)], literature="e")
monograph(A["foscolo"], "Dei sepolcri", "Le Monnier", 1961, 94, dewey="851.7", literature="g",
          subjects=[POE19])
monograph(A["carducci"], "Odi barbare", "Zanichelli", 1907, 156, dewey="851.8", literature="g",
          subjects=[POE19], isbn=False)
monograph(A["pascoli"], "Myricae", "Mondadori", 1991, 420, dewey="851.8", literature="g",
          subjects=[POE19], series=("Oscar classici", 151))
monograph(A["pascoli"], "Canti di Castelvecchio", "Rizzoli", 2003, 352, dewey="851.8",
          literature="g", subjects=[POE20])
monograph(A["dannunzio"], "Il piacere", "Mondadori", 1995, 398, dewey="853.8",
          subjects=[NOV19, ("Decadentismo",)])
monograph(A["dannunzio"], "Alcyone", "Mondadori", 1988, 288, dewey="851.8", literature="g",
          subjects=[POE20])
monograph(A["ungaretti"], "Vita d'un uomo", "Mondadori", 1969, 913, other="tutte le poesie",
          dewey="851.912", literature="g", subjects=[POE20], series=("I meridiani", 1))
monograph(A["montale"], "Ossi di seppia", "Mondadori", 1983, 128, dewey="851.912",
          literature="g", subjects=[POE20], series=("Lo specchio", 5))
monograph(A["montale"], "Le occasioni", "Einaudi", 1939, 110, dewey="851.912", literature="g",
          subjects=[POE20], isbn=False)
monograph(A["quasimodo"], "Ed è subito sera", "Mondadori", 1942, 240, dewey="851.912",
          literature="g", subjects=[POE20], isbn=False)
monograph(A["saba"], "Il canzoniere", "Einaudi", 1961, 668, dewey="851.912", literature="g",
          subjects=[POE20])
monograph(A["sciascia"], "Il giorno della civetta", "Einaudi", 1961, 123,
          subjects=[NOV20, ("Mafia", "Nella letteratura")], dewey="853.914")
monograph(A["sciascia"], "A ciascuno il suo", "Adelphi", 1988, 158, subjects=[NOV20],
          dewey="853.914", series=("Piccola biblioteca Adelphi", 207))
monograph(A["sciascia"], "Todo modo", "Adelphi", 1995, 118, subjects=[NOV20], dewey="853.914",
          series=("Piccola biblioteca Adelphi", 349))
monograph(A["tomasi"], "Il Gattopardo", "Feltrinelli", 1958, 329,
          subjects=[NOV20, ("Sicilia", "Storia", "1860-1910")], dewey="853.914",
          extra_inventory=True)
monograph(A["gadda"], "Quer pasticciaccio brutto de via Merulana", "Garzanti", 1957, 313,
          subjects=[NOV20, ("Roma", "Romanzi")], dewey="853.912")
monograph(A["gadda"], "La cognizione del dolore", "Einaudi", 1963, 250, subjects=[NOV20],
          dewey="853.912")
monograph(A["fenoglio"], "Il partigiano Johnny", "Einaudi", 1968, 500,
          subjects=[NOV20, ("Resistenza", "Romanzi")], dewey="853.914")
monograph(A["fenoglio"], "Una questione privata", "Einaudi", 1986, 152,
          subjects=[("Resistenza", "Romanzi")], dewey="853.914", series=("Einaudi tascabili", 8))
monograph(A["bassani"], "Il giardino dei Finzi-Contini", "Einaudi", 1962, 296,
          subjects=[NOV20, ("Ferrara", "Ebrei")], dewey="853.914")
monograph(A["moravia"], "Gli indifferenti", "Bompiani", 1929, 377, subjects=[NOV20],
          dewey="853.912", isbn=False)
monograph(A["moravia"], "La noia", "Bompiani", 1960, 343, subjects=[NOV20], dewey="853.912")
monograph(A["ginzburg"], "Lessico famigliare", "Einaudi", 1963, 223,
          subjects=[("Ginzburg, Natalia", "Autobiografia")], dewey="853.914")
monograph(A["buzzati"], "Il deserto dei Tartari", "Mondadori", 1940, 256, subjects=[NOV20],
          dewey="853.912", isbn=False)
monograph(A["buzzati"], "Sessanta racconti", "Mondadori", 1958, 507, subjects=[SHORT20],
          dewey="853.912", literature="f")
monograph(A["tabucchi"], "Sostiene Pereira", "Feltrinelli", 1994, 207,
          other="una testimonianza", subjects=[NOV20, ("Lisbona", "1938")], dewey="853.914",
          series=("I narratori", 58))
monograph(A["tabucchi"], "Notturno indiano", "Sellerio", 1984, 109, subjects=[NOV20],
          dewey="853.914", series=("La memoria", 75))
monograph(A["ortese"], "Il mare non bagna Napoli", "Adelphi", 1994, 177, subjects=[SHORT20],
          dewey="853.914", literature="f")
monograph(A["merini"], "La Terra Santa", "Guanda", 1984, 92,
          dewey="851.914", literature="g", subjects=[POE20])
monograph(A["pasolini"], "Ragazzi di vita", "Garzanti", 1955, 276, subjects=[NOV20, ("Roma", "Borgate")],
          dewey="853.914")
monograph(A["pasolini"], "Scritti corsari", "Garzanti", 1975, 249, subjects=[("Italia", "Società", "1960-1975")],
          dewey="854.914", literature="c")
monograph(A["silone"], "Fontamara", "Mondadori", 1988, 209, subjects=[NOV20, ("Abruzzo",)],
          dewey="853.912")
monograph(A["collodi"], "Le avventure di Pinocchio", "Sansoni", 1981, 240,
          other="storia di un burattino", ill=True, subjects=[("Letteratura per ragazzi",)],
          dewey="853.8", others=[("702", "Mussino", "Attilio", "1878-1954", "440")],
          link856=(LL + "c/carlo-collodi/le-avventure-di-pinocchio/",
                   "Testo integrale (Liber Liber)"), extra_inventory=True)
monograph(A["deamicis"], "Cuore", "Garzanti", 1990, 320, subjects=[("Letteratura per ragazzi",)],
          dewey="853.8")
monograph(A["fogazzaro"], "Piccolo mondo antico", "Mondadori", 1990, 412, subjects=[NOV19],
          dewey="853.8")
monograph(A["nievo"], "Le confessioni d'un italiano", "Mondadori", 1981, 1015,
          subjects=[NOV19, ("Risorgimento", "Romanzi")], dewey="853.8",
          variant="Le confessioni di un ottuagenario")
monograph(A["tozzi"], "Con gli occhi chiusi", "Garzanti", 1987, 180, subjects=[NOV20],
          dewey="853.912")
monograph(A["campana"], "Canti orfici", "Rizzoli", 1989, 281, subjects=[POE20], dewey="851.912",
          literature="g")
monograph(A["gozzano"], "I colloqui", "Einaudi", 1990, 150, subjects=[POE20], dewey="851.912",
          literature="g")
monograph(A["machiavelli"], "Il principe", "Einaudi", 1995, 214,
          subjects=[("Scienza politica", "Sec. 16.")], dewey="320.1", literature="y",
          others=[("702", "Inglese", "Giorgio", None, "340")], extra_inventory=True)
monograph(A["machiavelli"], "La mandragola", "Rizzoli", 1980, 144, dewey="852.3",
          literature="b", subjects=[THEATRE + ("Sec. 16.",)])
monograph(A["parini"], "Il giorno", "Garzanti", 1983, 398, dewey="851.6", literature="g",
          subjects=[("Poesia satirica",)])
monograph(A["alfieri"], "Vita", "Einaudi", 1967, 320, other="scritta da esso",
          dewey="858.609", subjects=[("Alfieri, Vittorio", "Autobiografia")], literature="y")
monograph(A["vittorini"], "Conversazione in Sicilia", "Einaudi", 1941, 190, subjects=[NOV20],
          dewey="853.912", isbn=False)
monograph(A["rigoni"], "Il sergente nella neve", "Einaudi", 1953, 160,
          other="ricordi della ritirata di Russia",
          subjects=[("Guerra mondiale 1939-1945", "Campagna di Russia", "Memorie")],
          dewey="940.5421")
monograph(A["maraini"], "La lunga vita di Marianna Ucrìa", "Rizzoli", 1990, 270,
          subjects=[NOV20], dewey="853.914")
monograph(A["camilleri"], "La forma dell'acqua", "Sellerio", 1994, 165,
          subjects=[("Romanzi gialli",), ("Sicilia", "Romanzi")], dewey="853.914",
          series=("La memoria", 302), loans="In prestito")
monograph(A["camilleri"], "Il birraio di Preston", "Sellerio", 1995, 236, subjects=[NOV20],
          dewey="853.914", series=("La memoria", 338))
monograph(A["fo"], "Mistero buffo", "Einaudi", 1977, 210, other="giullarata popolare",
          dewey="852.914", literature="b", subjects=[THEATRE + ("Sec. 20.",)])
monograph(A["caproni"], "Il seme del piangere", "Garzanti", 1959, 108, dewey="851.914",
          literature="g", subjects=[POE20])
monograph(A["luzi"], "Nel magma", "Garzanti", 1966, 92, dewey="851.914", literature="g",
          subjects=[POE20])
monograph(A["sereni"], "Gli strumenti umani", "Einaudi", 1965, 120, dewey="851.914",
          literature="g", subjects=[POE20])
monograph(A["meneghello"], "Libera nos a malo", "Rizzoli", 1986, 312, subjects=[NOV20],
          dewey="853.914")
monograph(A["landolfi"], "Racconto d'autunno", "Adelphi", 1995, 146, subjects=[NOV20],
          dewey="853.912")
monograph(A["volponi"], "Le mosche del capitale", "Einaudi", 1989, 287, subjects=[NOV20],
          dewey="853.914")
monograph(A["consolo"], "Il sorriso dell'ignoto marinaio", "Einaudi", 1976, 154,
          subjects=[NOV20, ("Sicilia", "1860")], dewey="853.914")
monograph(None, "Antologia della poesia italiana", "Einaudi", 1997, 1274,
          resp="diretta da Cesare Segre e Carlo Ossola", subjects=[("Poesia italiana", "Antologie")],
          dewey="851.008", literature="g", ill=False,
          others=[("702", "Segre", "Cesare", "1928-2014", "340"),
                  ("702", "Ossola", "Carlo", "1946-", "340")],
          accompanying="1 CD-ROM", shelf="851 ANT")
monograph(None, "Novelle italiane del Novecento", "Utet", 2004, 780,
          resp="a cura di Giulio Ferroni", subjects=[SHORT20, ("Antologie",)], dewey="853.0108",
          others=[("702", "Ferroni", "Giulio", "1943-", "340")], shelf="853 NOV")
# Criticism: personal name subjects.
monograph(("Sapegno", "Natalino", "1901-1990"), "Compendio di storia della letteratura italiana",
          "Sansoni", 1960, 1230, subjects=[("Letteratura italiana", "Storia")],
          dewey="850.9", literature="y", edition="Nuova ed.")
monograph(("De Sanctis", "Francesco", "1817-1883"), "Storia della letteratura italiana",
          "Einaudi", 1958, 985, subjects=[("Letteratura italiana", "Storia")], dewey="850.9",
          literature="y", isbn=False)
monograph(("Contini", "Gianfranco", "1912-1990"), "Varianti e altra linguistica",
          "Einaudi", 1970, 712, subjects=[("Filologia italiana",)], dewey="450.9",
          literature="y")
monograph(("Debenedetti", "Giacomo", "1901-1967"), "Il romanzo del Novecento", "Garzanti",
          1971, 720, subjects=[("Romanzo italiano", "Sec. 20.", "Critica")], dewey="853.909",
          literature="y")
monograph(("Segre", "Cesare", "1928-2014"), "Le strutture e il tempo", "Einaudi", 1974, 244,
          subjects=[("Narrativa", "Teoria")], dewey="801.953", literature="y")
monograph(("Raimondi", "Ezio", "1924-2014"), "Il romanzo senza idillio",
          "Einaudi", 1974, 340, other="saggio sui Promessi sposi",
          subjects=[("600", "Manzoni", "Alessandro", "Critica e interpretazione")],
          dewey="853.7", literature="y")
monograph(("Luperini", "Romano", "1940-"), "Verga moderno", "Laterza", 2005, 172,
          subjects=[("600", "Verga", "Giovanni", "Critica e interpretazione")], dewey="853.8",
          literature="y")
monograph(("Mengaldo", "Pier Vincenzo", "1936-"), "Poeti italiani del Novecento",
          "Mondadori", 1978, 1026, subjects=[POE20 + ("Antologie",)], dewey="851.91208",
          literature="g", series=("I meridiani", 18))
monograph(("Ferroni", "Giulio", "1943-"), "Storia della letteratura italiana", "Mondadori",
          2012, 1120, subjects=[("Letteratura italiana", "Storia")], dewey="850.9",
          literature="y", ill=True)
monograph(("Asor Rosa", "Alberto", "1933-2022"), "Scrittori e popolo",
          "Einaudi", 1988, 400, other="il populismo nella letteratura italiana contemporanea",
          subjects=[("Populismo", "Nella letteratura")], dewey="850.9", literature="y")

# Other literature, in Italian translation.
T = [
    (("Tolstoj", "Lev Nikolaevič", "1828-1910"), "Guerra e pace", "Einaudi", 1990, 1690,
     ("rus", "Vojna i mir"), ("Zveteremich", "Pietro"), "891.733", ("Romanzo russo", "Sec. 19.")),
    (("Dostoevskij", "Fëdor Michajlovič", "1821-1881"), "Delitto e castigo", "Mondadori", 1994,
     624, ("rus", "Prestuplenie i nakazanie"), ("Polledro", "Alfredo"), "891.733",
     ("Romanzo russo", "Sec. 19.")),
    (("Čechov", "Anton Pavlovič", "1860-1904"), "Il giardino dei ciliegi", "Einaudi", 1995, 96,
     ("rus", "Višnëvyj sad"), ("Ripellino", "Angelo Maria"), "891.723", ("Teatro russo",)),
    (("Flaubert", "Gustave", "1821-1880"), "Madame Bovary", "Garzanti", 1989, 380,
     ("fre", "Madame Bovary"), ("Cocco", "Maria Luisa"), "843.8", ("Romanzo francese", "Sec. 19.")),
    (("Proust", "Marcel", "1871-1922"), "Un amore di Swann", "Einaudi", 1991, 250,
     ("fre", "Un amour de Swann"), ("Natoli", "Natalia"), "843.912", ("Romanzo francese",)),
    (("Hugo", "Victor", "1802-1885"), "I miserabili", "Mondadori", 1987, 1500,
     ("fre", "Les misérables"), ("Pinotti", "Carla"), "843.8", ("Romanzo francese", "Sec. 19.")),
    (("Joyce", "James", "1882-1941"), "Ulisse", "Mondadori", 1960, 950, ("eng", "Ulysses"),
     ("De Angelis", "Giulio"), "823.912", ("Romanzo irlandese",)),
    (("Woolf", "Virginia", "1882-1941"), "Gita al faro", "Feltrinelli", 1993, 224,
     ("eng", "To the lighthouse"), ("Fusini", "Nadia"), "823.912", ("Romanzo inglese", "Sec. 20.")),
    (("Austen", "Jane", "1775-1817"), "Orgoglio e pregiudizio", "Newton Compton", 1996, 320,
     ("eng", "Pride and prejudice"), ("Marucci", "Franco"), "823.7", ("Romanzo inglese",)),
    (("Dickens", "Charles", "1812-1870"), "Grandi speranze", "Einaudi", 1998, 560,
     ("eng", "Great expectations"), ("Ceni", "Alessandro"), "823.8", ("Romanzo inglese", "Sec. 19.")),
    (("Kafka", "Franz", "1883-1924"), "Il processo", "Garzanti", 1990, 260, ("ger", "Der Process"),
     ("Spaini", "Alberto"), "833.912", ("Romanzo austriaco",)),
    (("Mann", "Thomas", "1875-1955"), "La montagna incantata", "Mondadori",
     1992, 1100, ("ger", "Der Zauberberg"), ("Giachetti Sorteni", "Bice"), "833.912",
     ("Romanzo tedesco", "Sec. 20.")),
    (("Cervantes Saavedra", "Miguel de", "1547-1616"), "Don Chisciotte della Mancia", "Einaudi",
     1994, 1200, ("spa", "El ingenioso hidalgo don Quijote de la Mancha"), ("Carlesi", "Ferdinando"),
     "863.3", ("Romanzo spagnolo", "Sec. 17.")),
    (("Borges", "Jorge Luis", "1899-1986"), "Finzioni", "Einaudi", 1995, 170, ("spa", "Ficciones"),
     ("Lucentini", "Franco"), "863.62", ("Racconti argentini",)),
    (("García Márquez", "Gabriel", "1927-2014"), "Cent'anni di solitudine", "Feltrinelli", 1968,
     376, ("spa", "Cien años de soledad"), ("Cicogna", "Enrico"), "863.64",
     ("Romanzo colombiano",)),
    (("Hašek", "Jaroslav", "1883-1923"), "Il buon soldato Švejk", "Feltrinelli", 1990, 760,
     ("cze", "Osudy dobrého vojáka Švejka za světové války"), ("Ripellino", "Angelo Maria"),
     "891.8635", ("Romanzo ceco",)),
    (("Čapek", "Karel", "1890-1938"), "R.U.R.", "Einaudi", 1971, 120,
     ("cze", "R.U.R. : Rossumovi univerzální roboti"), ("Ripellino", "Angelo Maria"),
     "891.8625", ("Teatro ceco",)),
    (("Miłosz", "Czesław", "1911-2004"), "La mente prigioniera", "Adelphi", 1981, 280,
     ("pol", "Zniewolony umysł"), ("Leoncini", "Maria Luisa"), "891.858", ("Totalitarismo",)),
    (("Szymborska", "Wisława", "1923-2012"), "La gioia di scrivere", "Adelphi", 2009, 740,
     ("pol", "Wiersze wybrane"), ("Marinelli", "Pietro"), "891.8517", ("Poesia polacca",)),
    (("Andrić", "Ivo", "1892-1975"), "Il ponte sulla Drina", "Mondadori", 1991, 380,
     ("srp", "Na Drini ćuprija"), ("Costantini", "Bruno"), "891.8235", ("Bosnia", "Romanzi")),
    (("Kiš", "Danilo", "1935-1989"), "Enciclopedia dei morti", "Adelphi", 1988, 210,
     ("srp", "Enciklopedija mrtvih"), ("Mitrović", "Lionello"), "891.8235", ("Racconti serbi",)),
    (("Pamuk", "Orhan", "1952-"), "Il mio nome è rosso", "Einaudi", 2001, 490,
     ("tur", "Benim adım Kırmızı"), ("Bertuccelli", "Marta"), "894.3533", ("Romanzo turco",)),
    (("Kundera", "Milan", "1929-2023"), "L'insostenibile leggerezza dell'essere", "Adelphi", 1985,
     318, ("cze", "Nesnesitelná lehkost bytí"), ("Barbato", "Antonio"), "891.8635",
     ("Romanzo ceco",)),
    (("Hrabal", "Bohumil", "1914-1997"), "Una solitudine troppo rumorosa", "Einaudi", 1987, 120,
     ("cze", "Příliš hlučná samota"), ("Zane", "Giuseppe"), "891.8635", ("Romanzo ceco",)),
    (("Pessoa", "Fernando", "1888-1935"), "Il libro dell'inquietudine", "Feltrinelli", 1986, 300,
     ("por", "Livro do desassossego"), ("Lancastre", "Maria José de"), "869.341",
     ("Prosa portoghese",)),
]
for author, title, publisher, year, pages, original, translator, dewey, subject in T:
    monograph(author, title, publisher, year, pages, original=original, lang="ita",
              resp=f"{author[1]} {author[0]} ; traduzione di {translator[1]} {translator[0]}",
              others=[("702", translator[0], translator[1], None, "730")], dewey=dewey,
              subjects=[subject], shelf=f"{dewey.split('.')[0]} {author[0][:3].upper()}")

# Works in several volumes: the set, then its volumes.
multivolume(A["dante"], "La Divina Commedia", "Mondadori", 1991,
            [("Inferno", 540), ("Purgatorio", 520), ("Paradiso", 560)],
            resp="Dante Alighieri ; a cura di Anna Maria Chiavacci Leonardi",
            subjects=[("Poesia italiana", "Sec. 14.")], dewey="851.1",
            series=("I meridiani", 40))
multivolume(A["pirandello"], "Tutti i romanzi", "Mondadori", 1973,
            [("L'esclusa ; Il turno ; Il fu Mattia Pascal ; Suo marito", 1040),
             ("I vecchi e i giovani ; Quaderni di Serafino Gubbio operatore ; Uno, nessuno e "
              "centomila", 1120)],
            resp="Luigi Pirandello ; a cura di Giovanni Macchia", subjects=[NOV20],
            dewey="853.912", series=("I meridiani", 3))
multivolume(("Proust", "Marcel", "1871-1922"), "Alla ricerca del tempo perduto", "Mondadori",
            1983, [("La strada di Swann", 620), ("All'ombra delle fanciulle in fiore", 780),
                   ("I Guermantes", 840), ("Il tempo ritrovato", 510)],
            resp="Marcel Proust ; traduzione di Giovanni Raboni", subjects=[("Romanzo francese",)],
            dewey="843.912", series=("I meridiani", 25))
multivolume(A["leopardi"], "Tutte le opere", "Sansoni", 1969,
            [("Poesie e prose", 1450), ("Zibaldone", 1610)],
            resp="Giacomo Leopardi ; a cura di Walter Binni", subjects=[("Leopardi, Giacomo",)],
            dewey="858.709")

# Serials.
nuovi = serial("Nuovi argomenti", "Mondadori", "Milano", 1953, "0029662",
               frequency="Trimestrale", subjects=[("Letteratura italiana", "Periodici")],
               holdings="1953-1980 (lacune)", body=None)
serial("Paragone", "Sansoni", "Firenze", 1950, "0031051", other="rivista mensile di arte "
       "figurativa e letteratura", frequency="Bimestrale",
       subjects=[("Letteratura", "Periodici"), ("Arte", "Periodici")], holdings="1950-1999")
serial("Belfagor", "Olschki", "Firenze", 1946, "0005832", end=2012,
       other="rassegna di varia umanità", frequency="Bimestrale",
       subjects=[("Letteratura italiana", "Periodici")], holdings="1946-2012")
serial("Il Verri", "Feltrinelli", "Milano", 1956, "0506714", other="rivista di letteratura",
       frequency="Quadrimestrale", subjects=[("Avanguardia", "Periodici")],
       holdings="1956-2010 (lacune)")
serial("Lettere italiane", "Olschki", "Firenze", 1949, "0024142", frequency="Trimestrale",
       subjects=[("Letteratura italiana", "Critica", "Periodici")], holdings="1949-")
serial("Studi novecenteschi", "Giardini", "Pisa", 1972, "0303413",
       other="rivista semestrale di storia della letteratura italiana contemporanea",
       frequency="Semestrale", subjects=[("Letteratura italiana", "Sec. 20.", "Periodici")],
       holdings="1972-")
serial("Rivista di letteratura italiana", "Giardini", "Pisa", 1983, "0392982",
       frequency="Quadrimestrale", subjects=[("Letteratura italiana", "Periodici")],
       holdings="1983-2015")
serial("Italianistica", "Giardini", "Pisa", 1972, "0391364",
       other="rivista di letteratura italiana", frequency="Quadrimestrale",
       subjects=[("Letteratura italiana", "Periodici")], holdings="1972-")
serial("Strumenti critici", "Einaudi", "Torino", 1966, "0039226",
       other="rivista quadrimestrale di cultura e critica letteraria", frequency="Quadrimestrale",
       subjects=[("Critica letteraria", "Periodici")], holdings="1966-")
serial("Poesia", "Crocetti", "Milano", 1988, "1120361", other="mensile internazionale di "
       "cultura poetica", frequency="Mensile", subjects=[("Poesia", "Periodici")],
       holdings="1988-2020", link856=("https://www.poesiaonline.it/", "Sito della rivista"))
serial("Il Menabò di letteratura", "Einaudi", "Torino", 1959, "0544121", end=1967,
       frequency="Irregolare", subjects=[("Letteratura italiana", "Periodici")],
       holdings="1959-1967 (n. 1-10)")
serial("Officina", "Zanichelli", "Bologna", 1955, "0472994", end=1959,
       other="fascicolo di poesia", frequency="Bimestrale", subjects=[("Poesia", "Periodici")],
       holdings="1955-1959")
serial("La Ronda", "La Ronda", "Roma", 1919, "0481232", end=1923, frequency="Mensile",
       subjects=[("Letteratura italiana", "Periodici")], holdings="1919-1923",
       numbering="A. 1, n. 1 (apr. 1919)-a. 5, n. 12 (dic. 1923)")
serial("Solaria", "Solaria", "Firenze", 1926, "0481240", end=1936, frequency="Mensile",
       subjects=[("Letteratura italiana", "Periodici")], holdings="1926-1936")
serial("Nuovi argomenti. Nuova serie", "Mondadori", "Milano", 1982, "0392973",
       frequency="Trimestrale", subjects=[("Letteratura italiana", "Periodici")],
       holdings="1982-", continues=(nuovi, "Nuovi argomenti"))
serial("L'Indice dei libri del mese", "L'Indice", "Torino", 1984, "0393903",
       frequency="Mensile", subjects=[("Libri", "Recensioni", "Periodici")], holdings="1984-",
       link856=("https://www.lindiceonline.com/", "Sito della rivista"),
       body="L'Indice")

if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "demo.mrc"
    with open(out, "wb") as f:
        for leader, fields in records:
            f.write(iso2709(leader, fields))
    print(f"{len(records)} records written to {out}")
