// Helpers of the real-input tests: the display switch and outside tools run while the event loop spins.
#include "X11Input.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

namespace pendrel::x11test {

bool& DisplayAvailable()
{
    static bool available = false;
    return available;
}

std::string FindTool(const std::string& Name)
{
    return QStandardPaths::findExecutable(QString::fromStdString(Name)).toStdString();
}

void Spin(int Ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < Ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TToolResult RunTool(const std::string& Tool, const std::vector<std::string>& Args, const std::string& Input,
                    int TimeoutMs)
{
    TToolResult r;
    QProcess p;
    QStringList args;
    for (const std::string& a : Args)
        args << QString::fromStdString(a);
    p.start(QString::fromStdString(Tool), args);
    if (!p.waitForStarted(5000))
        return r;
    if (!Input.empty())
        p.write(Input.data(), static_cast<qint64>(Input.size()));
    p.closeWriteChannel();
    QElapsedTimer t;
    t.start();
    // The tool talks to the X server while our window answers it: keep the loop running.
    while (p.state() != QProcess::NotRunning && t.elapsed() < TimeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        p.waitForFinished(10);
    }
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(1000);
        return r;
    }
    const QByteArray out = p.readAllStandardOutput();
    r.Output.assign(out.constData(), static_cast<size_t>(out.size()));
    r.Ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return r;
}

} // namespace pendrel::x11test
