// Rebuilding, laying out and painting a tree the size of the Overview tab (about 120 elements)
// into a 1024 × 768 image, each step timed on its own and all three together.

#include "gui_main.h"
#include "ui/layout.h"
#include "ui/renderer.h"
#include "ui/window.h"

#include <QPainter>

using namespace ui;

namespace {

ContainerAppearance panel_look() { return { Color::white(), Color::rgba(0.1f, 0.14f, 0.22f, 1), 4, 1, Color::transparent() }; }
// The status is ignored, so the button looks the same in each state.
ButtonAppearance button_look(Status) { return ButtonAppearance { {}, Color::rgba(0, 0.8f, 0.95f, 0.2f), 4, 1, Color::rgba(0, 0.8f, 0.95f, 1), Color::white() }; }

// Carried by the buttons as their press message; no benchmark here handles it.
struct Msg { int id; };
} // namespace

// A specialization has to stand outside the unnamed namespace and ahead of the first use that
// needs it, which is why that namespace is closed here and opened again for build_tree().
template<>
struct ui::is_message<Msg> : std::true_type { };

namespace {

// Twelve panels of about ten elements each make up most of the tree. Label, time and bar height
// follow from i, so the panels differ: panel 11 reads "11m 77s" over a bar 44 high, while panel 0
// has a bar of height 0.
Element build_tree()
{
    std::vector<Element> panels;
    for (int i = 0; i < 12; ++i) {
        panels.push_back(container(column(text(QStringLiteral("Label %1:").arg(i)).size(16),
                                          row(text(QStringLiteral("%1m %2s").arg(i).arg(i * 7)).size(20), horizontal_space(),
                                              button(text(QStringLiteral("Go")).size(14)).style(button_look).on_press(Msg { i }))
                                              .spacing(10),
                                          container(space(Length::Fill(), Length::Fixed(float(4 * i)))).style(panel_look))
                                       .spacing(8))
                             .width(Length::Fill())
                             .padding(15)
                             .style(panel_look));
    }
    // The move iterators move the elements out instead of copying their subtrees. Six go to each
    // side, and panels holds just moved-from elements afterwards, so it must not be read again.
    std::vector<Element> left(std::make_move_iterator(panels.begin()), std::make_move_iterator(panels.begin() + 6));
    std::vector<Element> right(std::make_move_iterator(panels.begin() + 6), std::make_move_iterator(panels.end()));
    return container(column(row(container(column(std::move(left)).spacing(10)).width(Length::FillPortion(1)),
                                container(column(std::move(right)).spacing(10)).width(Length::FillPortion(2)))
                                .spacing(10),
                            container(row(text(QStringLiteral("status")).size(14), horizontal_space())).style(panel_look))
                         .spacing(10))
        .width(Length::Fill())
        .height(Length::Fill())
        .padding(15)
        .style(panel_look);
}

// Counts the element itself and then, by recursion, what lies below it; a leaf gives 1.
int count(const Element& e)
{
    int n = 1;
    for (const auto& c : e.children())
        n += count(c);
    return n;
}

} // namespace

static void BM_Build(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(build_tree());
    // Counted on one more tree after the loop, so the walk is not timed.
    state.counters["elements"] = count(build_tree());
}
BENCHMARK(BM_Build)->Unit(benchmark::kMicrosecond);

static void BM_Layout(benchmark::State& state)
{
    const Element tree = build_tree();
    // One measurer serves all iterations, so whatever it keeps from the first layout helps the
    // later ones. BM_BreakLongWord makes a new one inside its loop for the opposite case.
    QtMeasurer measurer;
    for (auto _ : state)
        benchmark::DoNotOptimize(layout(tree, Limits { QSizeF(1024, 768) }, measurer));
}
BENCHMARK(BM_Layout)->Unit(benchmark::kMicrosecond);

static void BM_Paint(benchmark::State& state)
{
    const Element tree = build_tree();
    QtMeasurer measurer;
    // The layout is done once, ahead of the loop; paint() needs the node that belongs to this same
    // tree.
    const Node n = layout(tree, Limits { QSizeF(1024, 768) }, measurer);
    QImage img(1024, 768, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // The painter ends with each iteration, as an image takes one active painter at a time.
        // Its setup is thus part of the measured time.
        QPainter p(&img);
        paint(p, tree, n, {}, measurer);
    }
}
BENCHMARK(BM_Paint)->Unit(benchmark::kMicrosecond);

static void BM_RebuildLayoutPaint(benchmark::State& state)
{
    QtMeasurer measurer;
    QImage img(1024, 768, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const Element tree = build_tree();
        const Node n = layout(tree, Limits { QSizeF(1024, 768) }, measurer);
        QPainter p(&img);
        paint(p, tree, n, {}, measurer);
    }
}
BENCHMARK(BM_RebuildLayoutPaint)->Unit(benchmark::kMicrosecond);

// One word of N characters (an application name with no spaces) broken into the lines of a
// 300-pixel panel with the program's own measurer, measured afresh each time.
static void BM_BreakLongWord(benchmark::State& state)
{
    const QString word(qsizetype(state.range(0)), QLatin1Char('w'));
    // Declared outside the loop so that the last result is still there for the counter.
    size_t lines = 0;
    for (auto _ : state) {
        QtMeasurer measurer;
        lines = measurer.lines(word, Font {}, 14, 300).size();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_BreakLongWord)->Arg(30 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);

ATTENTIVORE_BENCHMARK_GUI_MAIN()
