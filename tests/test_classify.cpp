// What the lists say of the application in front and its page, and the grace period, through
// the monitor's cycle.

#include "app/classify.h"
#include "support/monitor_harness.h"

#include <QTest>
#include <QUrl>

// Qt Test keeps each data cell as a QVariant and QFETCH looks it up by type, so the two enums have
// to be known to the meta-type system before they can be columns.
Q_DECLARE_METATYPE(app::monitor::Rule)
Q_DECLARE_METATYPE(history::Reason)

namespace {

// A student's own lists, with a page, a site and an application on both sides of a rule.
config::settings_file::Values student_lists()
{
    config::settings_file::Values mine;
    // "steam" stands here and in distracting_apps below, so a row can show which of the student's
    // two application lists wins. "mathematica" is on the focus list alone.
    mine.focus_apps = { "mathematica", "steam" };
    // A site entry also covers the hosts below it: "example.com" makes sub.example.com study. A
    // folder entry likewise covers the folders below it, as the week%201 row shows.
    mine.study_sites = { "example.com", "file:///home/me/lectures/" };
    // khanacademy.org is also on the built-in educational list, so a distracted result proves that
    // the student's entry was looked at first. The folder is written as a plain path here and as a
    // file address in the other lists; both forms have to match.
    mine.distracting_sites = { "khanacademy.org", "/home/me/games" };
    mine.never_screenshot = { "private.example.org", "file:///home/me/private/" };
    // Both pages lie inside something listed as study above, the first on a host below
    // example.com, the second in the lectures folder. Without that overlap the rows could not show
    // that a distracting page wins.
    mine.distracting_pages = { "sub.example.com/feed", "file:///home/me/lectures/old%20quiz.html" };
    // One study page for each kind of site around it: one never to capture, one that distracts,
    // and one on no list. Entries are compared as page keys, so the v and page parameters are part
    // of them.
    mine.study_pages = { "private.example.org/notes?page=2", "www.khanacademy.org/lecture", "www.youtube.com/watch?v=abc" };
    mine.distracting_apps = { "xcode", "steam" };
    return mine;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the slot it is named after. The early tests call classify() and grace() directly; the later
// ones build a new Harness per row and run whole cycles, checking the status, the captures, the
// relay and the output.
class TestClassify : public QObject {
    Q_OBJECT
private slots:
    // The rules in their order, straight from classify(): the student's lists first, then the
    // built-in ones, then the AI for a page no list knows.
    void classify_rules_data()
    {
        // The cells of a row are streamed in the order the columns are added here, and a cell of
        // another type than its column stops the test. That is why addresses are wrapped in
        // std::optional and texts are QString columns.
        QTest::addColumn<QString>("app");
        QTest::addColumn<std::optional<QString>>("url");
        QTest::addColumn<bool>("distracted");
        QTest::addColumn<history::Reason>("reason");
        QTest::addColumn<Rule>("rule");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("page");
        using R = history::Reason;
        // No address at all. For a browser this means its page could not be read; for another
        // application it is the normal case.
        const std::optional<QString> none;
        QTest::newRow("browser without a page") << "safari" << none << true << R::Failure << Rule::NoPage << "" << "";
        // The key drops utm=x, which leaves sub.example.com/feed, the very entry in
        // distracting_pages. The host alone would have been study through example.com.
        QTest::newRow("page that always distracts beats its study site")
            << "safari" << std::optional<QString>("https://sub.example.com/feed?utm=x") << true << R::Yours << Rule::YourDistraction
            << "sub.example.com" << "sub.example.com/feed";
        QTest::newRow("site that always distracts beats the built-in list")
            << "safari" << std::optional<QString>("https://www.khanacademy.org/x") << true << R::Yours << Rule::YourDistraction
            << "www.khanacademy.org" << "www.khanacademy.org/x";
        // The page is an entry of study_pages, yet the distracting site decides. On a site never
        // to screenshot it is the other way round, as the cycle rows further down show.
        QTest::newRow("a site that always distracts beats a study page on it")
            << "safari" << std::optional<QString>("https://www.khanacademy.org/lecture") << true << R::Yours << Rule::YourDistraction
            << "www.khanacademy.org" << "www.khanacademy.org/lecture";
        // The time t=42s is not part of the page's key while v=abc is, so a link into the middle
        // of the video still matches the entry.
        QTest::newRow("study page among unknown pages")
            << "safari" << std::optional<QString>("https://www.youtube.com/watch?v=abc&t=42s") << false << R::Yours << Rule::YourStudy
            << "www.youtube.com" << "www.youtube.com/watch?v=abc";
        QTest::newRow("study site") << "safari" << std::optional<QString>("https://sub.example.com/page") << false << R::Yours << Rule::YourStudy
                                    << "sub.example.com" << "sub.example.com/page";
        // A page that may not be captured cannot be put to the AI, so it counts as a distraction
        // without being looked at.
        QTest::newRow("never screenshot") << "safari" << std::optional<QString>("https://private.example.org/") << true << R::Yours
                                          << Rule::NeverScreenshot << "private.example.org" << "private.example.org/";
        QTest::newRow("educational list") << "firefox" << std::optional<QString>("https://en.wikipedia.org/wiki/Cat") << false
                                          << R::EducationalList << Rule::Educational << "en.wikipedia.org" << "en.wikipedia.org/wiki/Cat";
        // For AskAi, distracted and Failure are only what holds until the AI has answered. In the
        // cycle test the same address ends as focused once the verdict says so.
        QTest::newRow("no list knows it") << "safari" << std::optional<QString>("https://other.org/") << true << R::Failure << Rule::AskAi
                                          << "other.org" << "other.org/";
        // "xcode" is on the built-in focus list as well, so this fails if that list is consulted
        // before the student's own.
        QTest::newRow("application that always distracts, though a focus one") << "xcode" << none << true << R::Yours
                                                                                << Rule::YourDistraction << "" << "";
        QTest::newRow("built-in focus application") << "notes" << none << false << R::AllowedApp << Rule::BuiltInFocus << "" << "";
        QTest::newRow("the student's focus application") << "mathematica" << none << false << R::Yours << Rule::YourStudy << "" << "";
        // The browsers' own pages are focus before any list, never asked about.
        for (const char* own : { "chrome://new-tab-page/", "chrome://new-tab-page-third-party/", "about:newtab", "about:blank", "ABOUT:HOME",
                                 "edge://settings/", "brave://newtab/", "vivaldi://startpage/", "opera://startpage/",
                                 "chrome-extension://abc/popup.html", "moz-extension://abc/page.html" })
            QTest::addRow("the browser's own page %s", own) << "firefox" << std::optional<QString>(QString::fromLatin1(own)) << false
                                                              << R::OwnPage << Rule::BrowserOwn << QUrl(QString::fromLatin1(own)).host() << QString();
        // Only the address's own scheme makes it a browser page. Here "about:blank" is part of the
        // path of an ordinary site, so the page goes on through the lists to the AI.
        QTest::newRow("a page about about:") << "safari" << std::optional<QString>("https://other.org/about:blank") << true << R::Failure
                                             << Rule::AskAi << "other.org" << "other.org/about:blank";
        // The study tools students name first, on both systems.
        for (const char* tool : { "anki", "zotero", "geogebra", "rstudio", "xournal++", "jupyterlab", "e-book viewer" })
            QTest::addRow("study tool %s", tool) << tool << none << false << R::AllowedApp << Rule::BuiltInFocus << "" << "";
        QTest::newRow("on no list") << "spotify" << none << true << R::Unlisted << Rule::Unlisted << "" << "";
        // A local file's folder is its site; no list knowing it, it is private.
        const auto file = [](const char* path) { return std::optional<QString>(QStringLiteral("file://") + QLatin1String(path)); };
        // The fragment page=3 is dropped from the page, and the folder takes the host's place.
        // /home/me/ itself is on no list, only folders below it are, so the file stays private and
        // counts as focus.
        QTest::newRow("a private local file") << "firefox" << file("/home/me/notes.pdf#page=3") << false << R::LocalFile << Rule::PrivateFile
                                              << "file:///home/me/" << "file:///home/me/notes.pdf";
        // The folder entry is /home/me/lectures/ and the file lies one level deeper. The encoded
        // blank %20 is kept as it is in both host and page.
        QTest::newRow("a file below a study folder") << "firefox" << file("/home/me/lectures/week%201/a.pdf") << false << R::Yours
                                                     << Rule::YourStudy << "file:///home/me/lectures/week%201/" << "file:///home/me/lectures/week%201/a.pdf";
        QTest::newRow("a file in a folder that always distracts") << "firefox" << file("/home/me/games/x.html") << true << R::Yours
                                                                  << Rule::YourDistraction << "file:///home/me/games/" << "file:///home/me/games/x.html";
        // The entry and the address both hold the blank as %20 and so are equal as keys. The page
        // is checked before the folder, which is listed as study.
        QTest::newRow("a file that always distracts, in a study folder")
            << "firefox" << file("/home/me/lectures/old%20quiz.html") << true << R::Yours << Rule::YourDistraction << "file:///home/me/lectures/"
            << "file:///home/me/lectures/old%20quiz.html";
        QTest::newRow("a file in a folder never to capture") << "firefox" << file("/home/me/private/tax.pdf") << true << R::Yours
                                                             << Rule::NeverScreenshot << "file:///home/me/private/" << "file:///home/me/private/tax.pdf";
        // "/home/me/gamesx/" begins with the text of the entry "/home/me/games" but is another
        // folder. A plain prefix comparison would call it a distraction.
        QTest::newRow("a folder named like a listed one") << "firefox" << file("/home/me/gamesx/a.html") << false << R::LocalFile
                                                          << Rule::PrivateFile << "file:///home/me/gamesx/" << "file:///home/me/gamesx/a.html";
    }
    void classify_rules()
    {
        QFETCH(QString, app);
        QFETCH(std::optional<QString>, url);
        QFETCH(bool, distracted);
        QFETCH(history::Reason, reason);
        QFETCH(Rule, rule);
        QFETCH(QString, host);
        QFETCH(QString, page);
        const utils::system::FrontApp front(app);
        // The fifth argument is left to its default here, under which a local file on no list is
        // private. The next test passes false to get the other behaviour.
        const Classified c = classify(front, browser_name(front), url, student_lists());
        QCOMPARE(c.distracted, distracted);
        QCOMPARE(c.reason, reason);
        QCOMPARE(c.rule, rule);
        QCOMPARE(c.host, host);
        QCOMPARE(c.page, page);
    }

    // Local files judged like any page, as the student may choose: the AI decides.
    void local_files_judged_like_any_page()
    {
        const utils::system::FrontApp front(QStringLiteral("firefox"));
        // The file is the one from the private row above; with false it is no longer kept private
        // but goes to the AI. Its folder is still reported in host.
        const Classified c = classify(front, browser_name(front), QStringLiteral("file:///home/me/notes.pdf"), student_lists(), false);
        QCOMPARE(c.rule, Rule::AskAi);
        QCOMPARE(c.host, QStringLiteral("file:///home/me/"));
        // Turning the privacy off changes only what happens to unlisted files. The lectures folder
        // is listed, so it still decides before the AI is thought of.
        const Classified listed = classify(front, browser_name(front), QStringLiteral("file:///home/me/lectures/a.pdf"), student_lists(), false);
        QCOMPARE(listed.rule, Rule::YourStudy);
    }

    // The grace rule on its own: when the wait starts, what a focused verdict does to it, and the
    // seconds left, rounded up.
    void grace_rule_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<QList<int>>("at_ms");
        QTest::addColumn<QList<bool>>("distracted");
        QTest::addColumn<QList<int>>("left"); // -1: counts (not waiting)
        // With a period of 0 there is nothing to wait for, so even the first distracted moment
        // counts.
        QTest::newRow("no grace period: at once") << 0 << QList<int> { 0, 1000 } << QList<bool> { true, true } << QList<int> { -1, -1 };
        // After 1500 ms there are 3500 ms left, shown as 4; after 4999 ms the last millisecond
        // still shows as 1. At exactly 5000 ms the wait is over, so the limit itself already
        // counts.
        QTest::newRow("waits out the period") << 5 << QList<int> { 0, 1500, 4999, 5000 } << QList<bool> { true, true, true, true }
                                              << QList<int> { 5, 4, 1, -1 };
        // The focused verdict at 4000 ms clears the start, so 8000 ms begins a new wait with the
        // full 5 seconds and 9000 ms has 4 left. Had the first start been kept, 8000 ms would
        // count at once.
        QTest::newRow("focus starts it again") << 5 << QList<int> { 0, 3000, 4000, 8000, 9000 }
                                               << QList<bool> { true, true, false, true, true } << QList<int> { 5, 2, -1, 5, 4 };
    }
    void grace_rule()
    {
        QFETCH(int, period);
        QFETCH(QList<int>, at_ms);
        QFETCH(QList<bool>, distracted);
        QFETCH(QList<int>, left);
        // Moments are computed from this one reading and handed to grace(), so the test takes no
        // real time and does not depend on the machine's speed.
        const auto start = std::chrono::steady_clock::now();
        // Empty means that no distraction is running. The caller owns this value and passes it in
        // again each time; grace() sets and clears it, which is its only memory between calls.
        std::optional<std::chrono::steady_clock::time_point> since;
        for (qsizetype i = 0; i < at_ms.size(); ++i) {
            const Grace g = grace(distracted[i], since, start + std::chrono::milliseconds(at_ms[i]), std::chrono::seconds(period));
            QCOMPARE(g.waiting, left[i] >= 0);
            if (g.waiting)
                QCOMPARE(g.left.count(), left[i]);
            // The start stays set for as long as the distraction lasts, also after the period has
            // run out and with a period of 0. If it were cleared once the distraction counts, the
            // next cycle would begin to wait again.
            QCOMPARE(since.has_value(), bool(distracted[i]));
        }
    }

    // The student's lists come before the built-in ones and the AI.
    void the_students_lists_data()
    {
        // The same lists as above, now through a whole cycle. The number of captures tells who
        // decided: 0 for a list, 1 for the AI.
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("distracted");
        QTest::addColumn<int>("captures");
        QTest::newRow("always distracting beats the built-in list") << "safari" << "https://www.khanacademy.org/x" << true << 0;
        QTest::newRow("study site, no AI") << "safari" << "https://sub.example.com/page" << false << 0;
        QTest::newRow("never screenshot") << "safari" << "https://private.example.org/" << true << 0;
        QTest::newRow("not on a list goes to the AI") << "safari" << "https://other.org/" << false << 1;
        QTest::newRow("focus application") << "mathematica" << "" << false << 0;
        // "notexample.com" ends in the text "example.com" but has no dot before it, so it is
        // another site and has to reach the AI.
        QTest::newRow("a look-alike host is not below a site") << "safari" << "https://notexample.com/" << false << 1;
        // Pages: a page that always distracts beats its study site; a study page beats sites
        // never to capture and the AI; another page of the same site is judged as before.
        QTest::newRow("page that always distracts, on a study site") << "safari" << "https://sub.example.com/feed?utm=x#top" << true << 0;
        // The slash before the query is dropped, which gives private.example.org/notes?page=2, the
        // entry in study_pages. It is settled by that list, so the site is still not captured.
        QTest::newRow("study page on a site never to capture") << "safari" << "https://private.example.org/notes/?page=2" << false << 0;
        QTest::newRow("study page on a site that always distracts") << "safari" << "https://www.khanacademy.org/lecture" << true << 0;
        QTest::newRow("study page among unknown pages") << "safari" << "https://www.youtube.com/watch?v=abc&t=42s" << false << 0;
        QTest::newRow("another page of that site goes to the AI") << "safari" << "https://www.youtube.com/watch?v=xyz" << false << 1;
        QTest::newRow("application that always distracts, even a focus one") << "xcode" << "" << true << 0;
        // "steam" is on both of the student's application lists, and the distracting one wins.
        QTest::newRow("always distracting beats the student's focus list") << "steam" << "" << true << 0;
    }

    void the_students_lists()
    {
        QFETCH(QString, app);
        QFETCH(QString, url);
        QFETCH(bool, distracted);
        QFETCH(int, captures);
        // The lists have to be in force before the cycle runs, as the loop reads them from the
        // settings and not from the harness.
        const OwnSettings own(student_lists());
        OutputCapture out;
        Harness h;
        h.probes.apps = { app };
        h.probes.urls = { url };
        // A verdict of true means focused. A row that expects a distraction therefore cannot get
        // it from the AI by accident.
        h.probes.verdicts = { true };
        h.loop->run_cycle();
        QCOMPARE((*h.status_rx.try_recv()).distracted, distracted);
        QCOMPARE(h.probes.screenshot_calls, captures);
        // Counting as a distraction without a capture needs an explanation for the student, so
        // this row also checks that the output names the site and the reason.
        if (QTest::currentDataTag() == QLatin1String("never screenshot"))
            QVERIFY(out.out().contains("Not captured: private.example.org is a site never to screenshot; counted as a distraction"));
    }

    // However a host is written, in the page's address or in the list, it is one host: a site
    // never to screenshot is never captured, a study site is study.
    void hosts_however_written_data()
    {
        // The entry is put on a list by itself; listed says whether the address has to be
        // recognised as that site.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("listed");
        QTest::newRow("trailing dot") << "mybank.com" << "https://mybank.com./accounts" << true;
        QTest::newRow("capitals and an encoded dot") << "mybank.com" << "https://MYBANK.COM%2e/x" << true;
        QTest::newRow("source view") << "mybank.com" << "view-source:https://mybank.com/accounts" << true;
        // A blob address carries the address of the page that made it, and the host is taken from
        // that inner address.
        QTest::newRow("blob") << "mybank.com" << "blob:https://mybank.com/3f1c-77" << true;
        QTest::newRow("below the site") << "mybank.com" << "https://login.mybank.com/" << true;
        // xn--bcher-kva.de is the ASCII form of bücher.de. This row and the next swap which side
        // uses which form, so both sides have to be brought to one form before they are compared.
        QTest::newRow("entry in ASCII form, Unicode host") << "xn--bcher-kva.de" << "https://bücher.de/konto" << true;
        QTest::newRow("entry in Unicode, ASCII host") << "bücher.de" << "https://xn--bcher-kva.de/konto" << true;
        QTest::newRow("entry with capitals and a dot") << "MyBank.COM." << "https://mybank.com/" << true;
        // Only the host of such an entry counts: its path /login and its query do not keep
        // /accounts from matching.
        QTest::newRow("entry written as an address") << "https://mybank.com/login?x=1" << "https://mybank.com/accounts" << true;
        QTest::newRow("look-alike") << "mybank.com" << "https://notmybank.com/" << false;
        // The name of the site appears after the host, where anybody can write it, so it must not
        // make the page match.
        QTest::newRow("the site in the path") << "mybank.com" << "https://evil.example/mybank.com" << false;
        // Read as a browser reads them: dots and encodings however repeated, the address inside
        // another, a backslash, slashes left out.
        QTest::newRow("repeated trailing dots") << "mybank.com" << "https://mybank.com../accounts" << true;
        QTest::newRow("encoded dots") << "mybank.com" << "https://MYBANK.com%2E%2E/x" << true;
        // %25 is an encoded percent sign, so %252e first becomes %2e and then a dot. Decoding once
        // would leave a host that matches no entry.
        QTest::newRow("an encoded dot encoded again") << "mybank.com" << "https://mybank.com%252e/x" << true;
        QTest::newRow("a file system address") << "mybank.com" << "filesystem:https://mybank.com/temporary/x.png" << true;
        // The C++ text holds a single backslash. Browsers read it as a slash in such an address,
        // so the host ends before it and the part after the @ is only path.
        QTest::newRow("a backslash before an @") << "mybank.com" << "https://mybank.com\\@evil.example/" << true;
        QTest::newRow("no slashes after the scheme") << "mybank.com" << "https:mybank.com/accounts" << true;
    }

    void hosts_however_written()
    {
        QFETCH(QString, entry);
        QFETCH(QString, url);
        QFETCH(bool, listed);
        // Each row runs once for either list. A miss would be worse in one than in the other, a
        // capture of a private page against a needless question, but the host comparison has to
        // give the same answer for both.
        for (const bool never_shot : { true, false }) {
            config::settings_file::Values mine;
            (never_shot ? mine.never_screenshot : mine.study_sites) = { entry };
            const OwnSettings own(mine);
            OutputCapture out;
            Harness h;
            h.probes.apps = { "safari" };
            h.probes.urls = { url };
            h.probes.verdicts = { true };
            h.loop->run_cycle();
            // An unlisted host goes to the AI, which takes exactly one capture. That makes the
            // look-alike rows fail if they match by mistake.
            QCOMPARE(h.probes.screenshot_calls, listed ? 0 : 1);
            // When the host is listed, the list alone fixes the status: distracted for a site
            // never to screenshot, focused for a study site.
            if (listed)
                QCOMPARE((*h.status_rx.try_recv()).distracted, never_shot);
        }
    }

    // A distraction counts, and the light goes ON, once it has lasted the grace period; any
    // focused cycle starts the wait again. With no grace period it counts at once.
    void grace_period_data()
    {
        // at holds the seconds at which cycles run, one status and one relay command for each.
        // apps may be shorter: its last name goes on for the remaining cycles.
        QTest::addColumn<int>("grace");
        QTest::addColumn<QList<int>>("at");
        QTest::addColumn<QStringList>("apps");
        QTest::addColumn<QList<bool>>("statuses");
        QTest::addColumn<QStringList>("relay");
        QTest::newRow("none: at once") << 0 << QList<int> { 0, 1 } << QStringList { "spotify" } << QList<bool> { true, true }
                                       << QStringList { "ON", "ON" };
        // The wait starts with the cycle at 0, so the one at 4 is still within it and the one at 5
        // counts. Until then the status says focused and the light is told OFF.
        QTest::newRow("five seconds") << 5 << QList<int> { 0, 2, 4, 5, 6 } << QStringList { "spotify" }
                                      << QList<bool> { false, false, false, true, true } << QStringList { "OFF", "OFF", "OFF", "ON", "ON" };
        // The built-in focus application at 3 ends the first wait. The new one starts at 4, so 8
        // is 4 seconds in and 9 is the first to count; with the old start, 8 would already be ON.
        QTest::newRow("focus starts the wait again")
            << 5 << QList<int> { 0, 3, 4, 8, 9 } << QStringList { "spotify", "xcode", "spotify" }
            << QList<bool> { false, false, false, false, true } << QStringList { "OFF", "OFF", "OFF", "OFF", "ON" };
        // No cycle ran between 3 and 600, so that time is not held against the student. The wait
        // starts afresh at 600 and is over at 605.
        QTest::newRow("a sleep starts the wait again") << 5 << QList<int> { 0, 3, 600, 604, 605 } << QStringList { "spotify" }
                                                       << QList<bool> { false, false, false, false, true }
                                                       << QStringList { "OFF", "OFF", "OFF", "OFF", "ON" };
    }

    void grace_period()
    {
        QFETCH(int, grace);
        QFETCH(QList<int>, at);
        QFETCH(QStringList, apps);
        QFETCH(QList<bool>, statuses);
        QFETCH(QStringList, relay);
        config::settings_file::Values mine;
        mine.grace_seconds = grace;
        const OwnSettings own(mine);
        OutputCapture out;
        Harness h;
        for (const QString& a : apps)
            h.probes.apps.push_back(a);
        const auto start = std::chrono::steady_clock::now();
        int now = 0;
        // The lambda refers to now, so setting it in the loop below moves the monitor's clock
        // without any real waiting.
        h.loop->clock = [&] { return start + std::chrono::seconds(now); };
        for (int t : at) {
            now = t;
            h.loop->run_cycle();
        }
        const auto got = h.statuses();
        QCOMPARE(QList<bool>(got.begin(), got.end()), statuses);
        QCOMPARE(h.probes.relay, relay);
        // "5 s left" belongs to the first cycle of a wait, when the whole period still lies ahead.
        // With no grace period the line does not apply.
        if (grace > 0)
            QVERIFY(out.out().contains("Distraction detected: spotify. Within the grace period (5 s left); light stays OFF."));
    }

    // The status names what it is about; a correction to the lists takes effect at the next
    // cycle, and the verdict kept for the page is asked again once the lists change.
    void corrections_take_effect_at_the_next_cycle()
    {
        const OwnSettings own;
        OutputCapture out;
        Harness h;
        // One name for each of the six cycles below. The addresses need five entries only, as
        // spotify is no browser and is not asked for a page; the empty one is for firefox.
        h.probes.apps = { "safari", "safari", "safari", "safari", "spotify", "firefox" };
        h.probes.urls = { "https://other.org/lecture", "https://other.org/lecture", "https://other.org/lecture",
                          "https://other.org/lecture", std::nullopt };
        // Two verdicts for the two times the AI should be asked: at the first sight of the page
        // and after the lists have changed back.
        h.probes.verdicts = { false, false };
        h.loop->run_cycle();
        h.loop->run_cycle(); // the kept verdict
        QCOMPARE(h.probes.screenshot_calls, 1);
        // Each status in words: the verdict, the subject, how it was judged, the page.
        const auto told = [](const app::Status& s) {
            return QStringLiteral("%1 %2 %3 %4").arg(s.distracted ? "distracted" : "focused", s.subject, history::to_string(s.reason), s.page);
        };
        // Takes only the first status. The one from the second cycle stays in the queue and
        // becomes rest[0] further down.
        auto first = h.status_rx.try_recv();
        QCOMPARE(told(*first), QStringLiteral("distracted other.org AI check other.org/lecture"));

        // A copy of the settings in force; editing it has no effect until change() is called with
        // it. The same copy is edited again below.
        auto v = config::settings_file::current();
        v.study_sites << "other.org";
        QVERIFY(config::settings_file::change(v));
        h.loop->run_cycle();
        // The page is now study by the student's list, so the count of captures stays at 1.
        QCOMPARE(h.probes.screenshot_calls, 1);
        v.study_sites.clear();
        QVERIFY(config::settings_file::change(v));
        h.loop->run_cycle(); // asked again, not the verdict kept from before
        // With the entry gone the lists are as they were at the start, and so is the page. A
        // second capture shows that the verdict from before the change was not used again.
        QCOMPARE(h.probes.screenshot_calls, 2);
        h.loop->run_cycle();
        h.loop->run_cycle();

        std::vector<app::Status> rest;
        while (auto s = h.status_rx.try_recv())
            rest.push_back(*s);
        // Six cycles ran and one status was taken above, which leaves one for each of the other
        // five.
        QCOMPARE(rest.size(), 5u);
        // The same visit: the AI's verdict, named as such (not "earlier").
        QCOMPARE(told(rest[0]), QStringLiteral("distracted other.org AI check other.org/lecture"));
        QCOMPARE(told(rest[1]), QStringLiteral("focused other.org your lists other.org/lecture"));
        QCOMPARE(told(rest[2]), QStringLiteral("distracted other.org AI check other.org/lecture"));
        QCOMPARE(told(rest[3]), QStringLiteral("distracted spotify not a focus application "));
        // The status tells an application from a site even when the subject is empty: firefox is a
        // site though its page is unknown.
        QVERIFY(!rest[3].site && rest[4].site);
        QCOMPARE(told(rest[4]), QStringLiteral("distracted  check failed ")); // a browser whose page could not be read: nothing to correct
    }

    void classification_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<std::optional<QString>>("url");
        QTest::addColumn<bool>("distracted");
        QTest::addColumn<QString>("relay");
        QTest::newRow("unknown application") << "unknown" << std::optional<QString>() << true << "ON";
        QTest::newRow("neither list") << "spotify" << std::optional<QString>() << true << "ON";
        QTest::newRow("allowed") << "notes" << std::optional<QString>() << false << "OFF";
        QTest::newRow("its own window") << "attentivore" << std::optional<QString>() << false << "OFF";
        QTest::newRow("browser without URL") << "safari" << std::optional<QString>() << true << "ON";
        QTest::newRow("educational page") << "firefox" << std::optional<QString>("https://en.wikipedia.org/wiki/Cat") << false << "OFF";
        // Firefox gives no page: where it never can (Apple events, or the stand-in osascript), a
        // tip says why its pages count as distractions.
        QTest::newRow("firefox without URL") << "firefox" << std::optional<QString>() << true << "ON";
        // The ending of this row's name is what switches on the osascript probe in the test, so
        // renaming it changes what it checks.
        QTest::newRow("firefox without URL, through osascript") << "firefox" << std::optional<QString>() << true << "ON";
    }

    void classification()
    {
        QFETCH(QString, app);
        QFETCH(std::optional<QString>, url);
        QFETCH(bool, distracted);
        QFETCH(QString, relay);
        const bool osascript = QString::fromLatin1(QTest::currentDataTag()).endsWith(QLatin1StringView("through osascript"));
        if (osascript)
            qputenv("ATTENTIVORE_PROBE", "osascript");
        // A failing QCOMPARE returns from the test at once. The guard still clears the variable
        // then, so that the next row does not run with this row's probe.
        const auto restore = qScopeGuard([] { qunsetenv("ATTENTIVORE_PROBE"); });
        OutputCapture out;
        Harness h;
        h.probes.apps = { app };
        h.probes.urls = { url };
        // The tip is held back once it has been given, and that memory outlasts a Harness. It is
        // cleared here so that earlier tests do not hide the tip, and again below for the later
        // ones.
        notices::reset_for_tests();
        h.loop->run_cycle();
        h.loop->run_cycle();
        QCOMPARE(h.statuses(), std::vector<bool>({ distracted, distracted }));
        // Whether Firefox's pages can be read depends on the system, so the plain firefox row asks
        // for it instead of fixing an answer. For the osascript row the next check insists that it
        // is the unreadable case.
        const bool tip = app == QLatin1StringView("firefox") && !url && !utils::system::firefox_pages_readable();
        if (osascript)
            QVERIFY(tip);
        // Two cycles ran, so a count of 1 shows both that the tip came and that it was not
        // repeated.
        QCOMPARE(out.out().filter(QStringLiteral("Firefox Pages Can't Be Read: ")).size(), tip ? 1 : 0);
        notices::reset_for_tests();
        relay = relay + QLatin1Char(',') + relay;
        QCOMPARE(h.probes.relay.join(QLatin1Char(',')), relay);
        QCOMPARE(out.out().last(), (distracted ? QStringLiteral("Distraction detected: ") : QStringLiteral("No distraction detected: ")) + app
                     + (distracted ? QStringLiteral(". Turning light ON.") : QStringLiteral(". Turning light OFF.")));
        // Each row is settled by a list or by the missing page, so the AI must not be asked.
        QCOMPARE(h.probes.ai_calls, 0);
    }

    // The lists are matched against each of an application's names; a browser is asked by the
    // name its script knows. (The names as macOS gives them: Chrome's bundle is named "Chrome".)
    void every_name_of_the_application_counts_data()
    {
        // names holds what the system gives for one application, the main name first. asked is the
        // name used to ask for the page, or empty where no page may be asked for.
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("distracted");
        QTest::addColumn<QString>("asked");
        QTest::newRow("visual studio code, old executable") << QStringList { "code", "electron", "visual studio code" } << false << "";
        QTest::newRow("visual studio code, new executable") << QStringList { "code", "visual studio code" } << false << "";
        // "iterm2" is on no list, but "iterm" is, and one matching name is enough.
        QTest::newRow("iterm2, by its bundle's file") << QStringList { "iterm2", "iterm" } << false << "";
        QTest::newRow("wezterm, on no list") << QStringList { "wezterm", "wezterm-gui" } << true << "";
        // The page is asked for under "google chrome", the second name, as "chrome" is not on the
        // browsers' list.
        QTest::newRow("chrome, by its executable") << QStringList { "chrome", "google chrome" } << false << "google chrome";
        // As Linux gives them: the window's class, then the lists' names for it.
        QTest::newRow("chromium, read as chrome") << QStringList { "chromium", "google chrome" } << false << "google chrome";
        QTest::newRow("firefox esr, read as firefox") << QStringList { "firefox-esr", "firefox" } << false << "firefox";
        QTest::newRow("a document viewer, linux's own") << QStringList { "evince", "document viewer" } << false << "";
        QTest::newRow("a text editor, linux's own") << QStringList { "mousepad", "text editor" } << false << "";
        QTest::newRow("a study tool by its linux name") << QStringList { "com.github.xournalpp.xournalpp", "xournal++" } << false << "";
    }

    void every_name_of_the_application_counts()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, distracted);
        QFETCH(QString, asked);
        OutputCapture out;
        Harness h;
        h.probes.apps = { names.first() };
        h.probes.names = names;
        // An educational page, so the browser rows come out as focused. It cannot help wezterm,
        // which is no browser and is judged by its names.
        h.probes.urls = { std::optional<QString>("https://en.wikipedia.org/wiki/Cat") };
        h.loop->run_cycle();
        QCOMPARE(h.statuses(), std::vector<bool>({ distracted }));
        QCOMPARE(h.probes.url_requests, asked.isEmpty() ? QStringList {} : QStringList { asked });
        // The output keeps to the first name even where another one matched a list.
        QVERIFY(out.out().contains(QStringLiteral("Active app: ") + names.first()));
    }
};

QTEST_GUILESS_MAIN(TestClassify)
#include "test_classify.moc"
