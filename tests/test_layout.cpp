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
