/*
 * Implements the serial port component over QSerialPort. Setters keep line settings in fields and
 * push them to an open port, and SetOpen resolves the port number to a device that OpenDevice
 * opens. Arriving bytes move into FInput through TakeArrivedBytes, both on readyRead and before
 * every count, read, flush or close, so InBuffUsed and GetBlock see everything received so far.
 * Read and resource errors mark the port as losing and queue HandleLoss, which closes it, sets
 * FLost and emits Disconnected; TryReopen later opens the same device quietly. Every event,
 * including a hex dump of received bytes, goes into a bounded trace that is written to a file on
 * each close.
 */
#include "acquisition/ComPort.h"

#include "support/Errors.h"
#include "support/ui/LocalText.h"

#include <QDateTime>
#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <utility>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// pNone, and any value outside the enum, falls through to NoParity.
QSerialPort::Parity ToQtParity(TParity parity)
{
    switch (parity) {
    case TParity::pOdd: return QSerialPort::OddParity;
    case TParity::pEven: return QSerialPort::EvenParity;
    case TParity::pMark: return QSerialPort::MarkParity;
    case TParity::pSpace: return QSerialPort::SpaceParity;
    case TParity::pNone: break;
    }
    return QSerialPort::NoParity;
}

// The letter goes into the traced line description; e.g. 8 data bits, pEven and 1 stop bit read as
// "8E1".
char ParityLetter(TParity parity)
{
    switch (parity) {
    case TParity::pOdd: return 'O';
    case TParity::pEven: return 'E';
    case TParity::pMark: return 'M';
    case TParity::pSpace: return 'S';
    case TParity::pNone: break;
    }
    return 'N';
}

// On Windows this always reports true, so a loss there is always described as a hang-up.
bool DeviceExists(const std::string& device)
{
#ifdef _WIN32
    (void)device;
    return true;
#else
    struct stat info {};
    return ::stat(device.c_str(), &info) == 0;
#endif
}

// QSerialPort reports a refused device and a device locked by another
// program alike; only the first is cured by joining the owning group.
TPortOpenFailure ClassifyOpenFailure(QSerialPort::SerialPortError error, const std::string& device)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return TPortOpenFailure::DeviceMissing;
    case QSerialPort::PermissionError:
#ifndef _WIN32
        // access() separates a device this process may not read and write (EACCES) from one held
        // by another program, which falls to DeviceBusy.
        if (::access(device.c_str(), R_OK | W_OK) != 0 && errno == EACCES)
            return TPortOpenFailure::PermissionDenied;
#endif
        return TPortOpenFailure::DeviceBusy;
    default:
        return TPortOpenFailure::Other;
    }
}

// Gives the errno code carried by EInOutError for each failure kind; Other becomes EIO.
int ErrorCodeOf(TPortOpenFailure failure)
{
    switch (failure) {
    case TPortOpenFailure::DeviceMissing: return ENOENT;
    case TPortOpenFailure::PermissionDenied: return EACCES;
    case TPortOpenFailure::DeviceBusy: return EBUSY;
    case TPortOpenFailure::Other: break;
    }
    return EIO;
}

} // namespace

TComPort::TComPort(TComPortResolver resolver, QObject* parent)
    : QObject(parent), FResolver(std::move(resolver))
{
    // Never let the port layer drop bytes: everything received waits until
    // the poll tick takes it.
    FPort.setReadBufferSize(0);
    // readyRead drains bytes into FInput as the event loop delivers them; errorOccurred feeds the
    // loss detection.
    connect(&FPort, &QSerialPort::readyRead, this, &TComPort::TakeArrivedBytes);
    connect(&FPort, &QSerialPort::errorOccurred, this, &TComPort::PortError);
}

TComPort::~TComPort()
{
    // Disconnected first so that no signal of FPort reaches this object's slots during
    // destruction.
    FPort.disconnect(this);
    if (FPort.isOpen())
        CloseDevice("Closed");
}

void TComPort::SetBaud(int baud)
{
    if (baud == FBaud)
        return;
    if (baud <= 0)
        throw std::invalid_argument("Invalid baud rate " + std::to_string(baud));
    FBaud = baud;
    // On a closed port only the field changes; ApplyLineSettings uses it at the next open.
    if (FPort.isOpen() && !FPort.setBaudRate(baud))
        RaiseSettingError("the speed to " + std::to_string(baud) + " baud");
}

void TComPort::SetComNumber(int comNumber)
{
    if (comNumber == FComNumber)
        return;
    FComNumber = comNumber;
    // The old device is no longer wanted, whether it is open or lost.
    FLost = false;
    if (!FPort.isOpen())
        return;
    // The trace names the new port. FInput and FDevice are cleared so bytes of the old device are
    // not read as coming from the new one, then SetOpen(true) resolves and opens the new number.
    // On a closed port the number is only stored.
    CloseDevice("Closed to change to " + ComPortName(comNumber));
    FInput.clear();
    FDevice.clear();
    SetOpen(true);
}

void TComPort::SetHWFlowOptions(THWFlowOptions options)
{
    // Only the current value, empty by default, is accepted; OpenPort's {} therefore returns here.
    if (options == FHWFlowOptions)
        return;
    throw std::invalid_argument("Hardware flow control is not supported");
}

void TComPort::SetInSize(int size)
{
    // Only stored; zero is accepted.
    if (size < 0)
        throw std::invalid_argument("Invalid input buffer size " + std::to_string(size));
    FInSize = size;
}

void TComPort::SetOutSize(int size)
{
    if (size < 0)
        throw std::invalid_argument("Invalid output buffer size " + std::to_string(size));
    FOutSize = size;
}

void TComPort::SetParity(TParity parity)
{
    if (parity == FParity)
        return;
    FParity = parity;
    if (FPort.isOpen() && !FPort.setParity(ToQtParity(parity)))
        RaiseSettingError("the parity");
}

void TComPort::SetStopBits(int stopBits)
{
    if (stopBits == FStopBits)
        return;
    // ApplyLineSettings maps 2 to TwoStop and anything else to OneStop.
    if (stopBits != 1 && stopBits != 2)
        throw std::invalid_argument("Invalid number of stop bits " + std::to_string(stopBits));
    FStopBits = stopBits;
    if (FPort.isOpen()
        && !FPort.setStopBits(stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop))
        RaiseSettingError("the stop bits");
}

void TComPort::SetDataBits(int dataBits)
{
    if (dataBits == FDataBits)
        return;
    if (dataBits < 5 || dataBits > 8)
        throw std::invalid_argument("Invalid number of data bits " + std::to_string(dataBits));
    FDataBits = dataBits;
    // The range 5 to 8 matches the values of QSerialPort::DataBits, so the cast maps directly.
    if (FPort.isOpen() && !FPort.setDataBits(static_cast<QSerialPort::DataBits>(dataBits)))
        RaiseSettingError("the data bits");
}

void TComPort::SetTapiMode(TTapiMode)
{
    // Only direct access exists.
}

bool TComPort::Open() const
{
    return FPort.isOpen();
}

void TComPort::SetOpen(bool open)
{
    // Closing also forgets the lost state, the unread input and the device, so afterwards
    // InBuffUsed gives 0 and DeviceName gives "".
    if (!open) {
        if (FPort.isOpen())
            CloseDevice("Closed");
        FLost = false;
        FInput.clear();
        FDevice.clear();
        return;
    }
    if (FPort.isOpen())
        return;
    // A deliberate open replaces any lost state, whether it succeeds or not.
    FLost = false;
    FDevice.clear();
    // Resolved at each open, so a changed mapping takes effect at the next open; an empty result
    // makes OpenDevice raise with ENODEV.
    const std::string device =
        FResolver ? FResolver(FComNumber) : DefaultComPortDeviceName(FComNumber);
    OpenDevice(device, true);
}

// With raise false, as from TryReopen, each failure only returns false and traces nothing. With
// raise true it traces the message and throws EInOutError with the classified errno.
bool TComPort::OpenDevice(const std::string& device, bool raise)
{
    if (device.empty()) {
        if (!raise)
            return false;
        const std::string message = PortOpenErrorMessage(
            FComNumber, device, TPortOpenFailure::Other,
            "no device has this number (port numbers start at 1)", "");
        Trace("Open failed: " + message);
        throw EInOutError(message, ENODEV);
    }
    FPort.setPortName(FromLocal(device));
    ApplyLineSettings();
    if (!FPort.open(QIODevice::ReadWrite)) {
        if (!raise)
            return false;
        const TPortOpenFailure failure = ClassifyOpenFailure(FPort.error(), device);
        const std::string message =
            PortOpenErrorMessage(FComNumber, device, failure, ToLocal(FPort.errorString()),
                                 failure == TPortOpenFailure::PermissionDenied
                                     ? DeviceAccessGroup(device)
                                     : std::string());
        Trace("Open failed: " + message);
        throw EInOutError(message, ErrorCodeOf(failure));
    }
    // Recorded only after success, so a failed first open leaves DeviceName empty while a failed
    // reopen keeps the lost device.
    FDevice = device;
    // Cleared so that a loss in this new session is reported again.
    FLosing = false;
    // Pseudo-terminals and some adapters have no modem lines; the receiver
    // is still usable without them.
    if (!FPort.setDataTerminalReady(true))
        Trace("DTR not set: " + ToLocal(FPort.errorString()));
    if (!FPort.setRequestToSend(true))
        Trace("RTS not set: " + ToLocal(FPort.errorString()));
    // E.g. 19200 baud, 8 data bits, no parity and 1 stop bit trace as "at 19200 8N1, no
    // handshake".
    Trace("Opened " + ComPortLabel(FComNumber, device) + " at " + std::to_string(FBaud) + " "
          + std::to_string(FDataBits) + ParityLetter(FParity) + std::to_string(FStopBits)
          + ", no handshake");
    return true;
}

void TComPort::ApplyLineSettings()
{
    // Settings made before open() are applied by open() itself.
    FPort.setBaudRate(FBaud);
    FPort.setDataBits(static_cast<QSerialPort::DataBits>(FDataBits));
    FPort.setParity(ToQtParity(FParity));
    FPort.setStopBits(FStopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    FPort.setFlowControl(QSerialPort::NoFlowControl);
}

void TComPort::RaiseSettingError(const std::string& what)
{
    // EIO is used for every setting failure; the message names the port and its current device.
    const std::string message = "Cannot set " + what + " of serial port "
                                + ComPortLabel(FComNumber, FDevice) + ": "
                                + ToLocal(FPort.errorString());
    Trace(message);
    throw EInOutError(message, EIO);
}

void TComPort::CloseDevice(const std::string& why)
{
    // Bytes still held by QSerialPort are taken into FInput before the close, so they can still be
    // read after a loss. The trace is written last so that it includes the reason for closing.
    TakeArrivedBytes();
    FPort.close();
    FLosing = false;
    Trace(why);
    WriteTrace();
}

void TComPort::FlushOutBuffer()
{
    if (FPort.isOpen())
        FPort.clear(QSerialPort::Output);
}

void TComPort::FlushInBuffer()
{
    if (FPort.isOpen()) {
        // Arrived bytes are pulled in first so the traced count of discarded bytes includes them.
        // FInput is emptied even on a closed port, which drops bytes kept from a lost one.
        TakeArrivedBytes();
        FPort.clear(QSerialPort::Input);
    }
    if (!FInput.isEmpty())
        Trace("Input flushed, " + std::to_string(FInput.size()) + " bytes discarded");
    FInput.clear();
}

void TComPort::SetRTS(bool asserted)
{
    if (FPort.isOpen() && !FPort.setRequestToSend(asserted))
        Trace("RTS not set: " + ToLocal(FPort.errorString()));
}

std::uint16_t TComPort::InBuffUsed()
{
    TakeArrivedBytes();
    // Drains first so the count is current. Above 65535 the count is capped, e.g. 70000 waiting
    // gives 65535, and the rest stays for later reads.
    return static_cast<std::uint16_t>(std::min<qsizetype>(FInput.size(), 65535));
}

void TComPort::GetBlock(char* block, std::size_t count)
{
    TakeArrivedBytes();
    const auto waiting = static_cast<std::size_t>(FInput.size());
    if (count > waiting) {
        const std::string port = ComPortLabel(FComNumber, FDevice);
        // A closed port with nothing kept raises EBADF; when bytes kept from a loss fall short,
        // the error is EIO instead.
        if (!FPort.isOpen() && waiting == 0)
            throw EInOutError("Cannot read from serial port " + ComPortLabel(FComNumber, "")
                                  + ": the port is not open",
                              EBADF);
        throw EInOutError("Cannot read " + std::to_string(count) + " bytes from serial port "
                              + port + ": only " + std::to_string(waiting) + " waiting",
                          EIO);
    }
    // With count 0 nothing is copied and block is not touched.
    if (count == 0)
        return;
    std::memcpy(block, FInput.constData(), count);
    FInput.remove(0, static_cast<qsizetype>(count));
}

void TComPort::TakeArrivedBytes()
{
    // Called from readyRead and before every count, read, flush and close; a closed port has
    // nothing to drain.
    if (!FPort.isOpen())
        return;
    const QByteArray arrived = FPort.readAll();
    if (arrived.isEmpty())
        return;
    TraceReceived(arrived);
    FInput.append(arrived);
}

void TComPort::PortError(QSerialPort::SerialPortError error)
{
    // A hang-up shows as ReadError (or ResourceError) that repeats as fast
    // as the event loop turns while the port stays open. Closing at once
    // also matters for USB adapters: a device node still held open makes
    // the returning adapter appear under a new name.
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
        return;
    // FLosing keeps the repeating errors from queueing more than one HandleLoss.
    if (!FPort.isOpen() || FLosing)
        return;
    FLosing = true;
    Trace("Error: " + ToLocal(FPort.errorString()));
    // Not from inside the port's own notification.
    QMetaObject::invokeMethod(this, &TComPort::HandleLoss, Qt::QueuedConnection);
}

void TComPort::HandleLoss()
{
    // Both flags are checked again because SetOpen or SetComNumber may have closed or reopened the
    // port after the call was queued; CloseDevice and OpenDevice both clear FLosing.
    if (!FPort.isOpen() || !FLosing)
        return;
    // The system's error text after a hang-up is often a stale one
    // ("Inappropriate ioctl for device"); say what the user can see.
    const std::string reason =
        DeviceExists(FDevice) ? "the device hung up" : "the device was removed";
    CloseDevice("Lost: " + reason);
    // Set after the close and before the signal, so a slot that calls TryReopen sees the port as
    // lost; FDevice is kept for that reopen.
    FLost = true;
    emit Disconnected(FromLocal(FDevice), FromLocal(reason));
}

bool TComPort::TryReopen()
{
    if (!FLost || FPort.isOpen())
        return false;
    // A quiet open of the same device. FInput is not flushed, so bytes kept from before the loss
    // stay ahead of the new ones.
    if (!OpenDevice(FDevice, false))
        return false;
    FLost = false;
    Trace("Reopened after loss");
    emit Reconnected(FromLocal(FDevice));
    return true;
}

void TComPort::Trace(const std::string& event)
{
    FTrace.push_back(
        ToLocal(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")))
        + "  " + event);
    // At most ComPortTraceCapacity events are kept, the oldest dropped first; FTraceDropped makes
    // the written file say so.
    while (FTrace.size() > ComPortTraceCapacity) {
        FTrace.pop_front();
        FTraceDropped = true;
    }
}

void TComPort::TraceReceived(const QByteArray& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    constexpr qsizetype perLine = 16;
    // Writes one trace line per 16 bytes. The hex is padded to 48 characters so the text column
    // lines up, and bytes outside printable ASCII show as dots; e.g. 0x41 0x0D gives "41 0D "
    // padded, then "|A.|".
    for (qsizetype start = 0; start < bytes.size(); start += perLine) {
        const qsizetype end = std::min(bytes.size(), start + perLine);
        std::string hex;
        std::string text;
        for (qsizetype i = start; i < end; ++i) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            hex += digits[byte >> 4];
            hex += digits[byte & 0x0F];
            hex += ' ';
            text += (byte >= 32 && byte <= 126) ? static_cast<char>(byte) : '.';
        }
        hex.resize(perLine * 3, ' ');
        Trace("Rx " + hex + "|" + text + "|");
    }
}

void TComPort::WriteTrace() const
{
    // Nothing reads the trace; a folder that cannot take it must not stop
    // the port from closing.
    std::ofstream file(FTraceFileName, std::ios::binary | std::ios::trunc);
    if (!file)
        return;
    // The file is truncated on each close and gets the whole in-memory trace, oldest event first.
    file << "Serial port trace, oldest event first\n";
    if (FTraceDropped)
        file << "(older events dropped)\n";
    for (const std::string& line : FTrace)
        file << line << '\n';
}
