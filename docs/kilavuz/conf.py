# The operator's guide as HTML: Sphinx with MyST, both from Debian
# (python3-sphinx, python3-myst-parser). scripts/render-guide.sh runs it over
# a copy of this folder with the pictures in resimler/, with warnings as
# errors, so a link to a missing page, section or picture fails the build.
#
# Beyond what Sphinx does by itself, the guide keeps these things out of the
# pages' text, so the pages stay plain Markdown:
# - the order of pages (page list, previous/next) is the order of index.md's
#   links; a page that index.md does not link is an error, as before;
# - every section heading is an entry of the index ("Dizin"), besides the
#   glossary's terms and the words operators look for (dizin.txt, each at
#   the section that answers it);
# - the message index (mesajlar.md) is made from the pages' tables of
#   messages and from the windows' message boxes (gui/, each under the
#   sections that quote it), so it follows the pages and the program; a box
#   text that no page quotes fails the build. The search knows each message
#   as a whole (an entry of the search index, not of the Dizin, at each
#   section that explains it), so searching a message's text lists those
#   sections first.
# The program's version (MERIDOX_VERSION, which render-guide.sh reads from
# CMakeLists.txt) is in every page's footer, and on paper at the foot of
# every sheet.
import functools
import os
import re

from docutils import nodes
from sphinx import addnodes
from sphinx.builders.singlehtml import SingleFileHTMLBuilder
from sphinx.transforms import SphinxTransform
from sphinx.util.nodes import inline_all_toctrees
from sphinx.util import logging

logger = logging.getLogger(__name__)

project = "Meridox Kullanım Kılavuzu"
release = version = os.environ.get("MERIDOX_VERSION", "")
if not release:
    raise RuntimeError("MERIDOX_VERSION is not set: render the guide with scripts/render-guide.sh")
html_title = f"{project} ({release})"
language = "tr"
# Turkish for what Sphinx's own catalog and the theme leave in English.
locale_dirs = ["locale"]
templates_path = ["_templates"]
root_doc = "index"
extensions = ["myst_parser"]
source_suffix = {".md": "markdown"}
# Section anchors as MyST makes them ("Kayıtları almak" is
# "kayıtları-almak"), for links such as yedek-yukle.md#yedek-almak.
myst_heading_anchors = 3
myst_enable_extensions = ["deflist"]
# The pages quote the program's texts exactly: no curly quotes, no dashes
# made of "--" in an option.
smartquotes = False

html_theme = "alabaster"
html_theme_options = {"show_relbars": True, "fixed_sidebar": True, "page_width": "1100px",
                      "show_powered_by": False, "description": f"Meridox {release}",
                      # Below the page list: neither is a page of it, and
                      # the printable page has no index of its own.
                      "extra_nav_links": {"Dizin": "genindex.html",
                                          "Kılavuzun tamamı tek sayfada": "kilavuz-tek-sayfa.html"}}
# Previous and next stand above and below each page (show_relbars).
html_sidebars = {"**": ["about.html", "searchbox.html", "navigation.html"]}
html_static_path = ["kilavuz.css"]
html_css_files = ["kilavuz.css"]
html_copy_source = False
html_show_sourcelink = False
html_show_sphinx = False
html_show_copyright = False
# The same pages give the same bytes: no date on them.
html_last_updated_fmt = None

LINK = re.compile(r"\]\(([^)#\s]+)\.md(?:#[^)]*)?\)")
# Tables whose first column lists what the program shows.
MESSAGE_COLUMNS = ("Mesaj", "Metin", "Durum satırı", "Satır")
# The pages that the guide's tools add after index.md's own.
TOOL_PAGES = ("mesajlar", "sozluk")


def page_order(srcdir):
    with open(os.path.join(srcdir, "index.md"), encoding="utf-8") as fh:
        names = LINK.findall(fh.read())
    order = list(dict.fromkeys(n for n in names if n != "index"))
    return order + [p for p in TOOL_PAGES if p not in order]


def slug(title, taken):
    """The anchor MyST gives a heading (mdit_py_plugins' slugify and
    unique_slug), from the heading's text without its inline marks."""
    text = re.sub(r"[`*_]", "", title)
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)
    base = re.sub(r"[^\w\u4e00-\u9fff\- ]", "", text.strip().lower().replace(" ", "-"))
    unique, i = base, 1
    while unique in taken:
        unique, i = f"{base}-{i}", i + 1
    taken.add(unique)
    return unique


TURKISH_ORDER = "abcçdefgğhıijklmnoöprsştuüvwxyz"


def turkish_key(text):
    text = re.sub(r"^(\(Linux\)|\(Windows\)|Komut satırında|Hata kutusunda)\s*", "", text)
    text = re.sub(r"^[\s\"'`.…:(\-]+", "", text)
    text = text.replace("I", "ı").replace("İ", "i").lower()
    return [TURKISH_ORDER.index(c) if c in TURKISH_ORDER else 100 + ord(c) for c in text]


def split_messages(cell):
    """The messages of a table's first cell: "a", "b" and "a" / "b" are two."""
    parts = re.split(r'(?<=[".])\s*(?:,|/)\s*(?=")', cell.strip())
    return [p.strip() for p in parts if '"' in p or "`" in p]


def page_lines(srcdir):
    """(page, line, section title, anchor) for every line of every page
    outside code blocks, under the section it belongs to."""
    for name in sorted(os.listdir(srcdir)):
        if not name.endswith(".md") or name[:-3] in TOOL_PAGES:
            continue
        taken, section, anchor, fence = set(), None, None, False
        with open(os.path.join(srcdir, name), encoding="utf-8") as fh:
            for line in fh.read().splitlines():
                if line.startswith("```"):
                    fence = not fence
                if fence:
                    continue
                heading = re.match(r"^(#{1,3})\s+(.*?)\s*$", line)
                if heading:
                    section = heading.group(2)
                    anchor = slug(section, taken)
                yield name[:-3], line, section, anchor


def table_messages(srcdir):
    """(message, page, section title, anchor) for each message of the pages'
    message tables, under the section that explains it."""
    entries = []
    lines = list(page_lines(srcdir))
    in_table = False
    for i, (page, line, section, anchor) in enumerate(lines):
        if not line.startswith("|"):
            in_table = False
            continue
        cells = [c.strip() for c in re.split(r"(?<!\\)\|", line)[1:-1]]
        if not in_table:
            following = lines[i + 1][1] if i + 1 < len(lines) else ""
            in_table = following.startswith("|---") and bool(cells) and cells[0] in MESSAGE_COLUMNS
            continue
        if cells and not set(cells[0]) <= set("-: "):
            for message in split_messages(cells[0]):
                entries.append((message, page, section, anchor))
    return entries


# The windows' message boxes: the text a box shows is the first argument.
BOX_CALL = re.compile(
    r"\b(?:MessageBox|ShowMessage|ShowTerminalMessage|Confirm)\(\s*"
    r'QStringLiteral\(((?:\s*"(?:[^"\\]|\\.)*")+)\s*\)')


def box_messages(gui):
    """The fixed texts of the windows' message boxes, a %1 as "..."."""
    texts = set()
    for root, _, files in os.walk(gui):
        for f in sorted(files):
            if f.endswith(".cpp"):
                with open(os.path.join(root, f), encoding="utf-8") as fh:
                    for call in BOX_CALL.finditer(fh.read()):
                        parts = re.findall(r'"((?:[^"\\]|\\.)*)"', call.group(1))
                        text = "".join(parts).replace('\\"', '"')
                        texts.add(re.sub(r"%\d", "...", text))
    return sorted(texts)


def explained_messages(srcdir, gui, warn):
    """{message as shown: [(page, shown section, anchor)]}: each message of
    the pages' tables and each text of the windows' message boxes, with the
    sections that explain it."""
    by_message = {}
    # A section's title alone, or with its page's where several pages have a
    # section of that title ("Adımlar").
    titles, pages_of = {}, {}
    for page, line, section, _ in page_lines(srcdir):
        titles.setdefault(page, section)
        if section:
            pages_of.setdefault(section, set()).add(page)

    def add(message, page, section, anchor):
        places = by_message.setdefault(message, [])
        shown = section if len(pages_of.get(section, ())) < 2 else f"{titles[page]}: {section}"
        if (page, shown, anchor) not in places:
            places.append((page, shown, anchor))

    for entry in table_messages(srcdir):
        add(*entry)
    # Each box text under the sections that quote it; its longest fixed part
    # finds it, as the pages shorten what varies to "...".
    # The pages' paragraphs (and table rows), each on one line, as a quote
    # may run over a line's end.
    paragraphs, current = [], None
    for page, line, section, anchor in page_lines(srcdir) if gui else []:
        if current and (not line.strip() or line.startswith("|") or current[0:3] != [page, section, anchor]):
            paragraphs.append(tuple(current))
            current = None
        if line.strip():
            if current is None:
                current = [page, section, anchor, ""]
            current[3] += " " + line.strip()
            if line.startswith("|"):
                paragraphs.append(tuple(current))
                current = None
    if current:
        paragraphs.append(tuple(current))
    for text in box_messages(gui) if gui else []:
        parts = [p.strip() for p in re.split(r"\.\.\.+", text)]
        key = max(parts, key=len)
        # Quoted whole on the page, or (where a part varies) its longest
        # fixed part anywhere.
        quoted = re.compile('"' + re.escape(key) + '"' if len(parts) == 1 else re.escape(key))
        sections = []
        for page, section, anchor, text_ in paragraphs:
            if quoted.search(text_) and section and (page, section, anchor) not in sections:
                sections.append((page, section, anchor))
        if not sections:
            warn(f"the message box text \"{text}\" of {gui} is explained on no page")
            continue
        shown = '"' + re.sub(r"([\\`*_\[\]<>])", r"\\\1", text) + '"'
        # Already there from a table, where the pages write what varies
        # their own way ("N" for a count).
        if any(shown == m or key in m for m in by_message):
            continue
        for page, section, anchor in sections[:3]:
            add(shown, page, section, anchor)
    return by_message


def message_index(messages):
    """The message index's list: each message with links to its sections."""
    out = [""]
    for message in sorted(messages, key=turkish_key):
        links = [f"[{shown}]({page}.md#{anchor})" for page, shown, anchor in messages[message]]
        out.append(f"- {message} — {', '.join(links)}")
    return "\n".join(out) + "\n"


def plain_message(message):
    """A message as the operator sees it on screen: without the quotes,
    code marks and escapes the pages write around it."""
    text = re.sub(r"\\(.)", r"\1", message.strip())
    text = re.sub(r"^\((?:Linux|Windows)\)\s*", "", text)
    return text.strip().strip('"`').strip()


def operator_words(srcdir):
    """[(word, page, anchor)] of dizin.txt: "word | page.md#anchor"."""
    words = []
    with open(os.path.join(srcdir, "dizin.txt"), encoding="utf-8") as fh:
        for number, line in enumerate(fh, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            found = re.fullmatch(r"(.+?)\s*\|\s*([\w-]+)\.md#(\S+)", line)
            if not found:
                raise RuntimeError(f"dizin.txt:{number}: not 'word | page.md#anchor'")
            words.append(found.groups())
    return words


def gui_source():
    return os.environ.get("MERIDOX_GUI_SOURCE", "")


def on_source_read(app, docname, source):
    if docname == root_doc:
        pages = page_order(app.srcdir)
        source[0] += "\n```{toctree}\n:hidden:\n\n" + "\n".join(pages) + "\n```\n"
    elif docname == "mesajlar":
        warn = lambda text: logger.warning(text, location=docname)
        source[0] += message_index(explained_messages(app.srcdir, gui_source(), warn))


def anchored_sections(doctree):
    """{MyST anchor ("page.md#slug"): section} of a page."""
    return {s["myst-anchor"]: s for s in doctree.findall(nodes.section) if s.get("myst-anchor")}


def index_text(title):
    """A heading as an index entry: without quotes, so it stands under its
    first letter ("No Open Comm": ... under N); "Terminal üreticisinin
    kitaplıkları (Windows)" under "Terminal üreticisinin kitaplıkları", as
    "Windows"."""
    title = title.replace('"', "")
    found = re.fullmatch(r"(.*\S) \(([^()]+)\)", title)
    return f"{found.group(1)}; {found.group(2)}" if found else title


def add_entries(section, texts):
    entries = [("single", text, section["ids"][0], "", None) for text in texts]
    section.insert(1, addnodes.index(entries=entries))


class IndexSections(SphinxTransform):
    """Each section in the index (Dizin) under its own title, and the
    operator's words at the sections that answer them. A transform that runs
    before Sphinx's domains collect the page's index entries (at 850)."""

    default_priority = 840

    def apply(self, **kwargs):
        docname = self.env.docname
        for section in self.document.findall(nodes.section):
            if not section["ids"] or not section.children:
                continue
            add_entries(section, [index_text(section.children[0].astext())])
        sections = anchored_sections(self.document)
        for word, page, anchor in operator_words(self.env.srcdir):
            if page != docname:
                continue
            section = sections.get(f"{page}.md#{anchor}")
            if section is None:
                logger.warning(f"dizin.txt: {word}: no section {page}.md#{anchor}", location=docname)
            else:
                add_entries(section, [word])


@functools.lru_cache(maxsize=None)
def searched_messages(srcdir, gui):
    """explained_messages once for all pages; its faults are told at the
    message index's page."""
    return explained_messages(srcdir, gui, lambda text: None)


def on_doctree_resolved(app, doctree, docname):
    # After the index has been collected: entries that the search reads and
    # the Dizin does not list (the program's messages are many, and listed
    # on their own page). A message that is also an operator's word is
    # found through that word's section alone.
    words = {w.lower() for w, _, _ in operator_words(app.srcdir)}
    sections = anchored_sections(doctree)
    for message, places in searched_messages(app.srcdir, gui_source()).items():
        text = plain_message(message)
        if not text or text.lower() in words:
            continue
        for page, _, anchor in places:
            section = sections.get(f"{page}.md#{anchor}") if page == docname else None
            if section is not None and section["ids"]:
                add_entries(section, [text])


# The search page's closing line is made with the count inside the text, so
# Sphinx's catalogs never translate it.
SEARCH_FINISHED = "`Search finished, found ${resultCount} page(s) matching the search query.`"
SEARCH_FINISHED_TR = "`Arama bitti: aranan kelimelerin geçtiği ${resultCount} sayfa bulundu.`"


def on_build_finished(app, exception):
    if exception or app.builder.format != "html":
        return
    path = os.path.join(app.outdir, "_static", "searchtools.js")
    if not os.path.exists(path):
        return
    with open(path, encoding="utf-8") as fh:
        script = fh.read()
    if SEARCH_FINISHED not in script:
        logger.warning(f"{path}: the search's closing line has changed; say it in Turkish again in conf.py")
        return
    with open(path, "w", encoding="utf-8") as fh:
        fh.write(script.replace(SEARCH_FINISHED, SEARCH_FINISHED_TR))


class PrintableGuide(SingleFileHTMLBuilder):
    """Sphinx's one-page HTML, to be read beside the pages as
    kilavuz-tek-sayfa.html: the pages keep the same section ids ("adimlar"
    is on several), so on the one page each id gets its page's name in
    front, and every link leads to its own page's section on that page."""

    name = "singlehtml"

    @staticmethod
    def one_page_id(docname, id_):
        return f"{docname}--{id_}"

    def assemble_doctree(self):
        tree = self.env.get_doctree(root_doc)
        tree = inline_all_toctrees(self, set(), root_doc, tree, lambda text: text, [root_doc])
        tree["docname"] = root_doc
        self.env.resolve_references(tree, root_doc, self)
        # After the references are resolved: a link within a page is then
        # a refid (or "#id") of that page.
        self.rename_ids(tree, root_doc)
        self.fix_refuris(tree)
        return tree

    def rename_ids(self, node, docname):
        for child in node.children:
            if isinstance(child, addnodes.start_of_file):
                self.rename_ids(child, child["docname"])
                continue
            if isinstance(child, nodes.Element):
                child["ids"] = [self.one_page_id(docname, i) for i in child["ids"]]
                if child.get("refid"):
                    child["refid"] = self.one_page_id(docname, child["refid"])
                # A link within its own page, resolved when the page was read.
                uri = child.get("refuri", "") if isinstance(child, nodes.reference) else ""
                if uri.startswith("#") and len(uri) > 1:
                    child["refuri"] = "#" + self.one_page_id(docname, uri[1:])
                if isinstance(child, addnodes.index):
                    child["entries"] = [(e[0], e[1], self.one_page_id(docname, e[2]), *e[3:])
                                        for e in child["entries"]]
                self.rename_ids(child, docname)

    def fix_refuris(self, tree):
        # "index.html#document-PAGE" and "index.html#document-PAGE#ID" as
        # get_target_uri and the resolved references give them.
        for ref in tree.findall(nodes.reference):
            uri = ref.get("refuri", "")
            found = re.match(r"^[^#]*#document-([^#]+)(?:#(.+))?$", uri)
            if found:
                page, id_ = found.groups()
                if id_:
                    ref["refuri"] = "#" + self.one_page_id(page, id_)
                else:  # the first page has no mark of its own: the top
                    ref["refuri"] = "#" if page == root_doc else f"#document-{page}"


def setup(app):
    app.add_builder(PrintableGuide, override=True)
    app.connect("source-read", on_source_read)
    app.add_transform(IndexSections)
    app.connect("doctree-resolved", on_doctree_resolved)
    app.connect("build-finished", on_build_finished)
    return {"parallel_read_safe": True}
