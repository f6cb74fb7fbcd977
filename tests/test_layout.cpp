#include "ui/layout.h"

#include <QTest>

using namespace ui;

struct Press { };
template<>
struct ui::is_message<Press> : std::true_type { };

namespace {

const FixedAdvanceMeasurer measurer(0.5f);

Node lay(const Element& e, qreal w = 1000, qreal h = 1000) { return layout(e, Limits { QSizeF(w, h) }, measurer); }

QStringList broken(const QString& text, float width)
{
    QStringList out;
    for (const TextLine& l : measurer.lines(text, Font {}, 10, width))
        out << text.mid(l.start, l.length);
    return out;
}

} // namespace

class TestLayout : public QObject {
    Q_OBJECT
private slots:
    void flex_rules()
    {
        // Shrink children first, then the rest by portion; spacing only between neighbours.
        Element r = row(text("abcd").size(10), space(Length::FillPortion(1), Length::Fixed(5)), space(Length::FillPortion(3), Length::Fixed(5)),
                        space(Length::Fixed(50), Length::Fixed(8)))
                        .spacing(10)
                        .padding(Padding(1, 2, 3, 4));
        const Node n = lay(r, 306);
        QCOMPARE(n.children[0].rect, QRectF(4, 1, 20, 13));
        QCOMPARE(n.children[1].rect, QRectF(34, 1, 50, 5));
        QCOMPARE(n.children[2].rect, QRectF(94, 1, 150, 5));
        QCOMPARE(n.children[3].rect, QRectF(254, 1, 50, 8));
        QCOMPARE(n.rect, QRectF(0, 0, 306, 17));
    }

    void shrinking_line_of_fill_children_fills()
    {
        // A row holding a filling spacer fills its parent, as the status bar does.
        Element bar = container(row(text("left"), horizontal_space(), text("right"))).padding(12);
        QCOMPARE(bar.width().kind, Length::Kind::Portion);
        const Node n = lay(bar, 500);
        QCOMPARE(n.rect.width(), 500.0);
        QCOMPARE(n.children[0].children[2].rect.right(), 476.0);
    }

    void portion_zero_takes_nothing()
    {
        Element r = row(space(Length::FillPortion(0), Length::Fixed(1)), space(Length::Fill(), Length::Fixed(1))).width(Length::Fill());
        const Node n = lay(r, 100);
        QCOMPARE(n.children[0].rect.width(), 0.0);
        QCOMPARE(n.children[1].rect, QRectF(0, 0, 100, 1));
    }

    void cross_alignment_and_fill()
    {
        Element r = row(text("x").size(10), space(Length::Fixed(4), Length::Fixed(40)), space(Length::Fixed(2), Length::Fill()))
                        .height(Length::Shrink())
                        .align_items(Align::Center);
        const Node n = lay(r);
        // The line is as tall as its tallest fixed child; the filling child takes that height.
        QCOMPARE(n.rect.height(), 40.0);
        QCOMPARE(n.children[0].rect.top(), (40 - 13) / 2.0);
        QCOMPARE(n.children[2].rect.height(), 40.0);
    }

    void container_centres_its_child()
    {
        Element c = container(space(Length::Fixed(20), Length::Fixed(10))).width(Length::Fixed(100)).height(Length::Fixed(50)).center_x().center_y();
        const Node n = lay(c);
        QCOMPARE(n.children[0].rect, QRectF(40, 20, 20, 10));
    }

    void text_line_height_and_fixed_sizes_are_clamped()
    {
        QCOMPARE(lay(text("hello").size(20)).rect, QRectF(0, 0, 50, 26));
        QCOMPARE(lay(space(Length::Fixed(300), Length::Fixed(5)), 120).rect.width(), 120.0);
        QCOMPARE(lay(button(text("ab").size(10))).rect, QRectF(0, 0, 30, 23));
    }

    // Size 10 at half advance: 5 pixels a character.
    void line_breaks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<float>("width");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("fits") << "one two" << 35.f << QStringList { "one two" };
        QTest::newRow("breaks at the space") << "one two" << 34.f << QStringList { "one", "two" };
        QTest::newRow("greedy") << "aa bb cc dd" << 39.f << QStringList { "aa bb", "cc dd" };
        QTest::newRow("word wider than the box is broken where the line ends") << "a enormousword b" << 30.f
                                                                               << QStringList { "a", "enormo", "usword", "b" };
        QTest::newRow("spaces at a break belong to no line") << "ab   cd" << 10.f << QStringList { "ab", "cd" };
        QTest::newRow("line break") << "ab\ncd" << 100.f << QStringList { "ab", "cd" };
        QTest::newRow("empty") << "" << 10.f << QStringList { "" };
        QTest::newRow("narrower than one character") << "abc" << 3.f << QStringList { "a", "b", "c" };
        QTest::newRow("long word, last line short") << QString(13, QLatin1Char('x')) << 30.f
                                                    << QStringList { "xxxxxx", "xxxxxx", "x" };
        // Each face here is two UTF-16 units: three units fit, but a pair is not split.
        QTest::newRow("a surrogate pair stays whole") << QStringLiteral("\U0001F600\U0001F600\U0001F600") << 15.f
                                                      << QStringList { QStringLiteral("\U0001F600"), QStringLiteral("\U0001F600"),
                                                                       QStringLiteral("\U0001F600") };
    }
    void line_breaks()
    {
        QFETCH(QString, text);
        QFETCH(float, width);
        QFETCH(QStringList, lines);
        QCOMPARE(broken(text, width), lines);
    }

    // A word of any length (an application name of a megabyte) is broken at a cost of about its
    // length: the characters measured, not the time, are counted.
    void a_long_word_costs_about_its_length()
    {
        struct Counting final : TextMeasurer {
            mutable qint64 measured = 0;
            float width(const QString& text, const Font&, float size) const override
            {
                measured += text.size();
                return float(text.size()) * size * 0.5f;
            }
        } counting;
        const QString word(200'000, QLatin1Char('w'));
        const auto lines = counting.lines(QStringLiteral("a ") + word + QStringLiteral(" b"), Font {}, 10, 300);
        // "a", the full lines of 60, then the word's last 20 with " b".
        QCOMPARE(lines.size(), size_t(1 + 200'000 / 60 + 1));
        QCOMPARE(lines[1].length, 60);
        QCOMPARE(lines.back().length, 200'000 % 60 + 2);
        QVERIFY2(counting.measured < 20 * qint64(word.size()), QByteArray::number(counting.measured));
    }

    void wrapped_text_is_as_tall_as_its_lines()
    {
        // "1m 4s (92.8% of the total)" at size 10 is 130 pixels; in a 100-pixel panel it wraps.
        Element panel = container(text("1m 4s (92.8% of the total)").size(10)).width(Length::Fixed(100)).padding(5);
        const Node n = lay(panel);
        QCOMPARE(n.children[0].rect, QRectF(5, 5, 75, 26)); // "1m 4s (92.8% of" and "the total)"
        QCOMPARE(n.rect.height(), 36.0);
        // A later sibling starts below both lines.
        const Node c = lay(column(text("aa bb").size(10), text("x").size(10)), 20);
        QCOMPARE(c.children[1].rect.top(), 26.0);
    }

    void scrollable_content_takes_its_full_height()
    {
        // Ten 30-pixel rows in a 100-pixel viewport: the content keeps its 300 pixels and gives
        // the bar its room; a filling child acts as shrink.
        std::vector<Element> rows;
        for (int i = 0; i < 10; ++i)
            rows.push_back(space(Length::Fill(), Length::Fixed(30)));
        rows.push_back(space(Length::Fill(), Length::Fill()));
        const Node n = lay(scrollable(column(std::move(rows))), 200, 100);
        QCOMPARE(n.rect, QRectF(0, 0, 200, 100));
        QCOMPARE(n.children[0].rect, QRectF(0, 0, 190, 300));
        QCOMPARE(n.children[0].children[10].rect.height(), 0.0);
    }

    void scrollable_content_that_fits_fills_the_viewport()
    {
        const Node n = lay(scrollable(column(space(Length::Fill(), Length::Fixed(30)), space(Length::Fill(), Length::Fill()))), 200, 100);
        QCOMPARE(n.children[0].rect, QRectF(0, 0, 200, 100));
        QCOMPARE(n.children[0].children[1].rect.height(), 70.0);
    }

    void ids_follow_keys_else_places()
    {
        auto ids = [](std::vector<std::uint64_t> keys) {
            std::vector<Element> items;
            for (auto k : keys)
                items.push_back(container(button(text("x")).on_press(Press {})).key(k));
            const Node n = lay(column(std::move(items)));
            std::vector<Id> out;
            for (const Node& c : n.children)
                out.push_back(c.children[0].id); // the button inside each keyed item
            return out;
        };
        const auto before = ids({ 7, 8 });
        const auto after = ids({ 9, 7, 8 }); // a new item in front
        QCOMPARE(after[1], before[0]);
        QCOMPARE(after[2], before[1]);
        QVERIFY(after[0] != before[0]);
        // Unkeyed: identity is the place.
        const Node a = lay(column(text("a"), text("b")));
        const Node b = lay(column(text("c"), text("d")));
        QCOMPARE(a.children[1].id, b.children[1].id);
        QVERIFY(a.children[0].id != a.children[1].id);
    }
};

QTEST_GUILESS_MAIN(TestLayout)
#include "test_layout.moc"
