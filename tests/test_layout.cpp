#include "ui/layout.h"

#include <QTest>

using namespace ui;

namespace {

const FixedAdvanceMeasurer measurer(0.5f);

Node lay(const Element& e, qreal w = 1000, qreal h = 1000) { return layout(e, Limits { QSizeF(w, h) }, measurer); }

} // namespace

class TestLayout : public QObject {
    Q_OBJECT
private slots:
    // A plot of 300 pixels with padding 20: bars of share × the inner 260 pixels, each standing
    // on the base line under a filling spacer.
    void chart_bars_data()
    {
        QTest::addColumn<float>("share");
        QTest::addColumn<qreal>("bar");
        QTest::newRow("0%") << 0.0f << 0.0;
        QTest::newRow("50%") << 50.0f << 130.0;
        QTest::newRow("100%") << 100.0f << 260.0;
    }
    void chart_bars()
    {
        QFETCH(float, share);
        QFETCH(qreal, bar);
        auto bar_column = [](float pct) {
            return column({ container(space(Length::Fill(), Length::Fill())).width(Length::Fill()),
                            container(space(Length::Fill(), Length::Fixed(pct / 100.0f * 260.0f))).width(Length::Fill()) })
                .width(Length::Fill())
                .height(Length::Fill());
        };
        Element plot = container(row({ bar_column(share), bar_column(100 - share) }).with_spacing(10))
                           .height(Length::Fixed(300))
                           .with_padding(20);
        const Node n = lay(plot, 600);
        QCOMPARE(n.rect.size(), QSizeF(600, 300));
        const Node& r = n.children[0];
        QCOMPARE(r.rect, QRectF(20, 20, 560, 260));
        const Node& first = r.children[0];
        QCOMPARE(first.rect.width(), 275.0);
        QCOMPARE(first.children[1].rect.height(), bar);
        QCOMPARE(first.children[0].rect.height(), 260 - bar);
        QCOMPARE(first.children[1].rect.bottom(), 260.0);
        QCOMPARE(r.children[1].rect.left(), 285.0);
    }

    void indicator_lies_under_the_active_third_data()
    {
        QTest::addColumn<int>("active");
        QTest::newRow("first") << 0;
        QTest::newRow("second") << 1;
        QTest::newRow("third") << 2;
    }
    void indicator_lies_under_the_active_third()
    {
        QFETCH(int, active);
        Element r = row({ space(Length::FillPortion(std::uint16_t(33 * active)), Length::Shrink()),
                          container(space(Length::Fill(), Length::Fixed(3))).width(Length::FillPortion(33)),
                          space(Length::FillPortion(std::uint16_t(33 * (2 - active))), Length::Shrink()) })
                        .width(Length::Fill());
        const Node n = lay(r, 990);
        QCOMPARE(n.children[1].rect, QRectF(330 * active, 0, 330, 3));
        QCOMPARE(n.rect.height(), 3.0);
    }

    void progress_bar_fill()
    {
        Element bar = container(container(space(Length::Fixed(2 * 37.5f), Length::Fixed(20))))
                          .width(Length::Fixed(200))
                          .height(Length::Fixed(20));
        const Node n = lay(bar);
        QCOMPARE(n.rect.size(), QSizeF(200, 20));
        QCOMPARE(n.children[0].rect, QRectF(0, 0, 75, 20));
    }

    void flex_rules()
    {
        // Shrink children first, then the rest by portion; spacing only between neighbours.
        Element r = row({ text("abcd").size(10), space(Length::FillPortion(1), Length::Fixed(5)),
                          space(Length::FillPortion(3), Length::Fixed(5)), space(Length::Fixed(50), Length::Fixed(8)) })
                        .with_spacing(10)
                        .with_padding(Padding(1, 2, 3, 4));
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
        Element bar = container(row({ text("left"), horizontal_space(), text("right") })).with_padding(12);
        QCOMPARE(bar.width().kind, Length::Kind::Portion);
        const Node n = lay(bar, 500);
        QCOMPARE(n.rect.width(), 500.0);
        QCOMPARE(n.children[0].children[2].rect.right(), 476.0);
    }

    void portion_zero_takes_nothing()
    {
        Element r = row({ space(Length::FillPortion(0), Length::Fixed(1)), space(Length::Fill(), Length::Fixed(1)) }).width(Length::Fill());
        const Node n = lay(r, 100);
        QCOMPARE(n.children[0].rect.width(), 0.0);
        QCOMPARE(n.children[1].rect, QRectF(0, 0, 100, 1));
    }

    void cross_alignment_and_fill()
    {
        Element r = row({ text("x").size(10), space(Length::Fixed(4), Length::Fixed(40)), space(Length::Fixed(2), Length::Fill()) })
                        .height(Length::Shrink())
                        .with_align_items(Align::Center);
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
};

QTEST_GUILESS_MAIN(TestLayout)
#include "test_layout.moc"
