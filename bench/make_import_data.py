#!/usr/bin/env python3
"""Writes import test data of any size: a vdir (one .ics file per calendar
object, as sync tools keep them) and one address book .vcf.

    bench/make_import_data.py OUT_DIR [--events N] [--contacts N] [--seed S] [--one-file] [--contact-files]

OUT_DIR/calendar/ receives N .ics files (with --one-file, OUT_DIR/calendar.ics
receives them all in one calendar, as calendar programs export them): single timed events in several zones,
all-day events, floating times, weekly series with a deleted occurrence, one
occurrence moved to another time and one with a subject of its own ("Offsite
<word> planning"), a few rules the device cannot hold, and tasks.
OUT_DIR/contacts.vcf receives N contacts, a third each as vCard 2.1 (with
quoted-printable UTF-8 names), 3.0 and 4.0, with several telephone types;
with --contact-files each contact is a file of its own in OUT_DIR/contacts/
instead (an address book kept as a vdir).
The same seed gives the same files."""
import argparse
import os
import quopri
import random

FIRST = ["Ada", "Jürgen", "Søren", "Émile", "Zoë", "Amélie", "Bjørn", "Chloé", "Dmitri", "Eva", "Grace", "Hamid"]
LAST = ["Lovelace", "Müller", "Jørgensen", "Zola", "Øster", "Brontë", "Núñez", "Okafor", "Tanaka", "Weiß", "Ivanova"]
WORDS = ["budget", "roadmap", "harbour", "lantern", "quartz", "meadow", "falcon", "copper", "saffron", "glacier"]
ZONES = ["Europe/Berlin", "America/New_York", "Asia/Tokyo", "Australia/Sydney", "Europe/London"]


def fold(line):
    data = line.encode()
    out = []
    while len(data) > 75:
        cut = 75
        while cut > 0 and (data[cut] & 0xC0) == 0x80:
            cut -= 1
        out.append(data[:cut].decode())
        data = b" " + data[cut:]
    out.append(data.decode())
    return "\r\n".join(out)


def calendar(body):
    lines = ["BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Quorix//import data//EN"] + body + ["END:VCALENDAR"]
    return "\r\n".join(fold(line) for line in lines) + "\r\n"


def stamp(year, month, day, hour=None, minute=0):
    text = f"{year:04d}{month:02d}{day:02d}"
    return text if hour is None else text + f"T{hour:02d}{minute:02d}00"


def event(uid, start, summary, extra=()):
    return ["BEGIN:VEVENT", f"UID:{uid}", "DTSTAMP:20240101T000000Z", start, f"SUMMARY:{summary}", *extra, "END:VEVENT"]


def make_event(n, rnd):
    uid = f"event-{n}@quorix.example"
    year, month, day = 2024, rnd.randint(1, 12), rnd.randint(1, 28)
    hour = rnd.randint(7, 18)
    word = rnd.choice(WORDS)
    kind = n % 10
    if kind in (0, 1):  # a weekly series with deleted, moved and renamed occurrences
        zone = rnd.choice(ZONES)
        start = f"DTSTART;TZID={zone}:{stamp(2024, 3, 4, hour)}"
        body = event(uid, start, f"Team {word} sync {n}",
                     [f"DTEND;TZID={zone}:{stamp(2024, 3, 4, hour + 1)}", "RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=20",
                      f"EXDATE;TZID={zone}:{stamp(2024, 3, 25, hour)}", "CATEGORIES:Work"])
        body += event(uid, f"DTSTART;TZID={zone}:{stamp(2024, 3, 12, hour + 2, 30)}", f"Team {word} sync {n}",
                      [f"RECURRENCE-ID;TZID={zone}:{stamp(2024, 3, 11, hour)}",
                       f"DTEND;TZID={zone}:{stamp(2024, 3, 12, hour + 3, 30)}"])
        body += event(uid, f"DTSTART;TZID={zone}:{stamp(2024, 4, 8, hour)}", f"Offsite {word} planning {n}",
                      [f"RECURRENCE-ID;TZID={zone}:{stamp(2024, 4, 8, hour)}",
                       f"DTEND;TZID={zone}:{stamp(2024, 4, 8, hour + 1)}", "LOCATION:Lakeside hall"])
        return body
    if kind == 2:
        return event(uid, f"DTSTART;VALUE=DATE:{stamp(year, month, day)}", f"{word.title()} day {n}",
                     [f"DTEND;VALUE=DATE:{stamp(year, month, day + 1)}", "CATEGORIES:Holiday"])
    if kind == 3:
        return event(uid, f"DTSTART:{stamp(year, month, day, hour)}", f"Floating {word} {n}",
                     ["DURATION:PT30M", f"DESCRIPTION:Notes about the {word}"])
    if kind == 4:
        return event(uid, f"DTSTART:{stamp(year, month, day, hour)}", f"Daily {word} check {n}",
                     ["DURATION:PT15M", "RRULE:FREQ=DAILY;BYHOUR=9,15;COUNT=6"])
    if kind == 5:
        return ["BEGIN:VTODO", f"UID:{uid}", f"SUMMARY:Prepare the {word} report {n}",
                f"DUE;VALUE=DATE:{stamp(year, month, day)}", f"PRIORITY:{rnd.randint(1, 9)}",
                "CATEGORIES:Work", "END:VTODO"]
    zone = rnd.choice(ZONES)
    return event(uid, f"DTSTART;TZID={zone}:{stamp(year, month, day, hour)}", f"Meeting about {word} {n}",
                 [f"DTEND;TZID={zone}:{stamp(year, month, day, hour + 1)}", f"LOCATION:Room {n % 40}"])


def qp(text):
    return quopri.encodestring(text.encode()).decode().replace("=\n", "")


def make_contact(n, rnd):
    first, last = rnd.choice(FIRST), rnd.choice(LAST)
    phone = f"+49 30 {n:07d}"
    if n % 3 == 0:
        return "\r\n".join([
            "BEGIN:VCARD", "VERSION:2.1",
            f"N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:{qp(last)};{qp(first)};;;",
            f"FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:{qp(first + ' ' + last)} {n}",
            f"TEL;CELL:{phone}", f"TEL;HOME:+49 30 {n + 5000000:07d}", f"TEL;WORK;FAX:+49 30 {n + 6000000:07d}",
            f"EMAIL;INTERNET:{last.lower()}.{n}@example.org", "END:VCARD"]) + "\r\n"
    if n % 3 == 1:
        return "\r\n".join([
            "BEGIN:VCARD", "VERSION:3.0", f"N:{last};{first};;;", f"FN:{first} {last} {n}",
            f"ORG:{rnd.choice(WORDS).title()} Works;Sales", "TITLE:Engineer",
            f"TEL;type=CELL;type=VOICE;type=pref:{phone}", f"TEL;type=WORK;type=VOICE:+49 30 {n + 7000000:07d}",
            f"EMAIL;type=INTERNET;type=HOME:{first.lower()}.{n}@example.com",
            f"item1.ADR;type=HOME:;;{n} Main Street;Springfield;;{10000 + n};Freedonia",
            "BDAY;value=date:1980-05-04", "END:VCARD"]) + "\r\n"
    return "\r\n".join([
        "BEGIN:VCARD", "VERSION:4.0", f"UID:urn:uuid:contact-{n}", f"FN:{first} {last} {n}", f"N:{last};{first};;;",
        f"TEL;VALUE=uri;TYPE=\"work,voice\":tel:{phone.replace(' ', '-')}", f"TEL;TYPE=home:+49 30 {n + 8000000:07d}",
        f"EMAIL;TYPE=work:{last.lower()}.{n}@example.net", "CATEGORIES:Friends", "END:VCARD"]) + "\r\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out")
    parser.add_argument("--events", type=int, default=300)
    parser.add_argument("--contacts", type=int, default=300)
    parser.add_argument("--seed", type=int, default=17)
    parser.add_argument("--one-file", action="store_true", help="all events in OUT_DIR/calendar.ics")
    parser.add_argument("--contact-files", action="store_true", help="each contact in a file of its own in OUT_DIR/contacts/")
    args = parser.parse_args()
    rnd = random.Random(args.seed)
    os.makedirs(args.out, exist_ok=True)
    if args.one_file:
        body = []
        for n in range(args.events):
            body += make_event(n, rnd)
        with open(os.path.join(args.out, "calendar.ics"), "w", encoding="utf-8", newline="") as out:
            out.write(calendar(body))
    else:
        folder = os.path.join(args.out, "calendar")
        os.makedirs(folder, exist_ok=True)
        for n in range(args.events):
            with open(os.path.join(folder, f"event-{n:05d}.ics"), "w", encoding="utf-8", newline="") as out:
                out.write(calendar(make_event(n, rnd)))
    if args.contact_files:
        os.makedirs(os.path.join(args.out, "contacts"), exist_ok=True)
        for n in range(args.contacts):
            with open(os.path.join(args.out, "contacts", f"contact-{n:05d}.vcf"), "w", encoding="utf-8", newline="") as out:
                out.write(make_contact(n, rnd))
        return
    with open(os.path.join(args.out, "contacts.vcf"), "w", encoding="utf-8", newline="") as out:
        for n in range(args.contacts):
            out.write(make_contact(n, rnd))


if __name__ == "__main__":
    main()
