#!/usr/bin/python3
"""Checks a rendered operator's guide against its sources.

    check-guide.py GUIDE_SRC GUI_SRC HTML_DIR

- every local href (page and anchor) and src of every page in HTML_DIR
  leads to a file that exists, and an anchor to an id on that page;
- every picture of GUIDE_SRC/resimler.txt is in HTML_DIR/_images/ (where
  Sphinx puts the pictures) and shown by some page, and names a window class that GUI_SRC has;
- so is every picture kept in GUIDE_SRC/resimler/ (the Windows installer's,
  which the Linux build cannot make);
- every window class of GUI_SRC (a class derived directly from QDialog,
  QMainWindow or QWidget) has at least one picture in resimler.txt;
- the index (genindex.html) lists every section heading of every page and
  every word of GUIDE_SRC/dizin.txt;
- every page carries the program's version (from CMakeLists.txt), no page
  carries the tools' credit line or the English texts Sphinx and its theme
  would leave, and the search says its closing line in Turkish;
- the printable page (kilavuz-tek-sayfa.html) holds every page of the guide
  and the version;
- every page and section of the guide that the windows open with F1 (a
  "page.html#id" in GUI_SRC) is in HTML_DIR.

Prints every fault, one a line, and ends with status 1 when there is one.
"""

import html
import os
import re
import sys
from html.parser import HTMLParser
from urllib.parse import unquote, urlsplit

PICTURES = "_images"
PRINTABLE = "kilavuz-tek-sayfa.html"
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# What Sphinx and the alabaster theme write in English where the guide has
# its own Turkish, and the theme's credit line.
ENGLISH = ("Powered by", "Alabaster", "Related Topics", "Documentation overview",
           "Previous document", "Next document", "Permalink to this", "Searching for multiple words",
           "Page source", "Quick search")
WINDOW_CLASS = re.compile(r"^\s*class\s+(\w+)\s*(?:final\s*)?:\s*public\s+(?:QDialog|QMainWindow|QWidget)\b",
                          re.MULTILINE)


class PageParser(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.ids = set()
        self.refs = []  # (attribute, value)

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if name == "id" and value:
                self.ids.add(value)
            elif name in ("href", "src") and value is not None:
                self.refs.append((name, value))


def parse_pages(html_dir):
    pages = {}
    for dirpath, _, files in os.walk(html_dir):
        for f in files:
            if f.endswith(".html"):
                path = os.path.join(dirpath, f)
                parser = PageParser()
                with open(path, encoding="utf-8") as fh:
                    parser.feed(fh.read())
                pages[os.path.relpath(path, html_dir)] = parser
    return pages


def check_refs(html_dir, pages, faults):
    shown = set()
    for page, parser in sorted(pages.items()):
        for attr, value in parser.refs:
            parts = urlsplit(value)
            if parts.scheme or parts.netloc:
                continue
            target = os.path.normpath(os.path.join(os.path.dirname(page), unquote(parts.path))) \
                if parts.path else page
            if not os.path.isfile(os.path.join(html_dir, target)):
                faults.append(f"{page}: {attr}={value}: {target} does not exist")
                continue
            if attr == "src":
                shown.add(target)
            if parts.fragment:
                if target not in pages:
                    faults.append(f"{page}: {attr}={value}: an anchor into a file that is not a page")
                elif parts.fragment not in pages[target].ids:
                    faults.append(f"{page}: {attr}={value}: no id {parts.fragment} in {target}")
    return shown


def read_pictures(guide_src):
    pictures = []
    with open(os.path.join(guide_src, "resimler.txt"), encoding="utf-8") as fh:
        for number, line in enumerate(fh, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            fields = [f.strip() for f in line.split("|")]
            if len(fields) != 3 or not all(fields):
                raise SystemExit(f"resimler.txt:{number}: not 'file name | window class | what is on screen'")
            pictures.append((fields[0], fields[1]))
    return pictures


def window_classes(gui_src):
    classes = set()
    for dirpath, _, files in os.walk(gui_src):
        for f in files:
            if f.endswith(".h"):
                with open(os.path.join(dirpath, f), encoding="utf-8") as fh:
                    classes.update(WINDOW_CLASS.findall(fh.read()))
    return classes


def program_version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as fh:
        found = re.search(r"^project\(Meridox VERSION ([^ )]+)", fh.read(), re.MULTILINE)
    if not found:
        raise SystemExit("CMakeLists.txt: no project(Meridox VERSION ...)")
    return found.group(1)


def page_text(html_dir, page):
    with open(os.path.join(html_dir, page), encoding="utf-8") as fh:
        return fh.read()


def headings(text):
    """The section headings of a page's body, as shown."""
    body = text[text.find('<div class="body"'):]
    found = re.findall(r"<h[1-6]>(.*?)<a class=\"headerlink\"", body, re.DOTALL)
    return [html.unescape(re.sub(r"<[^>]+>", "", h)).strip() for h in found]


def index_entries(text):
    """The entries of genindex.html, as shown (a sub-entry under its entry)."""
    found = re.findall(r"<li>(?:<a href=\"[^\"]*\">)?([^<]+)", text)
    return {html.unescape(e).strip() for e in found}


def check_index(guide_src, html_dir, pages, faults):
    entries = index_entries(page_text(html_dir, "genindex.html"))
    wanted = {}
    for page in sorted(pages):
        if page in ("genindex.html", "search.html", PRINTABLE):
            continue
        for heading in headings(page_text(html_dir, page)):
            # Listed without its quotes.
            wanted.setdefault(heading.replace('"', ""), page)
    with open(os.path.join(guide_src, "dizin.txt"), encoding="utf-8") as fh:
        for line in fh:
            if line.strip() and not line.startswith("#"):
                wanted.setdefault(line.split("|")[0].strip(), "dizin.txt")
    for entry, where in sorted(wanted.items()):
        # "Name (Windows)" is listed as "Windows" under "Name".
        qualified = re.fullmatch(r"(.*\S) \(([^()]+)\)", entry)
        listed = entry in entries or (qualified and set(qualified.groups()) <= entries)
        if not listed:
            faults.append(f"genindex.html: no entry \"{entry}\" ({where})")
    return len(entries)


def check_pages(html_dir, pages, version, faults):
    shown = f"Meridox {version}"
    for page in sorted(pages):
        text = page_text(html_dir, page)
        if shown not in text:
            faults.append(f"{page}: the version \"{shown}\" is not on the page")
        for english in ENGLISH:
            if english in text:
                faults.append(f"{page}: \"{english}\" on the page")
    search = os.path.join(html_dir, "_static", "searchtools.js")
    with open(search, encoding="utf-8") as fh:
        if "Search finished" in fh.read():
            faults.append(f"{search}: the search's closing line is in English")
    if PRINTABLE not in pages:
        faults.append(f"{html_dir}: no printable page {PRINTABLE}")
        return
    printable = page_text(html_dir, PRINTABLE)
    for page in sorted(pages):
        if page in ("genindex.html", "search.html", PRINTABLE):
            continue
        titles = headings(page_text(html_dir, page))
        # The pages' titles are headings of the one page, a level lower.
        if titles and f">{html.escape(titles[0], quote=False)}<a class=\"headerlink\"" not in printable:
            faults.append(f"{PRINTABLE}: the page \"{titles[0]}\" ({page}) is not in it")


GUIDE_PAGE = re.compile(r'"([a-z0-9-]+\.html)(?:#([^"]+))?"')


def check_help_pages(gui_src, html_dir, pages, faults):
    """The pages and sections F1 opens, as the windows' sources name them."""
    asked = 0
    for dirpath, _, files in os.walk(gui_src):
        for f in sorted(files):
            if not f.endswith(".cpp"):
                continue
            with open(os.path.join(dirpath, f), encoding="utf-8") as fh:
                # What the window's F1 (InstallGuideKey) hands over.
                keys = re.findall(r"InstallGuideKey\(.*?\}\);", fh.read(), re.DOTALL)
                for page, section in GUIDE_PAGE.findall("".join(keys)):
                    asked += 1
                    where = os.path.relpath(os.path.join(dirpath, f), gui_src)
                    if page not in pages:
                        faults.append(f"{where}: F1 opens {page}, which the guide does not have")
                    elif section and section not in pages[page].ids:
                        faults.append(f"{where}: F1 opens {page}#{section}, no such section")
    if not asked:
        faults.append(f"{gui_src}: no window opens a page of the guide")


def main(argv):
    if len(argv) != 4:
        raise SystemExit("usage: check-guide.py GUIDE_SRC GUI_SRC HTML_DIR")
    guide_src, gui_src, html_dir = argv[1:]
    faults = []
    pages = parse_pages(html_dir)
    if "index.html" not in pages:
        faults.append(f"{html_dir}: no index.html")
    shown = check_refs(html_dir, pages, faults)

    pictures = read_pictures(guide_src)
    classes = window_classes(gui_src)
    if not classes:
        faults.append(f"{gui_src}: no window class found (QDialog, QMainWindow or QWidget)")
    for name, cls in pictures:
        target = os.path.join(PICTURES, name)
        if not os.path.isfile(os.path.join(html_dir, target)):
            faults.append(f"resimler.txt: {name}: not in {html_dir}/{PICTURES}")
        if target not in shown:
            faults.append(f"resimler.txt: {name}: shown by no page")
        if cls not in classes:
            faults.append(f"resimler.txt: {name}: {cls} is not a window class of {gui_src}")
    kept = os.path.join(guide_src, "resimler")
    for name in sorted(os.listdir(kept)) if os.path.isdir(kept) else []:
        target = os.path.join(PICTURES, name)
        if not os.path.isfile(os.path.join(html_dir, target)):
            faults.append(f"resimler/{name}: not in {html_dir}/{PICTURES}")
        if target not in shown:
            faults.append(f"resimler/{name}: shown by no page")
    pictured = {cls for _, cls in pictures}
    for cls in sorted(classes - pictured):
        faults.append(f"{cls}: a window of the program without a picture in resimler.txt")

    version = program_version()
    entries = check_index(guide_src, html_dir, pages, faults)
    check_pages(html_dir, pages, version, faults)
    check_help_pages(gui_src, html_dir, pages, faults)

    for fault in dict.fromkeys(faults):  # a link given twice on a page, once
        print(fault)
    print(f"{len(pages)} pages, {len(pictures)} pictures, {entries} index entries, "
          f"version {version}, windows: {' '.join(sorted(classes))}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
