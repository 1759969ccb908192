// The serial link against pseudo-terminals: the test holds the master side
// (the receiver), the component opens the slave side through a port number.

#include "acquisition/AsyncDm.h"
#include "support/Errors.h"
#include "tools/sim/PseudoTerminal.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <stdlib.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Points link at target in one step, as a receiver simulator re-creating
// its device would.
void PointLink(const std::string& link, const std::string& target)
{
    // The link is built under a temporary name and renamed over the old one, so the name is never
    // absent in between. A leftover temporary is removed first, because create_symlink fails when
    // its target name already exists.
    const std::string temporary = link + ".new";
    fs::remove(temporary);
    fs::create_symlink(target, temporary);
    fs::rename(temporary, link);
}

// Runs action and returns the what() text of any EInOutError it throws, storing its ErrorCode when
// errorCode is given. With no exception it returns "(no error)", so a test that searches the text
// for an expected message fails. Other exception types pass through.
template <class Action>
std::string ErrorOf(Action action, int* errorCode = nullptr)
{
    try {
        action();
    } catch (const EInOutError& error) {
        if (errorCode)
            *errorCode = error.ErrorCode();
        return error.what();
    }
    return "(no error)";
}

// The trace file name is relative, so it resolves inside the per-test folder that init makes
// current. A missing or unreadable file gives an empty array, which fails any contains() check.
QByteArray ReadTrace()
{
    QFile file(QString::fromLatin1(ComPortTraceFileName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// 0..255 repeated: every byte value, so a lost or reordered byte shows.
std::string Pattern(std::size_t length, int offset = 0)
{
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>((i + static_cast<std::size_t>(offset)) & 0xFF);
    return bytes;
}

} // namespace

class SerialPortTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void openPortSetsTheLineUp();
    void pollTickMovesWaitingBytes();
    void getBlockBeyondWaitingRaises();
    void openPortAgainKeepsPortAndDiscards();
    void changedNumberMovesToNewDevice();
    void openFailuresNameDeviceAndCause();
    void hangUpIsReportedOnceAndPortCloses();
    void lostPortReopensAtSamePath();
    void traceWrittenWhenPortCloses();

private:
    // Maps a port number to a device path: numbers the test put in devices go to their
    // pseudo-terminal, and all others go to DefaultComPortDeviceName. The map is read at each
    // call, not copied, so the resolver must not outlive the test object.
    TComPortResolver Resolver()
    {
        return [this](int number) {
            const auto found = devices.find(number);
            return found != devices.end() ? found->second : DefaultComPortDeviceName(number);
        };
    }

    // A fresh temporary folder per test, made the current directory, so trace files from one test
    // never reach another.
    std::unique_ptr<QTemporaryDir> folder;
    QString previousFolder;
    std::map<int, std::string> devices;
};

// Every test starts in an empty current folder with no number-to-device entries.
void SerialPortTest::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    previousFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder->path()));
    devices.clear();
}

void SerialPortTest::cleanup()
{
    // The old current directory is restored before the folder is deleted.
    QDir::setCurrent(previousFolder);
    folder.reset();
}

void SerialPortTest::openPortSetsTheLineUp()
{
    // The test holds the master side. A pty's two sides share one termios, so the master sees what
    // the port sets on the slave.
    TPseudoTerminal receiver;
    // Start from a line set up quite differently.
    termios before {};
    ::tcgetattr(receiver.Master(), &before);
    ::cfsetispeed(&before, B19200);
    ::cfsetospeed(&before, B19200);
    // CSIZE is cleared before CS7 is set, because the size bits are a field rather than single
    // flags.
    before.c_cflag = (before.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB | CRTSCTS;
    before.c_iflag |= IXON | IXOFF;
    ::tcsetattr(receiver.Master(), TCSANOW, &before);

    // Port 3 resolves to this pty; opening at 9600 must then override every setting made above.
    devices[3] = receiver.Path();
    TAsyncSerialPort module(Resolver());
    QVERIFY(module.OpenPort(3, 9600));

    const TComPort& port = module.ApdComPort;
    QVERIFY(port.Open());
    QCOMPARE(port.Baud(), 9600);
    QCOMPARE(port.ComNumber(), 3);
    QCOMPARE(port.DataBits(), 8);
    QCOMPARE(port.StopBits(), 1);
    QVERIFY(port.Parity() == TParity::pNone);
    QVERIFY(port.HWFlowOptions() == THWFlowOptions());
    QCOMPARE(port.InSize(), 10000);
    QCOMPARE(port.OutSize(), 1000);
    QCOMPARE(port.DeviceName(), receiver.Path());

    // What the device itself now uses (a pty shares one termios).
    termios after {};
    QCOMPARE(::tcgetattr(receiver.Master(), &after), 0);
    QCOMPARE(::cfgetispeed(&after), speed_t(B9600));
    QCOMPARE(::cfgetospeed(&after), speed_t(B9600));
    // Opening must give 8 data bits with no parity, one stop bit, and neither hardware nor
    // software flow control, whatever the line had before.
    QCOMPARE(after.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(after.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    QCOMPARE(after.c_iflag & (IXON | IXOFF), tcflag_t(0));

    // A changed value on an open port takes effect at once.
    module.ApdComPort.SetBaud(4800);
    QCOMPARE(::tcgetattr(receiver.Master(), &after), 0);
    QCOMPARE(::cfgetospeed(&after), speed_t(B4800));
}

void SerialPortTest::pollTickMovesWaitingBytes()
{
    TPseudoTerminal receiver;
    devices[2] = receiver.Path();
    TAsyncSerialPort module(Resolver());
    TComPort& port = module.ApdComPort;

    // Before any open the tick finds nothing.
    std::string buffer = "52:5";
    int decoded = 0;
    const auto decoder = [&decoded] { ++decoded; };
    QCOMPARE(port.InBuffUsed(), std::uint16_t(0));
    // Before any open there is nothing to read: ReadWaitingBytes returns false, leaves the buffer
    // alone, and a poll does not run the decoder.
    QVERIFY(!ReadWaitingBytes(port, buffer));
    PollSerialPort(port, buffer, decoder);
    QCOMPARE(buffer, std::string("52:5"));
    QCOMPARE(decoded, 0);

    QVERIFY(module.OpenPort(2, 9600));
    // The wait gives any stray bytes time to arrive; none must show up after opening.
    QTest::qWait(50);
    QVERIFY(!ReadWaitingBytes(port, buffer));
    PollSerialPort(port, buffer, decoder);
    QCOMPARE(buffer, std::string("52:5"));
    QCOMPARE(decoded, 0);

    const std::string sent = Pattern(25, 40);
    QVERIFY(receiver.Send(sent));
    // Bytes arrive asynchronously, so QTRY_COMPARE keeps the event loop running until all 25 have
    // reached the port's input buffer.
    QTRY_COMPARE(port.InBuffUsed(), std::uint16_t(25));
    QVERIFY(ReadWaitingBytes(port, buffer));
    QCOMPARE(buffer, "52:5" + sent);
    // Reading moves every waiting byte into the buffer and leaves the port's input buffer empty.
    QCOMPARE(port.InBuffUsed(), std::uint16_t(0));

    // The whole tick: one decoder run for what arrived.
    const std::string more = "0000214365\n";
    QVERIFY(receiver.Send(more));
    QTRY_COMPARE(port.InBuffUsed(), std::uint16_t(more.size()));
    // One poll reads what is waiting and then runs the decoder exactly once.
    PollSerialPort(port, buffer, decoder);
    QCOMPARE(decoded, 1);
    QCOMPARE(buffer, "52:5" + sent + more);
}

void SerialPortTest::getBlockBeyondWaitingRaises()
{
    TPseudoTerminal receiver;
    devices[1] = receiver.Path();
    TAsyncSerialPort module(Resolver());
    TComPort& port = module.ApdComPort;

    char block[16] = {};
    int code = 0;
    // Before any open, GetBlock throws an error whose text mentions that the port is not open.
    QVERIFY(ErrorOf([&] { port.GetBlock(block, 1); }, &code).find("not open")
            != std::string::npos);

    QVERIFY(module.OpenPort(1, 9600));
    QVERIFY(receiver.Send("ABCDE"));
    QTRY_COMPARE(port.InBuffUsed(), std::uint16_t(5));
    // Asking for more bytes than are waiting throws EIO with the count that is waiting, and takes
    // nothing. Two reads of 2 and 3 bytes then return the five bytes in order.
    const std::string error = ErrorOf([&] { port.GetBlock(block, 6); }, &code);
    QVERIFY2(error.find("only 5 waiting") != std::string::npos, error.c_str());
    QCOMPARE(code, EIO);
    // Nothing was taken by the failed read.
    QCOMPARE(port.InBuffUsed(), std::uint16_t(5));
    port.GetBlock(block, 2);
    QCOMPARE(std::string(block, 2), std::string("AB"));
    port.GetBlock(block, 3);
    QCOMPARE(std::string(block, 3), std::string("CDE"));
    QCOMPARE(port.InBuffUsed(), std::uint16_t(0));
}

void SerialPortTest::openPortAgainKeepsPortAndDiscards()
{
    TPseudoTerminal receiver;
    devices[6] = receiver.Path();
    TAsyncSerialPort module(Resolver());
    TComPort& port = module.ApdComPort;
    QVERIFY(module.OpenPort(6, 9600));

    QVERIFY(receiver.Send("arrived while stopped\n"));
    QTRY_VERIFY(port.InBuffUsed() > 0);
    // Opening the same number again on an open port keeps it open and throws away the input that
    // was waiting.
    QVERIFY(module.OpenPort(6, 9600));
    QVERIFY(port.Open());
    QCOMPARE(port.InBuffUsed(), std::uint16_t(0));
    // Never closed in between: closing writes the trace.
    QVERIFY(!QFile::exists(QString::fromLatin1(ComPortTraceFileName)));

    QVERIFY(receiver.Send("new\n"));
    QTRY_COMPARE(port.InBuffUsed(), std::uint16_t(4));
    std::string buffer;
    QVERIFY(ReadWaitingBytes(port, buffer));
    QCOMPARE(buffer, std::string("new\n"));
}

void SerialPortTest::changedNumberMovesToNewDevice()
{
    TPseudoTerminal first;
    TPseudoTerminal second;
    devices[3] = first.Path();
    devices[4] = second.Path();
    TAsyncSerialPort module(Resolver());
    TComPort& port = module.ApdComPort;
    QVERIFY(module.OpenPort(3, 9600));

    // The number alone moves an open port.
    port.SetComNumber(4);
    QVERIFY(port.Open());
    QCOMPARE(port.DeviceName(), second.Path());
    QVERIFY(ReadTrace().contains("Closed to change to COM4"));
    QVERIFY(module.OpenPort(3, 9600));
    QCOMPARE(port.DeviceName(), first.Path());
    QVERIFY(module.OpenPort(4, 9600));
    QCOMPARE(port.DeviceName(), second.Path());

    QVERIFY(first.Send("old"));
    QVERIFY(second.Send("new"));
    QTRY_COMPARE(port.InBuffUsed(), std::uint16_t(3));
    // After the three new bytes arrive, the wait gives any bytes from the old device time to show
    // up; the buffer must still hold only the new ones.
    QTest::qWait(100);
    std::string buffer;
    QVERIFY(ReadWaitingBytes(port, buffer));
    QCOMPARE(buffer, std::string("new"));

    // The old device is free again for anyone.
    TComPort other(Resolver());
    // A second port can take number 3, so moving away released the first device. Another open of a
    // device that is in use fails with EBUSY, as the next test shows.
    other.SetComNumber(3);
    other.SetOpen(true);
    QVERIFY(other.Open());
}

void SerialPortTest::openFailuresNameDeviceAndCause()
{
    const std::string missing = folder->filePath("no-such-folder/ttyUSB9").toStdString();
    devices[5] = missing;
    TPseudoTerminal receiver;
    devices[2] = receiver.Path();

    TAsyncSerialPort module(Resolver());
    TComPort& port = module.ApdComPort;
    int code = 0;
    // The error text must name the number with its resolved path, the system's reason and the text
    // "COM5=". The code is the errno from the failed open, here ENOENT.
    std::string error = ErrorOf([&] { module.OpenPort(5, 9600); }, &code);
    QVERIFY2(error.find("COM5 (" + missing + ")") != std::string::npos, error.c_str());
    QVERIFY2(error.find("No such file or directory") != std::string::npos, error.c_str());
    QVERIFY2(error.find("COM5=") != std::string::npos, error.c_str());
    QCOMPARE(code, ENOENT);
    QVERIFY(!port.Open());
    QCOMPARE(port.InBuffUsed(), std::uint16_t(0));

    // An open port moved to the missing number ends up closed.
    QVERIFY(module.OpenPort(2, 9600));
    // Moving an open port to a number whose device fails leaves it closed. A failed open is not a
    // loss, so Lost stays false.
    error = ErrorOf([&] { module.OpenPort(5, 9600); });
    QVERIFY2(error.find(missing) != std::string::npos, error.c_str());
    QVERIFY(!port.Open());
    QVERIFY(!port.Lost());

    // A device held by another program.
    QVERIFY(module.OpenPort(2, 9600));
    TComPort other(Resolver());
    other.SetComNumber(2);
    // The module already holds this pty, so a second port on the same number is refused with EBUSY
    // and a message that names the device.
    error = ErrorOf([&] { other.SetOpen(true); }, &code);
    QVERIFY2(error.find(receiver.Path()) != std::string::npos, error.c_str());
    QVERIFY2(error.find("Another program") != std::string::npos, error.c_str());
    QCOMPARE(code, EBUSY);
    QVERIFY(!other.Open());

    // A number that names no device at all.
    error = ErrorOf([&] { module.OpenPort(0, 9600); });
    QVERIFY2(error.find("COM0") != std::string::npos, error.c_str());
    QVERIFY(!port.Open());
}

void SerialPortTest::hangUpIsReportedOnceAndPortCloses()
{
    auto receiver = std::make_unique<TPseudoTerminal>();
    devices[7] = receiver->Path();
    TAsyncSerialPort module(Resolver());
    TComPort& port = module.ApdComPort;
    // The spy records every Disconnected signal; the test expects exactly one per loss, carrying
    // the device path and a reason.
    QSignalSpy lost(&port, &TComPort::Disconnected);
    QVERIFY(module.OpenPort(7, 9600));

    // Received but not yet read when the receiver goes away.
    QVERIFY(receiver->Send("before\n"));
    QTRY_COMPARE(port.InBuffUsed(), std::uint16_t(7));
    // Hanging up the master while seven bytes wait unread.
    receiver->HangUp();

    QTRY_COMPARE(lost.count(), 1);
    QVERIFY(!port.Open());
    QVERIFY(port.Lost());
    QCOMPARE(lost.at(0).at(0).toString().toStdString(), devices[7]);
    QVERIFY(!lost.at(0).at(1).toString().isEmpty());
    // The wait shows that the loss is not reported again while the port stays lost.
    QTest::qWait(300);
    QCOMPARE(lost.count(), 1);
    QVERIFY(ReadTrace().contains("Lost"));

    // What arrived before the loss still reaches the decoder.
    std::string buffer;
    // Bytes received before the loss stay readable after the port has closed.
    QVERIFY(ReadWaitingBytes(port, buffer));
    QCOMPARE(buffer, std::string("before\n"));

    // A deliberate close is no loss, and ends the lost state.
    port.SetOpen(false);
    QVERIFY(!port.Lost());
    QCOMPARE(lost.count(), 1);
}

void SerialPortTest::lostPortReopensAtSamePath()
{
    // The port reaches the pty through a symlink, so a replacement pty can appear under the same
    // path.
    const std::string link = folder->filePath("ttyRECEIVER").toStdString();
    auto receiver = std::make_unique<TPseudoTerminal>();
    PointLink(link, receiver->Path());
    devices[8] = link;

    TAsyncSerialPort module(Resolver());
    TComPort& port = module.ApdComPort;
    QSignalSpy lost(&port, &TComPort::Disconnected);
    QSignalSpy back(&port, &TComPort::Reconnected);
    QVERIFY(module.OpenPort(8, 9600));
    receiver->HangUp();
    QTRY_COMPARE(lost.count(), 1);

    // Not back yet: quiet failure.
    std::string buffer;
    int decoded = 0;
    // On a lost port, a poll tries to reopen it. While the link still points at the hung-up pty,
    // the attempt fails quietly, with no exception, no Reconnected and no decoder run.
    PollSerialPort(port, buffer, [&decoded] { ++decoded; });
    QVERIFY(!port.TryReopen());
    QVERIFY(port.Lost());
    QCOMPARE(back.count(), 0);
    QCOMPARE(decoded, 0);

    // The receiver returns under the same name and starts talking at once.
    receiver = std::make_unique<TPseudoTerminal>();
    PointLink(link, receiver->Path());
    // These 300 bytes are sent before the port reopens. The later comparison expects them in the
    // buffer, so reopening after a loss must not discard them.
    const std::string early = Pattern(300, 7);
    QVERIFY(receiver->Send(early));

    // A single poll reopens the port, and Reconnected carries the link path, not the pty it points
    // to.
    PollSerialPort(port, buffer, [&decoded] { ++decoded; });
    QVERIFY(port.Open());
    QVERIFY(!port.Lost());
    QCOMPARE(back.count(), 1);
    QCOMPARE(back.at(0).at(0).toString().toStdString(), link);

    const std::string later = Pattern(2000, 3);
    QVERIFY(receiver->Send(later));
    const std::string expected = early + later;
    // Polls up to 100 times, 20 ms apart, until all 2300 bytes are in the buffer. The repeating
    // pattern makes a lost, doubled or reordered byte break the equality check.
    for (int tick = 0; tick < 100 && buffer.size() < expected.size(); ++tick) {
        QTest::qWait(20);
        PollSerialPort(port, buffer, [&decoded] { ++decoded; });
    }
    QCOMPARE(buffer.size(), expected.size());
    QVERIFY(buffer == expected);
    QCOMPARE(lost.count(), 1);
}

void SerialPortTest::traceWrittenWhenPortCloses()
{
    const QString traceName = QString::fromLatin1(ComPortTraceFileName);
    TPseudoTerminal receiver;
    devices[9] = receiver.Path();
    {
        TAsyncSerialPort module(Resolver());
        QVERIFY(module.OpenPort(9, 9600));
        QVERIFY(receiver.Send("52:50000214365\r\n"));
        // The line sent is 14 characters plus CR LF, which is 16 bytes.
        QTRY_COMPARE(module.ApdComPort.InBuffUsed(), std::uint16_t(16));
        QVERIFY(!QFile::exists(traceName));
        module.ApdComPort.SetOpen(false);
        const QByteArray trace = ReadTrace();
        QVERIFY(trace.contains("Opened COM9 (" + QByteArray::fromStdString(receiver.Path())));
        // The trace shows the received bytes in hex beside a text column in which CR and LF appear
        // as dots.
        QVERIFY(trace.contains("35 32 3A 35 30 30 30 30 32 31 34 33 36 35 0D 0A |52:50000214365..|"));
        QVERIFY(trace.contains("Closed"));

        // The end of the program closes the port too.
        QVERIFY(QFile::remove(traceName));
        QVERIFY(module.OpenPort(9, 9600));
    }
    QVERIFY(ReadTrace().contains("Closed"));

    // A folder that cannot take the trace does not stop the close.
    QVERIFY(QFile::remove(traceName));
    // A folder with the trace file's name makes the trace impossible to write; the close must
    // still leave the port closed.
    QVERIFY(QDir().mkdir(traceName));
    TAsyncSerialPort module(Resolver());
    QVERIFY(module.OpenPort(9, 9600));
    module.ApdComPort.SetOpen(false);
    QVERIFY(!module.ApdComPort.Open());
}

QTEST_GUILESS_MAIN(SerialPortTest)
#include "serial_port_test.moc"
