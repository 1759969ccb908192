#pragma once

// The serial port data module: owns the port component that talks to the
// receiver, opens it for an acquisition, and moves received bytes to the
// decoder's receive buffer on each poll tick.

#include "acquisition/ComPort.h"

#include <QObject>

#include <functional>
#include <string>

class TAsyncSerialPort : public QObject {
    Q_OBJECT

public:
    // resolver maps port numbers to devices (SettingsFileComPortResolver
    // for the program's tm.ini).
    explicit TAsyncSerialPort(TComPortResolver resolver, QObject* parent = nullptr);
    // Closes the port; the component writes its trace.
    ~TAsyncSerialPort() override;

    // Sets the receiver's line up on port comNumber (ReceiverBaudRate from
    // the main window, 8N1, no handshake) and opens it, then discards whatever waits in
    // both directions. Returns whether the port is open. An open port with
    // the same number stays open; another number closes it and opens the
    // new one. A port that cannot be opened raises EInOutError.
    bool OpenPort(int comNumber, int baud);

    TComPort ApdComPort;
};

// Created at program start, after the main window; lives until the end.
extern TAsyncSerialPort* AsyncSerialPort;

// The data step of the poll tick. With no bytes waiting (or the port
// closed) returns false and leaves receiveBuffer unchanged. Otherwise makes
// receiveBuffer N characters longer, reads the N waiting bytes into them in
// order of arrival and returns true. A failed read leaves receiveBuffer as
// it was (the decoder must never see bytes that were not received) and
// raises the component's error.
bool ReadWaitingBytes(TComPort& port, std::string& receiveBuffer);

// The whole poll tick: reopens a lost port whose device is back, moves the
// waiting bytes into receiveBuffer and, when any arrived, calls
// processReceivedData once. Errors of the read propagate; the decoder is
// then not called.
void PollSerialPort(TComPort& port, std::string& receiveBuffer,
                    const std::function<void()>& processReceivedData);
