// The Qt side of the process runner: QProcess with an argument list, detached or waited for.
#include "platform/qt/QtProcessRunner.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <algorithm>

#include "platform/qt/QtText.h"

namespace pendrel {

namespace {

// A start the system refused after our checks passed: a file without a known executable
// format cannot be run; otherwise the system lacked the resources.
TProcessError StartFailure(const std::string& Resolved)
{
    // Reports a failed start after CheckProcessCommand passed. If the resolved file can be opened
    // and its first four bytes match neither of the two headers tested here, the answer is
    // peNotExecutable. An unreadable file or a matching header gives peOutOfResources.
    QFile f(FileNameToQString(Resolved));
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray head = f.read(4);
        if (!head.startsWith("\x7f" "ELF") && !head.startsWith("#!"))
            return TProcessError::peNotExecutable;
    }
    return TProcessError::peOutOfResources;
}

// The program is the resolved path. The arguments go over as a list, one QProcess argument each,
// so no shell splits or quotes them. With an empty Folder the child keeps the working directory
// QProcess gives it by default.
void Prepare(QProcess& Process, const TProcessCommand& Command, const std::string& Resolved)
{
    Process.setProgram(FileNameToQString(Resolved));
    QStringList args;
    for (const std::string& a : Command.Arguments)
        args << FileNameToQString(a);
    Process.setArguments(args);
    if (!Command.Folder.empty())
        Process.setWorkingDirectory(FileNameToQString(Command.Folder));
}

// Caps To at Max bytes in total and drops the rest. For example, with To at 90 bytes, Max 100 and
// 30 new bytes, only the first 10 are appended. With Max 0 nothing is ever appended.
void Append(std::string& To, const QByteArray& Bytes, std::size_t Max)
{
    if (To.size() >= Max)
        return;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(Bytes.size()), Max - To.size());
    To.append(Bytes.constData(), n);
}

class TQtProcessRunner : public IProcessRunner {
public:
    TProcessStartResult StartDetached(const TProcessCommand& Command) override
    {
        TProcessStartResult result;
        std::string resolved;
        result.Error = CheckProcessCommand(Command, resolved);
        if (result.Error != TProcessError::peNone)
            return result;
        QProcess process;
        Prepare(process, Command, resolved);
        // Standard input comes from the null device, so the detached child never reads from this
        // program's input.
        process.setStandardInputFile(QProcess::nullDevice());
        qint64 pid = 0;
        if (!process.startDetached(&pid))
            result.Error = StartFailure(resolved);
        else
            result.Pid = pid;
        return result;
    }

    TProcessRunResult Run(const TProcessCommand& Command, const TProcessRunOptions& Options) override
    {
        TProcessRunResult result;
        std::string resolved;
        result.Error = CheckProcessCommand(Command, resolved);
        if (result.Error != TProcessError::peNone)
            return result;
        QProcess process;
        Prepare(process, Command, resolved);
        // Without capture, both output streams go to the null device, so no pipe fills up while
        // nobody reads it.
        if (!Options.CaptureOutput) {
            process.setStandardOutputFile(QProcess::nullDevice());
            process.setStandardErrorFile(QProcess::nullDevice());
        }
        process.start(QIODevice::ReadWrite);
        // The start wait is at least one second, even for shorter timeouts. The run clock starts
        // only after the start, so start-up time is not charged to TimeoutMs.
        if (!process.waitForStarted(std::max(Options.TimeoutMs, 1000))) {
            result.Error = StartFailure(resolved);
            return result;
        }
        // Closing the write channel gives the child end of input at once.
        process.closeWriteChannel();
        QElapsedTimer clock;
        clock.start();
        const auto drain = [&] {
            if (!Options.CaptureOutput)
                return;
            Append(result.Output, process.readAllStandardOutput(), Options.MaxOutput);
            Append(result.ErrorOutput, process.readAllStandardError(), Options.MaxOutput);
        };
        while (process.state() != QProcess::NotRunning) {
            // For example, with TimeoutMs 3000: at 2980 ms elapsed, left is 20 and the next slice
            // waits 20 ms. At 3010 ms, left is -10 and the child is killed.
            const qint64 left = Options.TimeoutMs - clock.elapsed();
            if (left <= 0) {
                // The killed child gets up to 5 s to finish. Its remaining output is still
                // collected, and ExitCode stays at its default.
                process.kill();
                process.waitForFinished(5000);
                drain();
                result.Error = TProcessError::peTimedOut;
                return result;
            }
            // Short slices so captured output is taken in as it comes, keeping the buffers small.
            process.waitForFinished(static_cast<int>(std::min<qint64>(left, 50)));
            drain();
        }
        // Catches output that arrived between the last slice and the end of the process.
        drain();
        // A crash is reported as peCrashed; ExitCode is then left unset.
        if (process.exitStatus() == QProcess::CrashExit) {
            result.Error = TProcessError::peCrashed;
            return result;
        }
        result.ExitCode = process.exitCode();
        return result;
    }
};

} // namespace

std::unique_ptr<IProcessRunner> CreateQtProcessRunner() { return std::make_unique<TQtProcessRunner>(); }

} // namespace pendrel
