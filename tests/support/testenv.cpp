/*
 * Qt counterpart of the core environment, for tests that use windows. It provides a
 * never-destroyed QtExecutor, a temporary root that lasts for the run, and folders under it named
 * by hint plus a random suffix. Whole files are read and written through QFile, and WaitUntil runs
 * a local event loop until a condition holds or the time runs out.
 */
#include "support/testenv.h"

#include "ui/common/qtexecutor.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

namespace clipvane::test {

Executor& MainExecutor()
{
    // Never destroyed: calls may still be queued when the tests end.
    static auto* executor = new QtExecutor;
    return *executor;
}

QString TestRoot()
{
    // QTemporaryDir replaces XXXXXX with a unique suffix; as a static, it removes the folder and
    // its contents at exit.
    static QTemporaryDir root(QDir::tempPath() + QStringLiteral("/clipvane-tests-XXXXXX"));
    return root.path();
}

QString NewFolder(const QString& hint)
{
    const QString path = TestRoot() + QStringLiteral("/") + hint + QStringLiteral("-") +
                         QUuid::createUuid().toString(QUuid::Id128).left(8);
    QDir().mkpath(path);
    return path;
}

void WriteFile(const QString& path, const std::string& bytes)
{
    QFile file(path);
    // A file that cannot be opened is left as is, without any report.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

std::string ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

bool WaitUntil(const std::function<bool()>& condition, int milliseconds)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer poll;
    QTimer limit;
    poll.setInterval(5);
    limit.setSingleShot(true);
    // The nested loop also delivers other objects' events, so windows and jobs progress while the
    // test waits; the condition is polled every 5 ms.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start();
    limit.start(milliseconds);
    loop.exec();
    // The condition is checked once more after the loop, so it still counts if it came true just
    // as the limit fired.
    return condition();
}

} // namespace clipvane::test
