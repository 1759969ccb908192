/*
 * Sets up and opens the receiver's serial port, and runs the poll tick. On each tick a lost port
 * is retried, waiting bytes are appended to the receive buffer, and the decoder callback runs only
 * when bytes arrived.
 */
#include "acquisition/AsyncDm.h"

#include <utility>

TAsyncSerialPort* AsyncSerialPort = nullptr;

TAsyncSerialPort::TAsyncSerialPort(TComPortResolver resolver, QObject* parent)
    : QObject(parent), ApdComPort(std::move(resolver))
{
}

TAsyncSerialPort::~TAsyncSerialPort()
{
    ApdComPort.SetOpen(false);
}

bool TAsyncSerialPort::OpenPort(int comNumber, int baud)
{
    ApdComPort.SetBaud(baud);
    ApdComPort.SetComNumber(comNumber);
    ApdComPort.SetHWFlowOptions({});
    ApdComPort.SetInSize(10000);
    ApdComPort.SetOutSize(1000);
    ApdComPort.SetParity(TParity::pNone);
    ApdComPort.SetStopBits(1);
    ApdComPort.SetDataBits(8);
    ApdComPort.SetTapiMode(TTapiMode::tmOff);
    ApdComPort.SetOpen(true);
    // The flushes come after the open because FlushOutBuffer acts only on an open port;
    // FlushInBuffer also drops bytes kept from an earlier lost port.
    ApdComPort.FlushOutBuffer();
    ApdComPort.FlushInBuffer();
    return ApdComPort.Open();
}

bool ReadWaitingBytes(TComPort& port, std::string& receiveBuffer)
{
    const std::size_t count = port.InBuffUsed();
    if (count == 0)
        return false;
    const std::size_t oldSize = receiveBuffer.size();
    // Grows first so GetBlock writes straight into the new tail; e.g. 5 characters held and 3
    // waiting gives size 8, filled at offsets 5 to 7.
    receiveBuffer.resize(oldSize + count);
    try {
        port.GetBlock(receiveBuffer.data() + oldSize, count);
    } catch (...) {
        receiveBuffer.resize(oldSize);
        throw;
    }
    return true;
}

void PollSerialPort(TComPort& port, std::string& receiveBuffer,
                    const std::function<void()>& processReceivedData)
{
    if (port.Lost())
        port.TryReopen();
    // Runs even when the port stays lost, since InBuffUsed still counts bytes kept from before the
    // loss.
    if (ReadWaitingBytes(port, receiveBuffer) && processReceivedData)
        processReceivedData();
}
