// The cost of one AI check on this side of the network: encoding a large screen to JPEG and
// building the request body around it.

#include "app/verdicts.h"
#include "gui_main.h"
#include "utils/ai.h"
#include "utils/screenshot.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

#include <memory>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// A screen-like picture: a gradient desktop, windows full of text, and a noisy "photo".
QImage screen_like(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(30, 60, 120));
    g.setColorAt(1, QColor(200, 120, 60));
    p.fillRect(img.rect(), g);
    p.fillRect(QRect(100, 80, 1400, 1300), Qt::white);
    p.setPen(Qt::black);
    QFont f;
    f.setPixelSize(16);
    p.setFont(f);
    for (int y = 110; y < 1360; y += 22)
        p.drawText(120, y, QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor %1").arg(y));
    QImage photo(900, 700, QImage::Format_RGB32);
    QRandomGenerator rng(42);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb((x / 3 + int(rng.bounded(40))) % 256, (y / 3 + int(rng.bounded(40))) % 256, int(rng.bounded(60)) + 100));
    p.drawImage(1600, 300, photo);
    return img;
}

const QImage& screen()
{
    static const QImage img = screen_like(2560, 1600);
    return img;
}

} // namespace

static void BM_EncodeJpeg(benchmark::State& state)
{
    for (auto _ : state) {
        auto jpeg = utils::screenshot::encode_jpeg(screen());
        benchmark::DoNotOptimize(jpeg);
    }
    state.counters["jpeg_bytes"] = double(utils::screenshot::encode_jpeg(screen())->size());
}
BENCHMARK(BM_EncodeJpeg)->Unit(benchmark::kMillisecond);

// A 2880 × 1800 screen as it was sent before the size limit, and as it is sent now.
static void BM_EncodeLargeScreen(benchmark::State& state)
{
    static const QImage large = screen_like(2880, 1800);
    const int limit = int(state.range(0));
    for (auto _ : state) {
        auto jpeg = utils::screenshot::encode_jpeg(utils::screenshot::fit_within(large, limit));
        benchmark::DoNotOptimize(jpeg);
    }
    state.counters["jpeg_bytes"] = double(utils::screenshot::encode_jpeg(utils::screenshot::fit_within(large, limit))->size());
}
BENCHMARK(BM_EncodeLargeScreen)->Arg(100000)->Arg(1600)->Unit(benchmark::kMillisecond);

static void BM_BuildRequestBody(benchmark::State& state)
{
    const QByteArray jpeg = *utils::screenshot::encode_jpeg(screen());
    QByteArray body;
    for (auto _ : state) {
        body = utils::ai::build_request_body(jpeg);
        benchmark::DoNotOptimize(body);
    }
    state.counters["body_bytes"] = double(body.size());
}
BENCHMARK(BM_BuildRequestBody)->Unit(benchmark::kMillisecond);

#ifdef __GLIBC__
// What the verdict memory holds when full: 500 pages with addresses, a goal and a service of
// ordinary length, as the heap counts it. Goal: at most 200 KB.
static void BM_VerdictMemoryFull(benchmark::State& state)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        auto memory = std::make_unique<app::verdicts::Memory>();
        for (int i = 0; i < int(app::verdicts::CAPACITY); ++i)
            memory->remember({ QStringLiteral("www.some-course-site.example/lectures/week-%1/notes?page=%2").arg(i % 12).arg(i),
                               QString::fromLatin1("organic chemistry"),
                               QString::fromLatin1("https://api.groq.com meta-llama/llama-4-scout-17b-16e-instruct") },
                             i % 3 != 0);
        bytes = mallinfo2().uordblks - before;
        benchmark::DoNotOptimize(memory);
    }
    state.counters["pages"] = double(app::verdicts::CAPACITY);
    state.counters["heap_bytes"] = double(bytes);
}
BENCHMARK(BM_VerdictMemoryFull)->Unit(benchmark::kMillisecond);
#endif

ATTENTIVORE_BENCHMARK_GUI_MAIN()
