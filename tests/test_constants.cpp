/*
 * Checks how addresses are reduced to comparable keys and what the built-in lists contain. One
 * half feeds addresses through page_key, memory_key and the folder functions, which drop or keep
 * parts of an address so that two spellings of one page compare equal. The other half pins the
 * constant lists by size, order and spelling, and then tries the lookups that rest on them: exact
 * membership, Linux names and educational addresses. The tests share no state, so each can run
 * alone and in any order.
 */
#include "config/page_key.h"
#include "config/constants.h"

#include <QDir>
#include <QTest>

#include <set>

using namespace config::constants;

namespace {
// Gives an entry as a QString for QCOMPARE. The size is passed along because a string_view does
// not promise a terminating null. The index is not checked, so it has to be below the set's size.
QString entry(const LiteralSet& set, int index)
{
    const std::string_view e = set.entries()[std::size_t(index)];
    return QString::fromUtf8(e.data(), qsizetype(e.size()));
}
} // namespace

// Most tests are a pair of slots, one with the rows and one with the check. Those that walk over
// whole lists have no rows of their own.
class TestConstants : public QObject {
    Q_OBJECT
private slots:
    // What "this page" keeps of an address.
    void page_keys_data()
    {
        // An empty key in a row stands for no key at all.
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("key");
        QTest::newRow("a video: v kept, the rest dropped") << "https://www.youtube.com/watch?v=abc&t=42s&feature=share" << "www.youtube.com/watch?v=abc";
        // list comes before v although the address may have them in another order, so the order of
        // parameters does not make two pages of one. index is dropped.
        QTest::newRow("kept ones sorted") << "https://www.youtube.com/watch?list=PL1&v=abc&index=3" << "www.youtube.com/watch?list=PL1&v=abc";
        // id, list, p, page and v are kept and sorted by name; q is dropped. Two searches on one
        // site therefore share a page key, which is why the remembered verdicts use memory_key
        // instead.
        QTest::newRow("all five") << "https://x.org/a?page=2&p=1&id=7&list=l&v=v&q=search" << "x.org/a?id=7&list=l&p=1&page=2&v=v";
        QTest::newRow("fragment dropped") << "https://wiki.example.org/Page#History" << "wiki.example.org/Page";
        QTest::newRow("trailing slash") << "https://wiki.example.org/games/" << "wiki.example.org/games";
        // A bare host gets the path "/", so it has the same key as the address with the slash
        // written out. Any longer path loses its trailing slash.
        QTest::newRow("no path") << "https://example.org" << "example.org/";
        QTest::newRow("root") << "https://example.org/?utm_source=x" << "example.org/";
        QTest::newRow("host in lower case, path as it is") << "HTTPS://WWW.Example.ORG/Notes/A" << "www.example.org/Notes/A";
        // http and https give the same key, and a name and password never become part of it.
        QTest::newRow("scheme and user left out") << "http://user:pw@example.org/x" << "example.org/x";
        QTest::newRow("a port kept") << "http://localhost:8080/lab" << "localhost:8080/lab";
        // V is not the parameter v, so it is dropped like any unknown one.
        QTest::newRow("a parameter's name is case-sensitive") << "https://x.org/w?V=abc" << "x.org/w";
        QTest::newRow("no address") << "not a url" << "";
        QTest::newRow("a local file: its path") << "file:///home/me/Lecture%203.pdf?x=1#page=4" << "file:///home/me/Lecture%203.pdf";
        QTest::newRow("a local file's path keeps its case") << "FILE:///Users/Me/Notes.PDF" << "file:///Users/Me/Notes.PDF";
        // A folder with no file named is no page, so there is no key.
        QTest::newRow("the file system's root") << "file:///" << "";
    }
    void page_keys()
    {
        QFETCH(QString, url);
        QFETCH(QString, key);
        // value_or turns a missing key into an empty text, so that one column can hold both cases.
        QCOMPARE(config::page_key(url).value_or(QString()), key);
    }

    // What a folder is to a local file, and to the lists.
    void folders_data()
    {
        // text is a page's address or an entry typed by the student, and the last column picks the
        // function for it. An empty folder stands for none.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folder"); // of a file's address (file_folder), or of a list's entry (entry_folder)
        QTest::addColumn<bool>("entry");
        QTest::newRow("a file's folder") << "file:///home/me/lectures/week%201.pdf" << "file:///home/me/lectures/" << false;
        QTest::newRow("a file at the top") << "file:///notes.pdf" << "file:///" << false;
        // The host of a shared file is put in lower case, as hosts are the same in either case.
        QTest::newRow("a shared file's host") << "file://NAS/share/a.pdf" << "file://nas/share/" << false;
        QTest::newRow("no local file") << "https://example.org/a/b" << "" << false;
        // The result ends in a slash even if the entry does not. in_folder relies on that to tell
        // a folder from one whose name merely begins alike.
        QTest::newRow("an entry as an address") << "file:///home/me/lectures" << "file:///home/me/lectures/" << true;
        // A typed path has a plain blank where an address has %20. It is encoded here, or it would
        // match no file's address.
        QTest::newRow("an entry as a path") << "/home/me/My Lectures/" << "file:///home/me/My%20Lectures/" << true;
        QTest::newRow("an entry's dots resolved") << "/home/me/x/../lectures" << "file:///home/me/lectures/" << true;
        // The expected text is built from the home folder of whoever runs the test.
        QTest::newRow("an entry in the home folder") << "~/lectures" << "file://" + QDir::homePath() + "/lectures/" << true;
        // An entry that names a host must give no folder, which is how the two kinds of entry in
        // one list are kept apart.
        QTest::newRow("a host is no folder") << "moodle.org" << "" << true;
        QTest::newRow("an address with a host is no folder") << "https://moodle.org/x" << "" << true;
    }
    void folders()
    {
        QFETCH(QString, text);
        QFETCH(QString, folder);
        QFETCH(bool, entry);
        QCOMPARE((entry ? config::entry_folder(text) : config::file_folder(text)).value_or(QString()), folder);
    }

    void in_folder_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("in");
        QTest::newRow("a file in it") << "file:///home/me/a.pdf" << "file:///home/me/" << true;
        QTest::newRow("a file below it") << "file:///home/me/x/y/a.pdf" << "file:///home/me/" << true;
        // The folder counts as being in itself, so a file directly in a listed folder, whose own
        // folder is equal to the entry, is covered.
        QTest::newRow("the folder itself") << "file:///home/me/" << "file:///home/me/" << true;
        // The slash at the end of the folder decides: "/home/meg/" does not begin with
        // "/home/me/".
        QTest::newRow("a folder named alike") << "file:///home/meg/a.pdf" << "file:///home/me/" << false;
        QTest::newRow("another case") << "file:///home/Me/a.pdf" << "file:///home/me/" << false;
        // The key does begin with the text of the second column, but that is a host and not a
        // folder, so the answer is no.
        QTest::newRow("a host is no folder") << "example.org/a" << "example.org" << false;
    }
    void in_folder()
    {
        QFETCH(QString, key);
        QFETCH(QString, folder);
        QFETCH(bool, in);
        QCOMPARE(config::in_folder(key, folder), in);
    }

    // Whether two addresses are one page for the AI's remembered verdicts: every parameter counts
    // but the trackers, and a route in the fragment counts.
    void memory_keys_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        // page_key would drop q and make these one page. A verdict on one search would then be
        // used for the other.
        QTest::newRow("two searches") << "https://www.google.com/search?q=organic+chemistry" << "https://www.google.com/search?q=minecraft" << false;
        QTest::newRow("two video searches") << "https://www.youtube.com/results?search_query=calculus"
                                            << "https://www.youtube.com/results?search_query=speedrun" << false;
        QTest::newRow("two wiki pages by title") << "https://en.wikipedia.org/w/index.php?title=Cat" << "https://en.wikipedia.org/w/index.php?title=Dog"
                                                 << false;
        // A fragment that begins with a slash names another view of the application, and so
        // another page. The next row has the same for "#!".
        QTest::newRow("two routes") << "https://mail.example.com/#/inbox" << "https://mail.example.com/#/games" << false;
        QTest::newRow("two hash-bang routes") << "https://x.example.com/#!/a" << "https://x.example.com/#!/b" << false;
        // utm_source, fbclid, gclid and ref are left out on both sides, and id=3 remains. Without
        // this, one page reached through two links would be put to the AI twice.
        QTest::newRow("trackers only") << "https://example.com/page?utm_source=a&id=3" << "https://example.com/page?id=3&fbclid=x&gclid=y&ref=z"
                                       << true;
        // Here the fragment is only a place within the page, so it is dropped.
        QTest::newRow("an anchor is no route") << "https://example.com/page#section2" << "https://example.com/page" << true;
        QTest::newRow("parameters in another order") << "https://example.com/a?x=1&y=2" << "https://example.com/a?y=2&x=1" << true;
        QTest::newRow("case of the host, a trailing slash") << "https://Example.com/a/" << "https://example.com/a" << true;
        // A local file is remembered like any page: its path.
        QTest::newRow("the same local file, another of its pages") << "file:///home/me/Lecture%203.pdf#page=4" << "file:///home/me/Lecture%203.pdf"
                                                                   << true;
        QTest::newRow("two local files") << "file:///home/me/notes.pdf" << "file:///home/me/game.html" << false;
        QTest::newRow("a local file and a site's page of that path") << "file:///home/me/notes.pdf" << "https://home/me/notes.pdf" << false;
    }
    void memory_keys()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        // Without this check, two addresses that both have no key would compare equal and pass a
        // row that expects one page.
        QVERIFY(config::memory_key(a));
        QCOMPARE(config::memory_key(a) == config::memory_key(b), same);
    }

    // What is not a page to remember: no address, or a folder with no file named.
    void no_memory_key_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("no address") << "not an address";
        QTest::newRow("the file system's root") << "file:///";
        QTest::newRow("empty") << "";
    }
    void no_memory_key()
    {
        QFETCH(QString, text);
        // Compared with nullopt itself, so an empty text returned as a key would fail.
        QCOMPARE(config::memory_key(text), std::nullopt);
    }

    // Every entry in its place, spelled out: a typo or a reordering fails its own row.
    void allowed_apps_data()
    {
        // The index counts from 0 and the row's name from 1: row "9" checks entry 8.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::newRow("1") << 0 << "safari";
        QTest::newRow("2") << 1 << "google chrome";
        QTest::newRow("3") << 2 << "firefox";
        QTest::newRow("4") << 3 << "notes";
        QTest::newRow("5") << 4 << "notion";
        QTest::newRow("6") << 5 << "obsidian";
        QTest::newRow("7") << 6 << "evernote";
        QTest::newRow("8") << 7 << "xcode";
        QTest::newRow("9") << 8 << "visual studio code";
        QTest::newRow("10") << 9 << "pycharm";
        QTest::newRow("11") << 10 << "intellij idea";
        QTest::newRow("12") << 11 << "eclipse";
        QTest::newRow("13") << 12 << "terminal";
        QTest::newRow("14") << 13 << "iterm";
        QTest::newRow("15") << 14 << "pages";
        QTest::newRow("16") << 15 << "microsoft word";
        QTest::newRow("17") << 16 << "google docs";
        QTest::newRow("18") << 17 << "keynote";
        QTest::newRow("19") << 18 << "microsoft powerpoint";
        QTest::newRow("20") << 19 << "google slides";
        QTest::newRow("21") << 20 << "numbers";
        QTest::newRow("22") << 21 << "microsoft excel";
        QTest::newRow("23") << 22 << "google sheets";
        QTest::newRow("24") << 23 << "zoom";
        QTest::newRow("25") << 24 << "microsoft teams";
        QTest::newRow("26") << 25 << "google meet";
        QTest::newRow("27") << 26 << "slack";
        QTest::newRow("28") << 27 << "discord";
        QTest::newRow("29") << 28 << "python";
        QTest::newRow("30") << 29 << "cursor";
        QTest::newRow("31") << 30 << "attentivore";
    }
    void allowed_apps()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        // The rows cannot notice an entry added at the end of the list; the size does.
        QCOMPARE(ALLOWED_APPS.size(), 31u);
        QCOMPARE(entry(ALLOWED_APPS, index), name);
        QVERIFY(ALLOWED_APPS.contains(QStringView(name)));
    }

    void browser_apps_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::newRow("safari") << 0 << "safari";
        QTest::newRow("google chrome") << 1 << "google chrome";
        QTest::newRow("brave browser") << 2 << "brave browser";
        QTest::newRow("firefox") << 3 << "firefox";
    }
    void browser_apps()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        QCOMPARE(BROWSER_APPS.size(), 4u);
        QCOMPARE(entry(BROWSER_APPS, index), name);
        QVERIFY(BROWSER_APPS.contains(QStringView(name)));
    }

    // What an application is called on Linux, for the lists; names on macOS are the entries' own.
    void linux_names_data()
    {
        // entries is what the lists call the application, and linux says under which system the
        // name is looked up.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("linux");
        QTest::addColumn<QStringList>("entries");
        const QStringList none;
        QTest::newRow("vs code") << "code" << true << QStringList { "visual studio code" };
        QTest::newRow("vs code's name on a mac") << "code" << false << none;
        QTest::newRow("chromium") << "chromium" << true << QStringList { "google chrome" };
        // Brave and Edge are given the name of Chrome on Linux, so there they are matched and
        // asked for their page as Chrome is.
        QTest::newRow("brave") << "brave-browser" << true << QStringList { "google chrome" };
        QTest::newRow("edge") << "microsoft-edge" << true << QStringList { "google chrome" };
        QTest::newRow("firefox esr") << "firefox-esr" << true << QStringList { "firefox" };
        QTest::newRow("gnome terminal") << "gnome-terminal-server" << true << QStringList { "terminal" };
        QTest::newRow("konsole") << "konsole" << true << QStringList { "terminal" };
        QTest::newRow("the last name of a row") << "org.wezfurlong.wezterm" << true << QStringList { "terminal" };
        QTest::newRow("writer") << "libreoffice-writer" << true << QStringList { "pages" };
        QTest::newRow("calc") << "libreoffice-calc" << true << QStringList { "numbers" };
        QTest::newRow("gnome's document viewer") << "evince" << true << QStringList { "document viewer" };
        QTest::newRow("kde's document viewer") << "okular" << true << QStringList { "document viewer" };
        // The translation is for Linux only: the same name gives nothing under macOS.
        QTest::newRow("kde's document viewer on a mac") << "okular" << false << none;
        QTest::newRow("xfce's text editor") << "mousepad" << true << QStringList { "text editor" };
        QTest::newRow("gnome's text editor") << "gnome-text-editor" << true << QStringList { "text editor" };
        QTest::newRow("kate") << "kate" << true << QStringList { "text editor" };
        QTest::newRow("gedit") << "gedit" << true << QStringList { "text editor" };
        QTest::newRow("anki's flatpak") << "net.ankiweb.anki" << true << QStringList { "anki" };
        QTest::newRow("zotero's flatpak") << "org.zotero.zotero" << true << QStringList { "zotero" };
        QTest::newRow("geogebra") << "geogebra-classic" << true << QStringList { "geogebra" };
        QTest::newRow("xournal++") << "xournalpp" << true << QStringList { "xournal++" };
        QTest::newRow("jupyterlab's desktop application") << "jupyterlab-desktop" << true << QStringList { "jupyterlab" };
        QTest::newRow("calibre's viewer") << "calibre-ebook-viewer" << true << QStringList { "e-book viewer" };
        // A name has to match as a whole. "cod" is only the beginning of "code", and the next row
        // joins two known names by a blank; neither is found.
        QTest::newRow("part of a name") << "cod" << true << none;
        QTest::newRow("two names") << "code konsole" << true << none;
        // A name the lists already use needs no translation, so nothing is returned for it.
        QTest::newRow("an entry's own name") << "visual studio code" << true << none;
        QTest::newRow("on no list") << "spotify" << true << none;
        QTest::newRow("empty") << "" << true << none;
    }
    void linux_names()
    {
        QFETCH(QString, name);
        QFETCH(bool, linux);
        QFETCH(QStringList, entries);
        const QStringList got = list_names(name, linux ? platform::NameSystem::Linux : platform::NameSystem::MacOS);
        QCOMPARE(got, entries);
        // A translation has to end at an entry of one of these sets. One that did not would leave
        // the application on no list without any sign of it.
        for (const QString& e : got)
            QVERIFY2(ALLOWED_APPS.contains(QStringView(e)) || BROWSER_APPS.contains(QStringView(e)) || LINUX_FOCUS_APPS.contains(QStringView(e))
                         || STUDY_TOOL_APPS.contains(QStringView(e)),
                     qPrintable(e));
    }

    void sizes_and_order()
    {
        QCOMPARE(ALLOWED_APPS.size(), 31u);
        QCOMPARE(BROWSER_APPS.size(), 4u);
        // A deliberate change to the list of domains has to be made here too, and may also change
        // the counts in special_shapes_of_the_domains.
        QCOMPARE(EDUCATIONAL_DOMAINS.size(), 155u);
        QCOMPARE(ALLOWED_APPS.entries().front(), std::string_view("safari"));
        QCOMPARE(ALLOWED_APPS.entries()[8], std::string_view("visual studio code"));
        QCOMPARE(ALLOWED_APPS.entries().back(), std::string_view("attentivore"));
        QCOMPARE(BROWSER_APPS.entries()[2], std::string_view("brave browser"));
    }

    void entries_are_lower_case_and_unique()
    {
        for (const LiteralSet* set : { &ALLOWED_APPS, &BROWSER_APPS, &EDUCATIONAL_DOMAINS }) {
            // A new set for each list, as a name may be on two of them: "safari" is both an
            // allowed application and a browser. Only a repeat within one list is wrong.
            std::set<std::string_view> seen;
            for (std::string_view e : set->entries()) {
                QVERIFY2(seen.insert(e).second, e.data());
                const QString s = QString::fromUtf8(e.data(), qsizetype(e.size()));
                // The lists are searched exactly, so an entry with a capital could not be found by
                // a name in lower case.
                QCOMPARE(s, s.toLower());
                QVERIFY(!e.empty());
            }
        }
    }

    void special_shapes_of_the_domains()
    {
        int with_path = 0, with_blank = 0, containing_another = 0;
        const auto entries = EDUCATIONAL_DOMAINS.entries();
        for (std::string_view e : entries) {
            if (e.find('/') != std::string_view::npos)
                ++with_path;
            if (e.find(' ') != std::string_view::npos)
                ++with_blank;
            // Looks for entries that hold another entry's text anywhere in them.
            for (std::string_view other : entries)
                if (other != e && e.find(other) != std::string_view::npos) {
                    ++containing_another;
                    // An entry is counted once, however many others it contains.
                    break;
                }
        }
        QCOMPARE(with_path, 2);
        // These are the two application names checked below. They are no hosts, so they match no
        // address.
        QCOMPARE(with_blank, 2);
        QVERIFY(EDUCATIONAL_DOMAINS.contains(std::string_view("microsoft teams")));
        QVERIFY(EDUCATIONAL_DOMAINS.contains(std::string_view("google meet")));
        QCOMPARE(containing_another, 9);
    }

    void membership_is_exact()
    {
        QVERIFY(ALLOWED_APPS.contains(QStringView(u"google chrome")));
        // contains() does not change the case of what it is given, so a caller has to pass names
        // in lower case and without blanks around them.
        QVERIFY(!ALLOWED_APPS.contains(QStringView(u"Google Chrome")));
        QVERIFY(!ALLOWED_APPS.contains(QStringView(u" notes")));
        QVERIFY(BROWSER_APPS.contains(QStringView(u"brave browser")));
        // Being a browser does not make an application an allowed one: brave browser is on the one
        // list and not on the other.
        QVERIFY(!ALLOWED_APPS.contains(QStringView(u"brave browser")));
    }

    void educational_url_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("educational");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("plain entry") << "https://www.khanacademy.org/math" << true;
        QTest::newRow("capitals") << "https://www.KhanAcademy.org/" << true;
        QTest::newRow("the site itself") << "https://box.com/" << true;
        QTest::newRow("below the site") << "https://app.box.com/files" << true;
        // "xbox.com" ends in "box.com", but no dot comes before it, so it is not below that site.
        // app.box.com in the row above is.
        QTest::newRow("a host ending in an entry's text") << "https://www.xbox.com/games" << false;
        // The entry's text stands at the front, but the host belongs to example.net.
        QTest::newRow("entry's text before another domain") << "https://en.m.wikipedia.org.example.net/x" << false;
        QTest::newRow("in the path") << "https://example.com/redirect/arxiv.org/abs/1" << false;
        QTest::newRow("in the query") << "https://www.google.com/search?q=coursera.org" << false;
        QTest::newRow("video site") << "https://www.youtube.com/watch?v=abc" << false;
        // An entry with a path covers that part of the site only, so the rest of the newspaper is
        // not educational.
        QTest::newRow("path entry, bare site") << "https://www.theguardian.com/uk" << false;
        QTest::newRow("path entry") << "https://www.theguardian.com/education/2024" << true;
        QTest::newRow("path entry, the path alone") << "https://www.theguardian.com/education" << true;
        // The path begins with "/education" but goes on without a slash, so it is another section.
        QTest::newRow("path entry, a longer segment") << "https://www.theguardian.com/educationally-speaking" << false;
        QTest::newRow("path entry, on another host") << "https://evil.example/theguardian.com/education" << false;
        QTest::newRow("path entry below the site") << "https://www.bbc.co.uk/bitesize/subjects" << true;
        QTest::newRow("trailing dot") << "https://arxiv.org./abs/1" << true;
        QTest::newRow("source view") << "view-source:https://arxiv.org/abs/1" << true;
        QTest::newRow("no scheme") << "edx.org" << true;
        // The text is an entry of the list, yet it is no host and must not count as an address.
        QTest::newRow("an entry that is no host") << "google meet" << false;
    }
    void educational_url()
    {
        QFETCH(QString, url);
        QFETCH(bool, educational);
        QCOMPARE(is_educational_url(url), educational);
    }
};

// This makes a main() of its own, so the file has to be built as a separate test program.
QTEST_GUILESS_MAIN(TestConstants)
#include "test_constants.moc"
