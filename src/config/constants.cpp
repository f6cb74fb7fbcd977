#include "config/constants.h"
#include "config/page_key.h"

#include <QUrl>

#include <QLatin1StringView>

#include <array>

namespace config::constants {

using namespace std::string_view_literals;

namespace {

constexpr std::array ALLOWED_APP_ENTRIES {
    "safari"sv, "google chrome"sv, "firefox"sv, "notes"sv, "notion"sv, "obsidian"sv, "evernote"sv, "xcode"sv,
    "visual studio code"sv, "pycharm"sv, "intellij idea"sv, "eclipse"sv, "terminal"sv, "iterm"sv, "pages"sv,
    "microsoft word"sv, "google docs"sv, "keynote"sv, "microsoft powerpoint"sv, "google slides"sv, "numbers"sv,
    "microsoft excel"sv, "google sheets"sv, "zoom"sv, "microsoft teams"sv, "google meet"sv, "slack"sv,
    "discord"sv, "python"sv, "cursor"sv, "attentivore"sv,
};

constexpr std::array BROWSER_APP_ENTRIES { "safari"sv, "google chrome"sv, "brave browser"sv, "firefox"sv };

constexpr std::array EDUCATIONAL_DOMAIN_ENTRIES {
    // Online-course platforms (10)
    "coursera.org"sv, "edx.org"sv, "khanacademy.org"sv, "udemy.com"sv, "udacity.com"sv, "futurelearn.com"sv,
    "brilliant.org"sv, "skillshare.com"sv, "chegg.com"sv, "academicearth.org"sv,
    // General encyclopaedias (2)
    "wikipedia.org"sv, "britannica.com"sv,
    // University sites and open courseware (5)
    "mit.edu"sv, "ocw.mit.edu"sv, "stanford.edu"sv, "harvard.edu"sv, "open.edu"sv,
    // Journals, publishers, research and medical literature, preprints (17)
    "scholar.google.com"sv, "jstor.org"sv, "ncbi.nlm.nih.gov"sv, "pubmed.ncbi.nlm.nih.gov"sv, "arxiv.org"sv,
    "researchgate.net"sv, "sciencedirect.com"sv, "springer.com"sv, "link.springer.com"sv, "nature.com"sv,
    "science.org"sv, "ieee.org"sv, "ieeexplore.ieee.org"sv, "acm.org"sv, "dl.acm.org"sv, "wiley.com"sv,
    "biorxiv.org"sv,
    // Mathematics and physics tools and references (10)
    "wolframalpha.com"sv, "desmos.com"sv, "geogebra.org"sv, "symbolab.com"sv, "mathway.com"sv,
    "mathworld.wolfram.com"sv, "overleaf.com"sv, "physicsclassroom.com"sv, "mathsisfun.com"sv,
    "latex-project.org"sv,
    // Programming: Q&A, tutorials, languages, notebooks, code hosting, competitions (17)
    "stackoverflow.com"sv, "stackexchange.com"sv, "github.com"sv, "gitlab.com"sv, "w3schools.com"sv,
    "geeksforgeeks.org"sv, "developer.mozilla.org"sv, "python.org"sv, "docs.python.org"sv, "rust-lang.org"sv,
    "jupyter.org"sv, "kaggle.com"sv, "leetcode.com"sv, "freecodecamp.org"sv, "codecademy.com"sv, "replit.com"sv,
    "cppreference.com"sv,
    // Language learning, flash cards, dictionaries, translation (8)
    "duolingo.com"sv, "quizlet.com"sv, "ankiweb.net"sv, "memrise.com"sv, "merriam-webster.com"sv,
    "dictionary.cambridge.org"sv, "wordreference.com"sv, "deepl.com"sv,
    // Writing, grammar and thesaurus tools (5)
    "grammarly.com"sv, "thesaurus.com"sv, "hemingwayapp.com"sv, "owl.purdue.edu"sv, "quillbot.com"sv,
    // Literature, public libraries and archives (6)
    "gutenberg.org"sv, "archive.org"sv, "loc.gov"sv, "openlibrary.org"sv, "poetryfoundation.org"sv,
    "worldcat.org"sv,
    // History, knowledge and science magazines, museums, talks, space, education news, fact-checking (15)
    "history.com"sv, "nationalgeographic.com"sv, "smithsonianmag.com"sv, "si.edu"sv, "scientificamerican.com"sv,
    "newscientist.com"sv, "ted.com"sv, "nasa.gov"sv, "edweek.org"sv, "snopes.com"sv, "factcheck.org"sv,
    "britishmuseum.org"sv, "howstuffworks.com"sv, "livescience.com"sv, "theguardian.com/education"sv,
    // Test boards, test preparation, study guides, shared study notes (12)
    "collegeboard.org"sv, "act.org"sv, "ets.org"sv, "princetonreview.com"sv, "kaptest.com"sv, "magoosh.com"sv,
    "sparknotes.com"sv, "cliffsnotes.com"sv, "shmoop.com"sv, "litcharts.com"sv, "studocu.com"sv,
    "coursehero.com"sv,
    // Open data, statistics, government documents (5)
    "data.gov"sv, "census.gov"sv, "data.worldbank.org"sv, "ourworldindata.org"sv, "govinfo.gov"sv,
    // Open textbooks, open educational resources, school revision (3)
    "openstax.org"sv, "oercommons.org"sv, "bbc.co.uk/bitesize"sv,
    // Learning-management systems and school platforms (9)
    "instructure.com"sv, "canvas.instructure.com"sv, "blackboard.com"sv, "moodle.org"sv,
    "classroom.google.com"sv, "schoology.com"sv, "brightspace.com"sv, "edmodo.com"sv, "seesaw.me"sv,
    // Web office suites, cloud storage, web mail, note-taking (18)
    "docs.google.com"sv, "sheets.google.com"sv, "slides.google.com"sv, "forms.google.com"sv,
    "drive.google.com"sv, "mail.google.com"sv, "keep.google.com"sv, "office.com"sv, "outlook.office.com"sv,
    "onedrive.live.com"sv, "outlook.live.com"sv, "dropbox.com"sv, "box.com"sv, "icloud.com"sv, "onenote.com"sv,
    "evernote.com"sv, "notion.so"sv, "zoho.com"sv,
    // Video meetings and team chat (7)
    "zoom.us"sv, "meet.google.com"sv, "teams.microsoft.com"sv, "microsoft teams"sv, "google meet"sv,
    "slack.com"sv, "webex.com"sv,
    // Online whiteboards and diagramming (6)
    "miro.com"sv, "lucidchart.com"sv, "draw.io"sv, "excalidraw.com"sv, "jamboard.google.com"sv, "canva.com"sv,
};

// What each entry is called on Linux: the class of its windows (WM_CLASS), in lower case, as the
// distributions' packages, Flatpaks and vendors' builds name them. One row an entry; a name that
// is the entry's own needs no row.
struct LinuxNames {
    std::string_view entry;
    std::string_view names; // separated by spaces
};

constexpr LinuxNames LINUX_NAMES[] {
    // Browsers: Chromium's family is read as Chrome is, Firefox ESR as Firefox.
    { "google chrome"sv, "chromium chromium-browser google-chrome google-chrome-stable google-chrome-beta google-chrome-unstable "
                         "brave-browser brave-browser-stable microsoft-edge microsoft-edge-stable microsoft-edge-beta vivaldi "
                         "vivaldi-stable org.chromium.chromium com.google.chrome com.brave.browser com.microsoft.edge"sv },
    { "firefox"sv, "firefox-esr org.mozilla.firefox"sv },
    // Code editors and IDEs.
    { "visual studio code"sv, "code code-oss vscodium codium com.visualstudio.code com.vscodium.codium"sv },
    { "pycharm"sv, "jetbrains-pycharm jetbrains-pycharm-ce"sv },
    { "intellij idea"sv, "jetbrains-idea jetbrains-idea-ce"sv },
    { "eclipse"sv, "org.eclipse.java"sv },
    { "python"sv, "python3 idle idle3 idle-python3.11 thonny spyder"sv },
    { "cursor"sv, "cursor-url-handler"sv },
    // Terminals, as Terminal.
    { "terminal"sv, "gnome-terminal gnome-terminal-server org.gnome.terminal org.gnome.console kgx org.gnome.ptyxis ptyxis konsole "
                    "org.kde.konsole xfce4-terminal mate-terminal lxterminal qterminal tilix terminator xterm uxterm urxvt "
                    "rxvt kitty alacritty foot footclient st st-256color sakura guake tilda terminology wezterm "
                    "org.wezfurlong.wezterm"sv },
    // Office: LibreOffice's applications as their counterparts.
    { "pages"sv, "libreoffice-writer abiword"sv },
    { "numbers"sv, "libreoffice-calc gnumeric"sv },
    { "keynote"sv, "libreoffice-impress"sv },
    // Notes.
    { "notes"sv, "org.gnome.notes bijiben gnome-notes xpad"sv },
    { "obsidian"sv, "md.obsidian.obsidian"sv },
    { "notion"sv, "notion-app notion-app-enhanced"sv },
    // Meetings and chat.
    { "zoom"sv, "zoom.real us.zoom.zoom"sv },
    { "microsoft teams"sv, "teams-for-linux teams"sv },
    { "slack"sv, "com.slack.slack"sv },
    { "discord"sv, "com.discordapp.discord vesktop"sv },
    // Study tools on both systems.
    { "anki"sv, "net.ankiweb.anki"sv },
    { "zotero"sv, "org.zotero.zotero"sv },
    { "geogebra"sv, "geogebra-classic org.geogebra.geogebra"sv },
    { "xournal++"sv, "xournalpp com.github.xournalpp.xournalpp"sv },
    { "jupyterlab"sv, "jupyterlab-desktop"sv },
    { "e-book viewer"sv, "calibre-ebook-viewer ebook-viewer"sv },
    // Linux's own: text editors, document viewers (as Preview is on a Mac) and LibreOffice's other
    // windows.
    { "text editor"sv, "gedit org.gnome.gedit gnome-text-editor org.gnome.texteditor kate org.kde.kate kwrite org.kde.kwrite "
                       "mousepad org.xfce.mousepad pluma xed featherpad leafpad geany org.geany.geany gvim"sv },
    { "document viewer"sv, "evince org.gnome.evince papers org.gnome.papers okular org.kde.okular atril xreader zathura "
                           "qpdfview mupdf xpdf"sv },
    { "libreoffice"sv, "libreoffice soffice libreoffice-startcenter libreoffice-draw libreoffice-math libreoffice-base "
                       "org.libreoffice.libreoffice"sv },
};

constexpr std::array LINUX_FOCUS_ENTRIES { "document viewer"sv, "libreoffice"sv, "text editor"sv };

// Study tools that students name first, on both systems (with their names on a Mac; their Linux
// names are in LINUX_NAMES).
constexpr std::array STUDY_TOOL_ENTRIES { "anki"sv, "zotero"sv, "geogebra"sv, "geogebra classic 6"sv, "rstudio"sv, "xournal++"sv,
                                          "jupyterlab"sv, "e-book viewer"sv };

} // namespace

const LiteralSet ALLOWED_APPS { ALLOWED_APP_ENTRIES };
const LiteralSet LINUX_FOCUS_APPS { LINUX_FOCUS_ENTRIES };
const LiteralSet STUDY_TOOL_APPS { STUDY_TOOL_ENTRIES };
const LiteralSet BROWSER_APPS { BROWSER_APP_ENTRIES };
const LiteralSet EDUCATIONAL_DOMAINS { EDUCATIONAL_DOMAIN_ENTRIES };

const std::unordered_set<std::string_view>& LiteralSet::set() const
{
    std::call_once(m_once, [this] {
        m_set.reserve(m_entries.size());
        m_set.insert(m_entries.begin(), m_entries.end());
    });
    return m_set;
}

bool LiteralSet::contains(QStringView name) const
{
    const QByteArray bytes = name.toUtf8();
    return contains(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

QStringList list_names(QStringView name, platform::NameSystem system)
{
    QStringList out;
    if (system != platform::NameSystem::Linux || name.isEmpty())
        return out;
    const QByteArray bytes = name.toUtf8();
    const std::string_view wanted(bytes.constData(), static_cast<size_t>(bytes.size()));
    for (const LinuxNames& row : LINUX_NAMES) {
        std::string_view rest = row.names;
        while (!rest.empty()) {
            const size_t space = rest.find(' ');
            const std::string_view one = rest.substr(0, space);
            if (one == wanted) {
                out << QString::fromLatin1(row.entry.data(), static_cast<qsizetype>(row.entry.size()));
                break;
            }
            rest = space == std::string_view::npos ? std::string_view {} : rest.substr(space + 1);
        }
    }
    return out;
}

bool is_educational_url(QStringView url)
{
    const QString inner = inner_address(url.trimmed().toString());
    const QUrl parsed(inner.contains(QLatin1String("://")) ? inner : QStringLiteral("http://") + inner, QUrl::TolerantMode);
    const std::optional<QString> host = host_of(parsed);
    if (!parsed.isValid() || !host)
        return false;
    const QString path = parsed.path();
    for (std::string_view entry : EDUCATIONAL_DOMAINS.set()) {
        const size_t slash = entry.find('/');
        const std::string_view site = entry.substr(0, slash);
        if (!on_site(*host, QLatin1StringView(site.data(), qsizetype(site.size()))))
            continue;
        if (slash == std::string_view::npos)
            return true;
        // A path entry: the page's path starts with it, a whole segment at a time.
        const QLatin1StringView prefix(entry.data() + slash, qsizetype(entry.size() - slash));
        if (path.startsWith(prefix) && (path.size() == prefix.size() || path[prefix.size()] == QLatin1Char('/')))
            return true;
    }
    return false;
}

} // namespace config::constants
