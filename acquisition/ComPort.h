#pragma once

// The serial port component: one port, addressed by its number, with the
// line settings, opening, flushes, RTS, the count of waiting bytes and the
// block read that the acquisition needs, over QSerialPort.
//
// Received bytes are gathered in the background (the event loop) and wait
// in the component until GetBlock takes them or FlushInBuffer discards
// them; none is ever dropped for lack of room.
//
// A receiver that goes away while the port is open (USB adapter pulled,
// the other end of a pseudo-terminal closed) is noticed at once: the port
// is closed, Disconnected is emitted once, and the port counts as lost
// until TryReopen opens the same device again or the port is set up anew.
//
// Errors are raised as exceptions: EInOutError (support/Errors.h) for the
// device, std::invalid_argument for values the component does not support.

#include "acquisition/PortNames.h"

#include <QByteArray>
#include <QFlags>
#include <QObject>
#include <QSerialPort>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

// Written each time the port closes: to the current folder unless the
// owner names another place (SetTraceFileName).
inline constexpr char ComPortTraceFileName[] = "APRO.TRC";

// Events kept in the trace; older ones make way for newer ones.
inline constexpr std::size_t ComPortTraceCapacity = 4000;

enum class TParity { pNone, pOdd, pEven, pMark, pSpace };

// Hardware handshake lines. Only the empty set is supported: the receiver
// uses no handshake.
enum class THWFlowOption : unsigned {
    hwfUseDTR = 0x1,
    hwfUseRTS = 0x2,
    hwfRequireDSR = 0x4,
    hwfRequireCTS = 0x8,
};
Q_DECLARE_FLAGS(THWFlowOptions, THWFlowOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(THWFlowOptions)

// The port is always opened directly by its device; there is no telephony
// layer to go through.
enum class TTapiMode { tmOff };

class TComPort : public QObject {
    Q_OBJECT

public:
    // resolver gives the device for a port number at the moment the port
    // opens; without one, DefaultComPortDeviceName is used.
    explicit TComPort(TComPortResolver resolver = {}, QObject* parent = nullptr);
    // Closes the port (the trace is written).
    ~TComPort() override;

    // Line settings. Setting the value already in force does nothing; a
    // new value on an open port takes effect at once (a failure raises
    // EInOutError). Defaults: 19200 baud, port 0 (none), 8 data bits, no
    // parity, 1 stop bit, no handshake, buffers of 4096 bytes.
    int Baud() const { return FBaud; }
    void SetBaud(int baud);
    // A new number on an open port closes it (the trace is written) and
    // opens the device of the new number; when that fails the error is
    // raised and the port stays closed.
    int ComNumber() const { return FComNumber; }
    void SetComNumber(int comNumber);
    THWFlowOptions HWFlowOptions() const { return FHWFlowOptions; }
    void SetHWFlowOptions(THWFlowOptions options);
    // Kept as values only: the input never drops bytes, whatever the size,
    // and output is written as it comes.
    int InSize() const { return FInSize; }
    void SetInSize(int size);
    int OutSize() const { return FOutSize; }
    void SetOutSize(int size);
    TParity Parity() const { return FParity; }
    void SetParity(TParity parity);
    int StopBits() const { return FStopBits; }
    void SetStopBits(int stopBits);
    int DataBits() const { return FDataBits; }
    void SetDataBits(int dataBits);
    TTapiMode TapiMode() const { return TTapiMode::tmOff; }
    void SetTapiMode(TTapiMode mode);

    // True while the port is open. SetOpen(true) opens the device of
    // ComNumber with the settings above and asserts DTR and RTS; it does
    // nothing when the port is already open and raises EInOutError naming
    // the port, the device and the cause (with advice) when the device
    // cannot be opened. SetOpen(false) closes the port, writes the trace
    // and discards unread bytes.
    bool Open() const;
    void SetOpen(bool open);

    // Discard bytes not yet sent / received bytes not yet read (including
    // those kept from a lost port).
    void FlushOutBuffer();
    void FlushInBuffer();

    // Sets the request-to-send line of an open port. Devices without modem
    // lines (pseudo-terminals) ignore it.
    void SetRTS(bool asserted);

    // Received bytes not yet read, capped at 65535; 0 on a closed port
    // unless bytes received before a loss are still waiting.
    std::uint16_t InBuffUsed();

    // Copies exactly count waiting bytes, in the order of arrival, to block
    // and removes them from the input. Raises EInOutError and removes
    // nothing when fewer than count are waiting or the port is closed.
    void GetBlock(char* block, std::size_t count);

    // Where the trace is written; ComPortTraceFileName (in the current
    // folder) until set.
    void SetTraceFileName(std::string fileName) { FTraceFileName = std::move(fileName); }
    const std::string& TraceFileName() const { return FTraceFileName; }

    // The device of the open or lost port; "" otherwise.
    std::string DeviceName() const { return FDevice; }

    // True while the port is lost: it went away while open and has not been
    // reopened or closed since.
    bool Lost() const { return FLost; }

    // While the port is lost: opens the same device again with the same
    // settings, without flushing (what the receiver sends once it is back
    // must all arrive), emits Reconnected and returns true. Returns false,
    // without a message, when the device is not back yet or the port is not
    // lost.
    bool TryReopen();

signals:
    // The port went away while open; emitted once per loss, after the port
    // has been closed. reason says what happened, in the user's words.
    void Disconnected(const QString& device, const QString& reason);
    // A lost port has been opened again by TryReopen.
    void Reconnected(const QString& device);

private:
    void PortError(QSerialPort::SerialPortError error);
    void HandleLoss();
    void TakeArrivedBytes();
    bool OpenDevice(const std::string& device, bool raise);
    void CloseDevice(const std::string& why);
    void ApplyLineSettings();
    void RaiseSettingError(const std::string& what);
    void Trace(const std::string& event);
    void TraceReceived(const QByteArray& bytes);
    void WriteTrace() const;

    TComPortResolver FResolver;
    QSerialPort FPort;
    int FBaud = 19200;
    int FComNumber = 0;
    THWFlowOptions FHWFlowOptions;
    int FInSize = 4096;
    int FOutSize = 4096;
    TParity FParity = TParity::pNone;
    int FStopBits = 1;
    int FDataBits = 8;
    std::string FDevice;
    // Received and not yet read; outlives a lost port so that bytes that
    // arrived before the loss still reach the decoder.
    QByteArray FInput;
    bool FLosing = false; // a loss was seen; the queued close is pending
    bool FLost = false;
    std::deque<std::string> FTrace;
    std::string FTraceFileName = ComPortTraceFileName;
    bool FTraceDropped = false;
};
