#include "utils/screenshot.h"

#include "platform/front_app.h"

#include <QCursor>

#include "config/settings.h"

#include "utils/notices.h"
#include "platform/permissions.h"
#include "utils/output.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace utils::screenshot {

qsizetype screen_for(const QList<QRect>& screens, const std::optional<QRect>& window, QPoint pointer)
{
    if (window) {
        const QPoint middle = window->center();
        for (qsizetype i = 0; i < screens.size(); ++i)
            if (screens[i].contains(middle))
                return i;
        qsizetype best = -1;
        qint64 most = 0;
        for (qsizetype i = 0; i < screens.size(); ++i) {
            const QRect shared = screens[i] & *window;
            const qint64 area = qint64(shared.width()) * shared.height();
            if (!shared.isEmpty() && area > most) {
                most = area;
                best = i;
            }
        }
        if (best >= 0)
            return best;
    }
    for (qsizetype i = 0; i < screens.size(); ++i)
        if (screens[i].contains(pointer))
            return i;
    return 0;
}

namespace {

// Requests from other threads that wait for the GUI thread. When the GUI loop stops serving,
// every pending request fails at once, so no caller can wait forever.
struct Request {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    std::expected<QImage, Error> result = std::unexpected(Error());
};

struct Bridge {
    std::mutex mutex;
    bool serving = false;
    std::list<std::shared_ptr<Request>> pending;
};

Bridge& bridge()
{
    static Bridge b;
    return b;
}

void finish(const std::shared_ptr<Request>& request, std::expected<QImage, Error> result)
{
    {
        std::lock_guard guard(request->mutex);
        if (request->done)
            return;
        request->result = std::move(result);
        request->done = true;
    }
    request->cv.notify_all();
}

// On the GUI thread: the display the front window is on, as an image at native pixel size.
std::expected<QImage, Error> grab_front_screen()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return std::unexpected(Error(QStringLiteral("Error getting screens: no GUI application is running")));
    // Without the permission macOS hands back the wallpaper, not an error.
    switch (platform::screen_capture_access()) {
    case platform::Access::Granted: break;
    case platform::Access::Asked:
        // The system's own prompt is up: no refusal of ours over it.
        platform::record(platform::Permission::ScreenRecording, platform::State::AskedRestart);
        ::utils::notices::raise(::utils::notices::Notice::ScreenRecordingAsked);
        return std::unexpected(Error(QStringLiteral("Error capturing screenshot: Screen Recording was just asked for; the answer "
                                                    "takes effect when Attentivore starts again")));
    case platform::Access::Denied:
        platform::record(platform::Permission::ScreenRecording, platform::State::Refused);
        ::utils::notices::raise(::utils::notices::Notice::ScreenRecordingRefused);
        return std::unexpected(Error(QStringLiteral("Error capturing screenshot: screen recording is not allowed; allow "
                                                    "Attentivore in System Settings → Privacy & Security → Screen Recording")));
    }
    platform::record(platform::Permission::ScreenRecording, platform::State::Allowed);
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return std::unexpected(Error(QStringLiteral("No screens found")));
    // The screen the front window is on (with two displays the menu bar's need not be it).
    QList<QRect> geometries;
    for (const QScreen* s : screens)
        geometries << s->geometry();
    QScreen* shown_on = screens.at(screen_for(geometries, platform::front_window_bounds(), QCursor::pos()));
    const QPixmap pixmap = shown_on->grabWindow(0);
    if (pixmap.isNull())
        return std::unexpected(Error(QStringLiteral("Error capturing screenshot: the display could not be captured")));
    return pixmap.toImage();
}

std::expected<QImage, Error> grab_on_gui_thread()
{
    auto request = std::make_shared<Request>();
    {
        // The application object is looked at only under the lock, and only while the GUI thread
        // serves: it is told to stop serving, under the same lock, before the object goes.
        std::lock_guard guard(bridge().mutex);
        QCoreApplication* app = bridge().serving ? QCoreApplication::instance() : nullptr;
        if (!app) {
            app = QCoreApplication::instance();
            // Without the bridge only the GUI thread itself may grab (tests, start-up).
            if (!app || QThread::currentThread() != app->thread())
                return std::unexpected(Error(QStringLiteral("Error getting screens: the GUI is not running")));
        }
        if (QThread::currentThread() == app->thread())
            return grab_front_screen();
        bridge().pending.push_back(request);
        QMetaObject::invokeMethod(app, [request] { finish(request, grab_front_screen()); }, Qt::QueuedConnection);
    }
    std::unique_lock lock(request->mutex);
    request->cv.wait(lock, [&] { return request->done; });
    lock.unlock();
    std::lock_guard guard(bridge().mutex);
    bridge().pending.remove(request);
    return std::move(request->result);
}

QString errno_text(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

} // namespace

void set_gui_thread_serving(bool serving)
{
    std::list<std::shared_ptr<Request>> failed;
    {
        std::lock_guard guard(bridge().mutex);
        bridge().serving = serving;
        if (!serving)
            failed.swap(bridge().pending);
    }
    for (auto& r : failed)
        finish(r, std::unexpected(Error(QStringLiteral("Error getting screens: the GUI has stopped"))));
}

std::size_t pending_requests()
{
    std::lock_guard guard(bridge().mutex);
    return bridge().pending.size();
}

QImage fit_within(const QImage& image, int max_side)
{
    if (max_side <= 0 || std::max(image.width(), image.height()) <= max_side)
        return image;
    return image.scaled(QSize(max_side, max_side), Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

std::expected<QByteArray, Error> encode_jpeg(const QImage& image)
{
    // Grey and mono images would be written with one component; RGB gives three.
    const QImage rgb = image.format() == QImage::Format_RGB888 ? image : image.convertToFormat(QImage::Format_RGB888);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    if (!writer.write(rgb))
        return std::unexpected(Error(QStringLiteral("Error saving screenshot: ") + writer.errorString()));
    return bytes;
}

std::expected<void, Error> write_private_file(const QString& path, const QByteArray& bytes)
{
    const QByteArray target = QFile::encodeName(path);
    QByteArray temp = target + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return std::unexpected(Error(QStringLiteral("Error saving screenshot: ") + errno_text(errno)));
    // On any failure the temporary file goes, and the file at `path` stays as it was.
    auto fail = [&](int err) -> std::expected<void, Error> {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temp.constData());
        return std::unexpected(Error(QStringLiteral("Error saving screenshot: ") + errno_text(err)));
    };
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
        return fail(errno);
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        data += n;
        left -= n;
    }
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0 || ::rename(temp.constData(), target.constData()) != 0)
        return fail(errno);
    return {};
}

std::expected<void, Error> capture_screenshot(const QString& path)
{
    auto image = grab_on_gui_thread();
    if (!image)
        return std::unexpected(image.error());
    auto jpeg = encode_jpeg(fit_within(*image, config::settings::screenshot_max_side()));
    if (!jpeg)
        return std::unexpected(jpeg.error());
    if (auto written = write_private_file(path, *jpeg); !written)
        return written;
    utils::output::print_line(QStringLiteral("Screenshot saved to ") + path);
    return {};
}

} // namespace utils::screenshot
